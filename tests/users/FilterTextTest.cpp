// The word filters: room filter, custom filters of each action, the language filter, and how a
// censored word maps onto the markup around it.
#include "UsersTestSupport.h"

#include "display/MarkupText.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using Filter = UserFilters::CustomFilter;
// Short names for the three filter actions, used in the case tables.
constexpr int kCensor = UserFilters::FilterFromLine;
constexpr int kDrop = UserFilters::DropLine;
constexpr int kIgnorePoster = UserFilters::IgnorePoster;

// One filter scenario: the room filter, custom filters and language setting in force, then a line
// and the text expected back; empty means the line is dropped.
struct FilterCase {
    const char* what;
    QByteArray roomFilter; // "DefFilter" of "vset.ini"
    QList<Filter> custom;
    QByteArray languageFilter; // the setting: "2" is Strong
    QByteArray sender;
    QByteArray text;
    QByteArray result; // empty: dropped
};

// Lets gtest print a case by its description when it fails.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.what;
}

class FilterText : public ::testing::TestWithParam<FilterCase> { };

// The room filter is written to the YCHT section of vset.ini and takes effect only after the
// protocol constants are reloaded.
TEST_P(FilterText, GivesTheLineToShow)
{
    const FilterCase& c = GetParam();
    UsersFixture f;
    EXPECT_TRUE(WriteIniValue("YCHT", "DefFilter", c.roomFilter, f.ProgramFile(QStringLiteral("vset.ini"))));
    f.client.Context().LoadProtocolConstants();
    ASSERT_TRUE(f.users.Filters().SaveCustomFilters(c.custom));
    f.client.Context().Settings().Write(Setting::LanguageFilter, c.languageFilter);
    // The language words include "a*", which makes a star part of a word to match.
    f.users.Filters().SetLanguageFilter("fuck,shit,a*");
    f.users.Ignore().SetIgnoreState("trusted", UserIgnore::kNeverIgnored, false, true);

    // Compared as hex so that escape bytes show in a failure message.
    EXPECT_EQ(f.users.Filters().FilterText(c.sender, c.text).toHex(' '), c.result.toHex(' '));
}

const QList<Filter> kDarn{{"darn", kCensor}};

// A censored word keeps the markup inside it: "da\x1b[#FF0000mrn!" becomes two stars, the escape,
// then two stars. An escape without a closing m counts as text, so both words of "darn\x1b[31
// darn" are found. "Me" passes every filter, yet "ME" is filtered.
INSTANTIATE_TEST_SUITE_P(Cases, FilterText,
    ::testing::Values(FilterCase{"no filters", "", {}, "0", "bob", "hello", "hello"},
        FilterCase{"room filter drops", "spam,scam", {}, "0", "bob", "buy SCAM now", ""},
        FilterCase{"room filter word with the markup stripped", "spam", {}, "0", "bob", "sp\x1b[1mam", ""},
        FilterCase{"empty room filter words match nothing", ",spam,", {}, "0", "bob", "hello", "hello"},
        FilterCase{"censor one word", "", kDarn, "0", "bob", "oh DARN it", "oh **** it"},
        FilterCase{"censor every occurrence", "", kDarn, "0", "bob", "darn darndarn", "**** ********"},
        FilterCase{"censor across a colour escape", "", kDarn, "0", "bob", "da\x1b[#FF0000mrn!", "**\x1b[#FF0000m**!"},
        FilterCase{"censor across two escapes", "", kDarn, "0", "bob", "d\x1b[1ma\x1b[31mrn", "*\x1b[1m*\x1b[31m**"},
        FilterCase{
            "censor inside bold tags", "", kDarn, "0", "bob", "<b>darn</b> <I>darn</i>", "<b>****</b> <I>****</i>"},
        FilterCase{"censor next to a font tag", "", kDarn, "0", "bob", "<font face=\"Arial\">darn",
            "<font face=\"Arial\">****"},
        FilterCase{"an escape without m hides nothing", "", kDarn, "0", "bob", "darn\x1b[31 darn", "****\x1b[31 ****"},
        FilterCase{"drop line", "", {{"darn", kDrop}}, "0", "bob", "oh darn", ""},
        FilterCase{"drop line passes a never ignored user untouched", "", {{"darn", kDrop}}, "2", "Trusted",
            "oh darn shit", "oh darn shit"},
        FilterCase{"earlier censoring stays for a never ignored user", "", {{"oh", kCensor}, {"darn", kDrop}}, "0",
            "trusted", "oh darn", "** darn"},
        FilterCase{"ignore poster", "", {{"buy now", kIgnorePoster}}, "0", "bob", "BUY NOW!", ""},
        FilterCase{"language filter when strong", "", {}, "2", "bob", "Shit, FUCK", "****, ****"},
        FilterCase{"language filter off when weak", "", {}, "1", "bob", "Shit, FUCK", "Shit, FUCK"},
        FilterCase{"a word holding a star ends", "", {}, "2", "bob", "a** a*", "*** **"},
        FilterCase{
            "own lines pass every filter", "spam", {{"darn", kDrop}}, "2", "Me", "spam darn shit", "spam darn shit"},
        FilterCase{"own alias in another case is filtered", "spam", {}, "0", "ME", "spam", ""}),
    [](const auto& info) {
        // gtest test names may not hold spaces, so each becomes an underscore.
        QByteArray name = info.param.what;
        name.replace(' ', '_');
        return name.toStdString();
    });

// Beyond dropping the line, an ignore-poster match ignores the sender and changes the icon in the
// list.
TEST(Filters, IgnorePosterIgnoresTheSender)
{
    UsersFixture f;
    f.users.AddUserName("Bob");
    ASSERT_TRUE(f.users.Filters().SaveCustomFilters({{"buy now", kIgnorePoster}}));
    EXPECT_EQ(f.users.Filters().FilterText("Bob", "buy now"), "");
    EXPECT_TRUE(f.users.Ignore().IsIgnored("bob"));
    EXPECT_EQ(f.users.UserIcon("bob"), UserListModel::IconIgnored);
}

// VisibleText must give the same text StripMarkup does, and for each character its index in the
// markup, so markup[at[i]] equals text[i].
TEST(Filters, TheSearchTextIsStripMarkups)
{
    // Nested tags, doubled escape bytes, an escape with no closing m and markup inside markup are
    // the shapes most likely to part the two functions.
    const QByteArray cases[] = {
        "",
        "plain",
        "<b>bold</B> <i>it</I> <u>under</u>",
        "<<b>b>x",
        "\x1b[1mx\x1b[x1m",
        "\x1b\x1b[1m[2mx",
        "\x1b[31 no end",
        "a\x1b[1m\x1b[#^Times New Roman;10;mb",
        "<\x1b[1mb>c",
        "\x1b[<b>m",
    };
    for (const QByteArray& markup : cases) {
        const UserFilters::Visible v = UserFilters::VisibleText(markup);
        EXPECT_EQ(v.text.toHex(' '), StripMarkup(markup).toHex(' ')) << markup.toHex(' ').data();
        ASSERT_EQ(v.at.size(), v.text.size());
        for (qsizetype i = 0; i < v.text.size(); ++i)
            EXPECT_EQ(markup[v.at[i]], v.text[i]);
    }
}

// Mixes of the bytes markup is made of, against StripMarkup: the search text and where each of
// its characters stands in the markup.
TEST(Filters, TheSearchTextIsStripMarkupsForAnyMix)
{
    // Only bytes that build or break tags and escapes, so random strings often hold partial
    // markup.
    static constexpr char kBytes[] = {'<', '>', '/', 'b', 'B', 'i', 'I', '\x1b', '[', 'm', 'x', ' '};
    // Fixed seed 20, so a failing string comes back on each run.
    QRandomGenerator rng(20);
    for (int n = 0; n < 3000; ++n) {
        // Lengths from 1 to 23, as the upper bound of bounded is excluded.
        QByteArray markup(rng.bounded(1, 24), ' ');
        for (char& c : markup)
            c = kBytes[rng.bounded(int(sizeof kBytes))];
        const UserFilters::Visible v = UserFilters::VisibleText(markup);
        ASSERT_EQ(v.text.toHex(' '), StripMarkup(markup).toHex(' ')) << markup.toHex(' ').data();
        ASSERT_EQ(v.at.size(), v.text.size());
        for (qsizetype i = 0; i < v.text.size(); ++i) {
            ASSERT_EQ(markup[v.at[i]], v.text[i]) << markup.toHex(' ').data();
            // Positions must rise strictly: each visible character comes from a later byte of the
            // markup.
            ASSERT_TRUE(i == 0 || v.at[i] > v.at[i - 1]) << markup.toHex(' ').data();
        }
    }
}

// The filters follow their sources between lines: a new room filter from "vset.ini", the
// language filter's setting, and the custom filters saved by the settings dialog.
TEST(Filters, FollowTheirSourcesBetweenLines)
{
    // Each filter source is changed between calls without a reload of the filters, and the next
    // line must already see it.
    UsersFixture f;
    UserFilters& filters = f.users.Filters();
    const auto room = [&](const QByteArray& words) {
        EXPECT_TRUE(WriteIniValue("YCHT", "DefFilter", words, f.ProgramFile(QStringLiteral("vset.ini"))));
        f.client.Context().LoadProtocolConstants();
    };
    room("spam");
    filters.SetLanguageFilter("darn");
    EXPECT_EQ(filters.FilterText("bob", "spam and eggs"), "");
    EXPECT_EQ(filters.FilterText("bob", "eggs, darn"), "eggs, darn");
    room("eggs");
    f.client.Context().Settings().Write(Setting::LanguageFilter, "2");
    // With the room filter now "eggs", "spam" passes; the language setting of "2" censors "darn".
    EXPECT_EQ(filters.FilterText("bob", "spam, darn"), "spam, ****");
    EXPECT_EQ(filters.FilterText("bob", "spam and eggs"), "");
    f.client.Context().Settings().Write(Setting::LanguageFilter, "1");
    room("");
    // With an empty room filter and the setting at "1", nothing in the line is filtered.
    EXPECT_EQ(filters.FilterText("bob", "spam, darn"), "spam, darn");
    ASSERT_TRUE(filters.SaveCustomFilters({{"spam", kCensor}}));
    EXPECT_EQ(filters.FilterText("bob", "spam, darn"), "****, darn");
}

TEST(Filters, CustomFiltersComeFromTheirRecordFile)
{
    UsersFixture f;
    QFile file(f.users.Filters().FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Entries are "text|-|-|action|VCHTDV|". " Darn " is kept as "darn"; "junk" with action x and
    // "ab" as a two-letter ignore filter are not loaded.
    file.write("VesperVovu DAT\r\n%START%\r\n"
               " Darn |-|-|0|VCHTDV|heck|-|-|1|VCHTDV|spam|-|-|2|VCHTDV|junk|-|-|x|VCHTDV|ab|-|-|2|VCHTDV|\r\n");
    file.close();
    f.users.LoadSettings();
    EXPECT_EQ(f.users.Filters().CustomFilters(),
        (QList<Filter>{{"darn", kCensor}, {"heck", kDrop}, {"spam", kIgnorePoster}}));

    ASSERT_TRUE(f.users.Filters().SaveCustomFilters({{"a", kCensor}, {"b", kDrop}}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Saving rewrites the whole file: header, %START%, then every entry on one line.
    EXPECT_EQ(file.readAll(), "VesperVovu DAT\r\n%START%\r\na|-|-|0|VCHTDV|b|-|-|1|VCHTDV|\r\n");
    // A filter that holds the entry separator is refused, and the two saved filters stay.
    EXPECT_FALSE(f.users.Filters().SaveCustomFilters({{"x|VCHTDV|y", kCensor}}));
    EXPECT_EQ(f.users.Filters().CustomFilters().size(), 2);
}

TEST(Filters, ShortIgnoreFiltersAreRefused)
{
    // Only ignore-poster filters have the four-letter minimum; a censor filter of two letters is
    // accepted.
    EXPECT_EQ(UserFilters::RefusalFor("abc", kIgnorePoster),
        QStringLiteral("Ignore filters must be at least 4 letters long"));
    EXPECT_TRUE(UserFilters::RefusalFor("abcd", kIgnorePoster).isEmpty());
    EXPECT_TRUE(UserFilters::RefusalFor("ab", kCensor).isEmpty());
}

TEST(Filters, BlankFiltersAreRefusedAndNeverSaved)
{
    struct Case {
        QByteArray text;
        int action;
        const char* refusal; // empty: accepted
    };
    // Text made only of blanks, an action outside 0 to 2, and " abc " (three letters once trimmed)
    // are each refused with their own message.
    const Case cases[] = {
        {"", kCensor, "Enter the text to filter"},
        {"   ", kDrop, "Enter the text to filter"},
        {" \t ", kIgnorePoster, "Enter the text to filter"},
        {"darn", 3, "Choose what the filter does"},
        {"darn", -1, "Choose what the filter does"},
        {" abc ", kIgnorePoster, "Ignore filters must be at least 4 letters long"},
        {"a", kCensor, ""},
    };
    UsersFixture f;
    UserFilters& filters = f.users.Filters();
    ASSERT_TRUE(filters.SaveCustomFilters({{"spam", kCensor}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.action));
        EXPECT_EQ(UserFilters::RefusalFor(c.text, c.action), QString::fromLatin1(c.refusal));
        // A non-empty refusal means the whole save must fail and leave the one saved filter in
        // place.
        if (*c.refusal) {
            EXPECT_FALSE(filters.SaveCustomFilters({{"spam", kCensor}, {c.text, c.action}}));
            EXPECT_EQ(filters.CustomFilters(), (QList<Filter>{{"spam", kCensor}}));
        }
    }
    // Only the kept form is saved: what would not match as typed is refused too.
    EXPECT_EQ(UserFilters::FilterTextOf("  Buy NOW "), "buy now");
    // "Spam" is kept as "spam", so it would not match as typed and is refused.
    EXPECT_FALSE(filters.SaveCustomFilters({{"Spam", kCensor}}));

    // A blank word that reaches the filter from a hand-edited file or the server ends at once.
    QFile file(filters.FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first entry is blank; loading skips it and keeps "darn".
    file.write("VesperVovu DAT\r\n%START%\r\n  |-|-|0|VCHTDV|darn|-|-|0|VCHTDV|\r\n");
    file.close();
    f.client.Context().Settings().Write(Setting::LanguageFilter, "2");
    f.users.LoadSettings();
    EXPECT_EQ(filters.CustomFilters(), (QList<Filter>{{"darn", kCensor}}));
    // Blank words between the commas are dropped, leaving "heck" alone.
    filters.SetLanguageFilter(",heck,,");
    EXPECT_EQ(filters.FilterText("bob", "darn, heck"), "****, ****");
}

TEST(Filters, TheLanguageFilterStartsFromVerinfoAndTheServerReplacesIt)
{
    UsersFixture f;
    // With no other source the language words are "fuck", "shit" and "asshole".
    EXPECT_EQ(f.users.Filters().LanguageWords(), (QByteArrayList{"fuck", "shit", "asshole"}));
    EXPECT_TRUE(
        WriteIniValue("VesperVovu6", "LanguageFilter", "Darn,Heck", f.ProgramFile(QStringLiteral("vverinfo.ini"))));
    f.users.LoadSettings();
    EXPECT_EQ(f.users.Filters().LanguageWords(), (QByteArrayList{"darn", "heck"}));
    // Words set from the server replace the list, with empty entries dropped.
    f.users.Filters().SetLanguageFilter("poop,,");
    EXPECT_EQ(f.users.Filters().LanguageWords(), QByteArrayList{"poop"});
}

} // namespace
