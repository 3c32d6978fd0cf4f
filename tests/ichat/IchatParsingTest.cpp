// The pure pieces of the iVovu protocol: cutting text into lines, what a line is, and the tag
// reader, each as a table of cases.
#include "ichat/IchatLine.h"
#include "ichat/IchatLines.h"
#include "ichat/IchatTags.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Defined at global scope, next to QByteArray, so that googletest finds it for failure messages
// and prints byte arrays as quoted text rather than as raw bytes.
void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}

namespace {

using Kind = IchatLineKind;

// Keeps only each line's text and drops its cut flag, so the tables can compare plain lists of
// lines.
QList<QByteArray> Texts(const QList<IchatLineCutter::Line>& lines)
{
    QList<QByteArray> out;
    for (const auto& l : lines)
        out.append(l.text);
    return out;
}

TEST(IchatLines, CutAcrossArrivals)
{
    // The arrivals go one after another into the same cutter. The expected lines are everything
    // those feeds return together, and pending is the count of bytes still held after the last
    // feed. For example, "one\r", "\ntw", "o\r\nthr" yields "one" and "two" and holds "thr", which
    // is 3 bytes.
    struct Row {
        QList<QByteArray> arrivals;
        QList<QByteArray> lines;
        qsizetype pending;
    };
    const Row rows[] = {
        {{"one\r\ntwo\r\n"}, {"one", "two"}, 0},
        {{"one\r", "\ntw", "o\r\nthr"}, {"one", "two"}, 3},
        {{"a\nb\r\n"}, {"a", "b"}, 0}, // a bare line feed ends a line too
        {{"\r\n\r\n"}, {"", ""}, 0},
        {{"x\ry\r\n"}, {"x\ry"}, 0}, // a carriage return inside a line stays
        {{"no end"}, {}, 6},
    };
    for (const Row& r : rows) {
        // A fresh cutter for each row, so bytes held from one row never join the next row's lines.
        IchatLineCutter cutter;
        QList<QByteArray> lines;
        for (const QByteArray& a : r.arrivals)
            lines += Texts(cutter.Feed(a));
        EXPECT_EQ(lines, r.lines) << r.arrivals.join('|').toStdString();
        EXPECT_EQ(cutter.Pending(), r.pending);
    }
}

TEST(IchatLines, SplitAtEveryByteGivesTheSameLines)
{
    // The text holds escape sequences, a quote and a \x01 byte. Only CR LF may end a line; nothing
    // else in it may.
    const QByteArray text = "<serverversion> ROOMS 5\r\nbob says, \"\x1b[0;32mhi\x1b[0;m\"\r\n\x01<begin>\r\nlast\r\n";
    IchatLineCutter whole;
    const QList<QByteArray> expected = Texts(whole.Feed(text));
    ASSERT_EQ(expected.size(), 4);
    // k runs up to and including the size, so both the case with an empty first part and the case
    // with an empty second part are tried.
    for (qsizetype k = 0; k <= text.size(); ++k) {
        IchatLineCutter cutter;
        QList<QByteArray> lines = Texts(cutter.Feed(text.first(k)));
        lines += Texts(cutter.Feed(text.sliced(k)));
        EXPECT_EQ(lines, expected) << "split at " << k;
    }
    // Feeding single bytes puts the carriage return and its line feed in separate arrivals, and
    // the pair must still end exactly one line.
    IchatLineCutter bytewise;
    QList<QByteArray> lines;
    for (char c : text)
        lines += Texts(bytewise.Feed(QByteArrayView(&c, 1)));
    EXPECT_EQ(lines, expected);
}

TEST(IchatLines, OverlongLineIsCutAndItsRestDropped)
{
    constexpr qsizetype kMax = IchatLineCutter::kMaxLine;
    IchatLineCutter cutter;
    // Over two arrivals, the second of which ends the long line and starts the next.
    auto first = cutter.Feed(QByteArray(kMax - 10, 'a'));
    EXPECT_TRUE(first.isEmpty());
    auto second = cutter.Feed(QByteArray(100, 'b'));
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0].cut);
    EXPECT_EQ(second[0].text, QByteArray(kMax - 10, 'a') + QByteArray(10, 'b'));
    EXPECT_EQ(cutter.Pending(), 0); // the rest is dropped, not held
    // The 1000 'c's are still part of the overlong line, because no line end has come yet. They
    // are dropped up to the CR LF, and only "next" comes out whole.
    auto third = cutter.Feed(QByteArray(1000, 'c') + "\r\nnext\r\n");
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third[0], (IchatLineCutter::Line{"next", false}));

    // A line of exactly the limit is whole.
    IchatLineCutter exact;
    // The limit is inclusive: kMax bytes and then a line feed make one line that is not cut.
    auto lines = exact.Feed(QByteArray(kMax, 'x') + '\n');
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].cut);
    EXPECT_EQ(lines[0].text.size(), kMax);
}

// The server's colours as its preferences announce them.
IchatStyles Styles()
{
    // Setting ready marks the element list as received. Recognition reads people's text by the
    // escape sequence each element name maps to here. For example, "0;32" marks a say, and
    // "<b>0;31" marks a shout.
    IchatStyles s;
    s.ready = true;
    s.byElement = {{"say-message", "\x1b[0;32m"}, {"tell-message", "\x1b[0;33m"}, {"emote-message", "\x1b[0;35m"},
        {"enter-message", "\x1b[0;36m"}, {"leave-message", "\x1b[0;31m"}, {"username", "<b>\x1b[0;34m"},
        {"shout-message", "<b>\x1b[0;31m"}};
    return s;
}

TEST(IchatLine, Recognition)
{
    // listPending is true only on rows where a users or room list was asked for. Some answer lines
    // are recognised only in that state.
    struct Row {
        QByteArray line;
        IchatLine expected;
        bool listPending = false;
    };
    // An expected value of {} means the line is read as nothing to show. Examples are "x",
    // "\x01<begin>", "<end>" and "You tell bob". The barman rows show a notice's "0;34" and "0;35"
    // rewritten to the context's colours 0000FF and 800080, with the <b> closed before the second
    // colour.
    const Row rows[] = {
        // People's text, by the colours of its elements.
        {"bob says, \"\x1b[0;32mhello\x1b[0;m\"", {Kind::Say, "bob", "\"hello\""}},
        {"\x1b[0;34mbob\x1b[0;m says, \"\x1b[0;32mhi there\x1b[0;m\"", {Kind::Say, "bob", "\"hi there\""}},
        {"You say, \"\x1b[0;32mhi\x1b[0;m\"", {Kind::Say, "me", "\"hi\""}},
        {"bob tells you, \"\x1b[0;33msecret\x1b[0;m\"", {Kind::Tell, "bob", "\"secret\""}},
        {"bob \x1b[0;35mwaves.", {Kind::Emote, "bob", "waves."}},
        {"anna \x1b[0;36menters.", {Kind::Entry, "anna", {}}},
        {"anna \x1b[0;31mleaves the room.", {Kind::Departure, "anna", {}}},
        {"bob shouts, \"<b>\x1b[0;31mHEY\x1b[0;m\"", {Kind::Shout, "bob", "bob shouts, \"<b>\x1b[0;31mHEY\""}},
        {"<say>bob says, \"\x1b[0;32mhi\x1b[0;m\"", {Kind::Say, "bob", "\"hi\""}},
        {"<emote>bob \x1b[0;35mgrins", {Kind::Emote, "bob", "grins"}},
        {"Your buddy \x1b[0;34manna\x1b[0;m is now online.", {Kind::BuddyOnline, "anna", {}}},
        {"Your buddy \x1b[0;34manna\x1b[0;m has just logged off.", {Kind::BuddyOffline, "anna", {}}},
        {"<b>\x1b[0;34mThe barman\x1b[0;35m pours a drink",
            {Kind::Notice, {}, "<b>\x1b[#0000FFmThe barman</b>\x1b[#800080m pours a drink"}},
        {"<b>\x1b[0;34mThe barman", {Kind::Dropped, {}, {}}},
        {"Welcome to the rooms.", {Kind::Notice, {}, "Welcome to the rooms."}},
        {"one\x0etwo", {Kind::Notice, {}, "one\r\ntwo"}},
        {"x", {}},
        // Tag lines.
        {"<serverversion> ROOMS 5.2 ", {Kind::ServerVersion, {}, "ROOMS 5.2"}},
        {"<SERVERVERSION>x", {Kind::ServerVersion, {}, "x"}},
        {"<b>You are on the ROOMS server</b>: Vesper Rooms", {Kind::ServerName, {}, "Vesper Rooms"}},
        {"<newroom>", {Kind::NewRoom, {}, {}}},
        {"<error> Invalid Logon", {Kind::InvalidLogon, {}, {}}},
        {"\x1b[0;31m<error> Invalid Logon", {Kind::InvalidLogon, {}, {}}},
        {"\x01<begin>", {}},
        {"<end>", {}},
        {"<email> a@b", {}},
        {"You tell bob, \"hi\"", {}},
        {"<userprefs>", {Kind::UserPrefs, {}, {}}},
        {"<say-message color> green", {Kind::ElementColor, "say-message", "green"}},
        {"<username effect> bold italic", {Kind::ElementEffect, "username", "bold italic"}},
        {"<iamfollowing> anna", {Kind::Following, "anna", {}}},
        {"<iamignoring> carl", {Kind::Ignoring, "carl", {}}},
        {"<stoppedignoring> carl", {Kind::StoppedIgnoring, "carl", {}}},
        {"<user>anna", {Kind::User, "anna", {}}},
        {"<user> anna ", {Kind::User, "anna", {}}},
        {"<enter>carl", {Kind::Enter, "carl", {}}},
        {"<leave>carl", {Kind::Leave, "carl", {}}},
        // List answers only when one was asked for.
        {"<b>Logged in</b>: anna, <b>bob</b> and carl", {Kind::UsersAnswer, {}, "anna, bob and carl"}, true},
        {"<b>Logged in now</b>: anna", {Kind::UsersAnswer, {}, "anna"}, true},
        {"<b>Logged in</b>: anna", {Kind::Notice, {}, "<b>Logged in</b>: anna"}},
        {"<b>List of all rooms</b>: ", {Kind::RoomListHead, {}, {}}, true},
        // Forged tags and markers inside people's text are their text.
        {"bob says, \"\x1b[0;32m<error> Invalid Logon\x1b[0;m\"", {Kind::Say, "bob", "\"<error> Invalid Logon\""}},
        {"bob says, \"\x1b[0;32m<b>You are on the ROOMS server</b>: x\"",
            {Kind::Say, "bob", "\"<b>You are on the ROOMS server</b>: x\""}},
        {"bob says, \"\x1b[0;32m<b>Logged in</b>: x\"", {Kind::Say, "bob", "\"<b>Logged in</b>: x\""}, true},
        {"bob says, \"\x1b[0;32mI \x1b[0;36menters.\x1b[0;m\"", {Kind::Say, "bob", "\"I \x1b[0;36menters.\""}},
        {"bob says, \"\x1b[0;32manna tells you, \"\x1b[0;33mx\"",
            {Kind::Say, "bob", "\"anna tells you, \"\x1b[0;33mx\""}},
        {"bob \x1b[0;35msays, \"\x1b[0;32mhi", {Kind::Emote, "bob", "says, \"\x1b[0;32mhi"}},
        {"bob \x1b[0;35mYour buddy anna is now online.", {Kind::Emote, "bob", "Your buddy anna is now online."}},
        {"Hello <error> Invalid Logon", {Kind::Notice, {}, "Hello <error> Invalid Logon"}},
        {"<username> x", {Kind::Notice, {}, "<username> x"}}, // not a "<user" line
        {"<userx>", {Kind::Notice, {}, "<userx>"}},
    };
    const IchatStyles styles = Styles();
    for (const Row& r : rows) {
        // The context carries the styles, the own name "me", the row's list state, a false flag,
        // and the two hex colours used to rewrite notices. "You say" is reported with "me" as its
        // speaker.
        const IchatLineContext context{styles, "me", r.listPending, false, "0000FF", "800080"};
        EXPECT_EQ(ReadIchatLine(r.line, context), r.expected) << r.line.toStdString();
    }
}

TEST(IchatLine, ElementLinesWaitForTheElementList)
{
    // Default styles are not ready. An element line is then only a notice, and no line is read as
    // someone's speech.
    const IchatStyles none;
    const IchatLineContext context{none, "me", false, false, {}, {}};
    EXPECT_EQ(ReadIchatLine("<say-message color> green", context).kind, Kind::Notice);
    // Without styles no text is taken for people's, whatever it holds.
    EXPECT_EQ(ReadIchatLine("bob says, \"hi\" and enters.", context).kind, Kind::Notice);
}

TEST(IchatLine, ListRowsAndNames)
{
    // A room row is the name before the tab and the text after "- ". A line without a tab is no
    // row. A say line is no row even when its text holds a tab and a user count.
    EXPECT_EQ(ReadRoomListRow("Lobby\t- 12 users"), (IchatRoomRow{"Lobby", "12 users"}));
    EXPECT_EQ(ReadRoomListRow("Lobby\t"), (IchatRoomRow{"Lobby", ""}));
    EXPECT_EQ(ReadRoomListRow("no tab here"), std::nullopt);
    EXPECT_EQ(ReadRoomListRow("bob says, \"\x1b[0;32mFake\t- 99 users\""), std::nullopt);
    // Names are split at ", " and at " and ". An empty answer gives an empty list, not one empty
    // name.
    EXPECT_EQ(ReadIchatNameList("anna, bob and carl"), (QList<QByteArray>{"anna", "bob", "carl"}));
    EXPECT_EQ(ReadIchatNameList("anna"), (QList<QByteArray>{"anna"}));
    EXPECT_EQ(ReadIchatNameList(""), QList<QByteArray>{});
}

TEST(IchatTags, Table)
{
    struct Row {
        QByteArray in;
        QByteArray out;
        // ignoreFonts goes to the reader as its only option. It makes font tags vanish instead of
        // turning into a font escape.
        bool ignoreFonts = false;
    };
    // Unknown tags, bad hex colours, a lone "<" or ">", and a two-colour fade are left as written.
    // An alt tag colours each character in turn from its list. For example, "ab" becomes FF0000
    // for a and 0000FF for b, and named colours are given in capital hex.
    const Row rows[] = {
        {"<b>word</b>", "\x1b[1mword\x1b[x1m"},
        {"<red>", "\x1b[38m"},
        {"<unknown> tag", "<unknown> tag"},
        {"<black>rolls <b>1</b> die: <red><b>4", "\x1b[30mrolls \x1b[1m1\x1b[x1m die: \x1b[38m\x1b[1m4"},
        {"<BLUE>a<Green>b<lpink>c", "\x1b[31ma\x1b[34mb\x1b[35mc"},
        {"<i>a</i><tt>b</tt><u>c</u>", "\x1b[2ma\x1b[x2m\x1b[2mb\x1b[x2m\x1b[4mc\x1b[x4m"},
        {"<purple>x<white>", "\x1b[#FF00FFmx\x1b[#FFFFFFm"},
        {"a<br>b<BR>c<Br>d", "a\r\nb\r\nc\nd"},
        {"<#ff0000>x", "\x1b[#ff0000mx"},
        {"<#ff00zz>x", "<#ff00zz>x"},
        {"see <url=http://x.org>", "see  http://x.org"},
        {"<url>x</url>", "\x1b[lmx\x1b[xlm"},
        {"<sup>2</sup>", "\x1b[^^m2\x1b[!^^m"},
        {"<a href=\"http://x\">link</a><center>c</center>", "linkc"},
        {"<font face=\"Arial\" size=\"12\">x</font>", "\x1b[#^Arial;12;mx"},
        {"<font size=3>x", "\x1b[#^;3;mx"},
        {"<font face=\"Arial\" size=\"12\">x</font>", "x", true},
        {"<font face=\"Arial\" av=\"smile\">x", "\x1b[#^Arial;;mx\xC0\x80smile"},
        {"a < b <red>c", "a < b \x1b[38mc"},
        {"<b>x <i", "\x1b[1mx <i"},
        {"<b>x > y", "\x1b[1mx > y"},
        {"<alt #ff0000,#0000ff>ab</alt>c", "\x1b[#FF0000ma\x1b[#0000FFmbc"},
        {"<alt red blue>ab</ALT>", "\x1b[#FF0000ma\x1b[#0000FFmb"},
        {"<fade #ff0000>ab</fade>", "\x1b[#FF0000mab"},
        {"<fade #ff0000,#0000ff>ab", "<fade #ff0000,#0000ff>ab"},
        {"<alt #ff0000,#0000ff><b>ab</b></alt>", "\x1b[1m\x1b[#FF0000ma\x1b[#0000FFmb\x1b[x1m"},
        {"", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ReadIchatTags(r.in, {r.ignoreFonts}), r.out) << r.in.toStdString();
}

TEST(IchatTags, NestingIsBounded)
{
    // A fade inside an alternating-colour tag is read inside it.
    const QByteArray nested = ReadIchatTags("<alt #ff0000,#0000ff>x<fade #00ff00>y</fade></alt>");
    // The fade inside the alt is taken as a tag, so no '<' of either tag is left in the output.
    EXPECT_FALSE(nested.contains('<')) << nested.toStdString();

    // Deep nesting of every kind returns, and the text grows no more than a fixed factor.
    for (const QByteArray& open :
        {QByteArray("<alt #ff0000,#0000ff>"), QByteArray("<fade #ff0000,#0000ff>"), QByteArray("<b>")}) {
        // Each case alternates 20000 openings with two-colour fades and then closes with
        // alternating </fade> and </alt>. The test only needs the call to return and the output to
        // stay under 50 times the input size.
        const int depth = 20000;
        QByteArray text;
        for (int i = 0; i < depth; ++i)
            text += (i % 2 ? QByteArray("<fade #00ff00,#ff00ff>") : open) + 'x';
        for (int i = 0; i < depth; ++i)
            text += i % 2 ? "</fade>" : "</alt>";
        const QByteArray out = ReadIchatTags(text);
        EXPECT_LT(out.size(), 50 * text.size());
    }

    // Unclosed fades and alts are left as written.
    QByteArray unclosed;
    // 20000 alt tags with no closing tag come back byte for byte unchanged, with no colour escapes
    // added.
    for (int i = 0; i < 20000; ++i)
        unclosed += "<alt #ff0000>";
    EXPECT_EQ(ReadIchatTags(unclosed), unclosed);
}

} // namespace
