// Message variables, the emote sender, and a typed smiley with the shipped smiley table.
#include "composer/Connected.h"

#include "composer/Composer.h"
#include "composer/TextExpansion.h"
#include "display/Avatars.h"
#include "display/MarkupCodes.h"

#include <gtest/gtest.h>

namespace {

using fake::FakeVovuServer;

// Context() fixes every input the expansion reads: the clock at 14:07:09 on 5 March 2024, room
// "Lobby" number "3", login "bob", three user-list rows and a random source. The bold and plain
// snippets are "<B>" and "</B>", so each expected string shows exactly where markup was put.
ExpansionContext Context()
{
    ExpansionContext c;
    c.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    c.roomBase = "Lobby";
    c.roomNumber = "3";
    c.userCount = 4;
    // The topic itself contains "@roomtopic", and the table expects it back unchanged, so text
    // that has been substituted is not expanded a second time.
    c.roomTopic = "Talk about @roomtopic here";
    c.loginId = "bob";
    c.ignoreCount = 2;
    c.roomUserKeys = {"ann", "bob"};
    c.version = "VesperVovu 6.5.0";
    c.userListTexts = {"ann", "bob (Bobby)", "cleo"};
    // Always 0.99, so with three rows the table below expects the second row, "bob (Bobby)", and
    // not the last row, "cleo".
    c.random = [] { return 0.99; };
    c.boldSnippet = "<B>";
    c.plainSnippet = "</B>";
    return c;
}

TEST(TextExpansion, VariablesAreReplacedOnceWithoutRegardToCase)
{
    // The expectations for @time and %t use the system locale's PM text, because 14:07:09 comes
    // out as "02:07:09" followed by that text.
    const QLocale l = QLocale::system();
    const std::string pm = l.pmText().toStdString();
    // Each case has the typed text, the sender's female flag (which picks "her" over "his" in
    // %s[his/her]) and the plain flag, which decides whether %n wraps the name in escape codes or
    // in the bold snippets. A "%" or "@" that does not start a known variable stays as typed.
    const struct {
        const char* text;
        bool female;
        bool plain;
        std::string out;
    } cases[] = {
        {"hugs %n", false, true, "hugs \x1b[38m\x1b[1mBob\x1b[36m\x1b[x1m"},
        {"hugs %N", false, false, "hugs <B>Bob</B>"},
        {"%s[his/her] hat", true, false, "her hat"},
        {"%S[his/her] hat", false, false, "his hat"},
        {"%s and %s", true, false, "her and her"},
        {"%s", false, false, "his"},
        {"@roomname", false, false, "Lobby:3"},
        {"@ROOMNAME!", false, false, "Lobby:3!"},
        {"@usercount", false, false, "4 user(s)"},
        {"@roomtopic", false, false, "Talk about @roomtopic here"},
        {"@myname", false, false, "<B>bob</B>"},
        {"@ignorecount", false, false, "2"},
        {"@roomusers", false, false, "ann, bob"},
        {"@version", false, false, "VesperVovu 6.5.0"},
        {"@year/@month", false, false, "2024/03"},
        {"@time", false, false, "02:07:09 " + pm},
        {"%t", false, false, "02:07:09 " + pm},
        {"@randomuser", false, false, "<B>bob (Bobby)</B>"},
        {"100% sure @ home", false, false, "100% sure @ home"},
        {"%n's %n", false, true, "\x1b[38m\x1b[1mBob\x1b[36m\x1b[x1m's \x1b[38m\x1b[1mBob\x1b[36m\x1b[x1m"},
    };
    // Each case starts from a fresh context, so one case's female flag cannot leak into the next
    // case.
    for (const auto& c : cases) {
        ExpansionContext x = Context();
        x.female = c.female;
        EXPECT_EQ(ExpandMessageVariables(c.text, "Bob", c.plain, x).toStdString(), c.out) << c.text;
    }
    ExpansionContext x = Context();
    // Month and day names depend on the locale, so @date and @day are checked against the system
    // locale's own formatting, converted to Latin-1.
    EXPECT_EQ(ExpandMessageVariables("@date", "", false, x),
        l.toString(x.now.date(), QStringLiteral("MMM d yyyy")).toLatin1());
    EXPECT_EQ(
        ExpandMessageVariables("@day", "", false, x), l.toString(x.now.date(), QStringLiteral("dddd")).toLatin1());
}

// Random values from 0.0 up to 0.999 must all pick ann or bob, never the last row. A single row is
// still picked, and an empty list expands to nothing, which leaves only the brackets.
TEST(TextExpansion, RandomUserIsOneOfTheFirstRowsButTheLast)
{
    ExpansionContext x = Context();
    for (double r : {0.0, 0.49, 0.5, 0.999}) {
        x.random = [r] { return r; };
        const QByteArray who = ExpandMessageVariables("@randomuser", "", false, x);
        EXPECT_TRUE(who == "<B>ann</B>" || who == "<B>bob (Bobby)</B>") << r;
    }
    x.userListTexts = {"solo"};
    EXPECT_EQ(ExpandMessageVariables("@randomuser", "", false, x), "<B>solo</B>");
    x.userListTexts.clear();
    EXPECT_EQ(ExpandMessageVariables("[@randomuser]", "", false, x), "[]");
}

TEST(TextExpansion, EmotesGoOutAsCommand67WithTheTargetThenForgetIt)
{
    FakeVovuServer server("YCHT");
    Connected k("YCHT", server);
    ASSERT_TRUE(k.ok);
    EmoteSender emotes(k.t.client.Compose());
    // The count is taken first so that WaitForPackets waits for this send's packet and not an
    // earlier one.
    qsizetype before = server.Packets().size();
    emotes.SendEmoteText(":waves at %n in @roomname", "Ann", true);
    ASSERT_TRUE(server.WaitForPackets(before + 1));
    EXPECT_EQ(server.Packets().last().type, 0x43);
    // The body is the room name, a 0x01 separator, then the text without its leading colon, with
    // %n expanded to the target "Ann" and @roomname expanded to "Lobby:3".
    EXPECT_EQ(server.Packets().last().body, "Lobby:3\x01waves at \x1b[38m\x1b[1mAnn\x1b[36m\x1b[x1m in Lobby:3");
    EXPECT_TRUE(emotes.CurrentTarget().isEmpty());

    before = server.Packets().size();
    // With no target and false as the third argument, the body gains MarkupSnippet(5) in front of
    // the text.
    emotes.SendEmoteText("smiles", {}, false);
    ASSERT_TRUE(server.WaitForPackets(before + 1));
    EXPECT_EQ(
        server.Packets().last().body, "Lobby:3\x01" + MarkupSnippet(5, k.t.client.Context().Settings()) + "smiles");
}

TEST(TextExpansion, ScriptStatementsExpandBeforeSending)
{
    FakeVovuServer server("YCHT");
    Connected k("YCHT", server);
    ASSERT_TRUE(k.ok);
    const qsizetype before = server.Packets().size();
    // The same lower-case and upper-case variable forms work through the handoff interface, and
    // the expanded text is what goes on the wire.
    EXPECT_EQ(k.t.client.Compose().Handoffs()->ExpandVariables("in @roomname", {}), "in Lobby:3");
    k.t.client.Compose().SendVovuMessage(k.t.client.Compose().Handoffs()->ExpandVariables("in @ROOMNAME", {}));
    ASSERT_TRUE(server.WaitForPackets(before + 1));
    EXPECT_TRUE(server.Packets().last().body.endsWith("in Lobby:3"));
}

// The shipped table alone (no pictures in the profile) makes a typed smiley talk.
TEST(TextExpansion, TypedSmileysStayTalkWithTheShippedTable)
{
    FakeVovuServer server("YCHT");
    Connected k("YCHT", server);
    ASSERT_TRUE(k.ok);
    k.t.InstallDataFile(QStringLiteral("smileys.txt"));
    k.t.client.Pictures().LoadSmileyTable();
    // Requiring more than 30 entries shows the shipped table really loaded; otherwise the smiley
    // cases below would pass without testing anything.
    ASSERT_GT(k.t.client.Display().Renderer().SmileyTable().size(), 30);
    // Smileys that begin with ":" go out as ordinary talk (0x41) with their text intact, while
    // ":waves" goes out as an emote (0x43) with the colon dropped.
    const struct {
        const char* line;
        int type;
        const char* ends;
    } cases[] = {
        {":)", 0x41, ":)"},
        {":-P hi", 0x41, ":-P hi"},
        {":D", 0x41, ":D"},
        {":'(", 0x41, ":'("},
        {":waves", 0x43, "waves"},
    };
    for (const auto& c : cases) {
        const qsizetype before = server.Packets().size();
        k.t.client.Compose().SendVovuMessage(c.line);
        ASSERT_TRUE(server.WaitForPackets(before + 1)) << c.line;
        EXPECT_EQ(server.Packets().last().type, c.type) << c.line;
        EXPECT_TRUE(server.Packets().last().body.endsWith(c.ends)) << c.line;
    }
}

} // namespace
