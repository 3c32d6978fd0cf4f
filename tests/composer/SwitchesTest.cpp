// Every slash command through ParseSwitch once, with its effect; the usage texts as written; the
// dice; the dictionary lookup; command scripts.
#include "composer/Switches.h"
#include "client/ClientHandoffs.h"
#include "composer/Composer.h"
#include "composer/ComposerHandoffs.h"
#include "composer/Connected.h"
#include "composer/IdleTimer.h"
#include "session/SendData.h"
#include "session/Version.h"
#include "support/FakeHttpServer.h"
#include "users/RoomUserList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using fake::FakeVovuServer;
using testing::ElementsAre;
using testing::HasSubstr;

// Records what the commands hand to the parts built elsewhere; the tag reader is the client's.
struct RecordingHandoffs : ClientComposerHandoffs {
    using ClientComposerHandoffs::ClientComposerHandoffs;
    // One record, in order, of the handoff calls and of the window signals connected by Hear.
    QList<QByteArray> calls;
    // What PickQuote returns; it is empty unless a test sets it.
    std::optional<QByteArray> quote;
    // Records "pm user|text|style"; the rows show "Format" for /tell and "Raw" for /ver.
    void SendPrivateMessage(
        SessionContext&, const QByteArray& user, const QByteArray& text, const QByteArray& style) override
    {
        calls.append("pm " + user + '|' + text + '|' + style);
    }
    // The comma expression records the call and returns true as the result.
    bool RunMacro(const QByteArray& s) override { return calls.append("macro " + s), true; }
    bool RunEmotion(const QByteArray& name, const QByteArray& target) override
    {
        return calls.append("emotion " + name + '|' + target), true;
    }
    // The name is recorded even when it is empty, as "/think" without text shows ("quote ").
    std::optional<QByteArray> PickQuote(const QByteArray& name) override
    {
        calls.append("quote " + name);
        return quote;
    }
    // What the commands ask of the chat window, in the same record.
    void Hear(Composer& composer)
    {
        QObject::connect(&composer, &Composer::RoomListWanted, [this] { calls.append("roomlist"); });
        QObject::connect(&composer, &Composer::TranscriptWanted, [this] { calls.append("save"); });
        QObject::connect(&composer, &Composer::CloseWanted, [this] { calls.append("close"); });
        QObject::connect(
            &composer, &Composer::InputTextWanted, [this](const QByteArray& text) { calls.append("input " + text); });
    }
};

// Members are built in order: server, k, then c bound to the connected client, and handoffs built
// from its parts. The constructor installs the handoffs, hears the window signals and seeds the
// composer's generator with 3, so the letter effects and dice repeat from run to run.
struct Fixture {
    explicit Fixture(const QByteArray& kind = "YCHT") : server(kind), k(kind, server)
    {
        Compose().Handoffs().Use(&handoffs);
        handoffs.Hear(Compose());
        Compose().Random().seed(3);
    }
    // handoffs is the last member, so it is destroyed first; detaching it beforehand leaves the
    // composer no pointer to it.
    ~Fixture() { Compose().Handoffs().Use(nullptr); }
    Composer& Compose() { return k.t.client.Compose(); }
    MemIniFile& Ini() { return k.t.client.Context().Settings(); }
    // The packets a line sends, as "type:body".
    QList<QByteArray> Run(const QByteArray& line, int expected = 0)
    {
        const qsizetype before = server.Packets().size();
        Compose().SendVovuMessage(line);
        return SentSince(before, expected);
    }
    // Waits for the packets expected; for none, a marker packet sent after shows that everything
    // before it has arrived.
    QList<QByteArray> SentSince(qsizetype before, int expected)
    {
        if (expected) {
            server.WaitForPackets(before + expected);
        } else if (k.t.client.Context().Connection().IsConnected()) {
            SendData(k.t.client.Context(), "marker", Command(0x7e)); // a type nothing else sends
            server.WaitForPackets(before + 1);
        }
        QList<QByteArray> out;
        const auto packets = server.Packets();
        for (qsizetype i = before; i < packets.size(); ++i)
            if (packets[i].type != 0x7e)
                out.append(QByteArray::number(packets[i].type, 16) + ':' + packets[i].body);
        return out;
    }
    // The main view as plain Latin-1 text, for checking what the commands show locally.
    QByteArray View() { return k.t.client.Display().MainView().Document().toPlainText().toLatin1(); }

    FakeVovuServer server;
    Connected k;
    VovuClient& c = k.t.client;
    RecordingHandoffs handoffs{
        ClientParts{c.Display(), c.UserList(), c.Compose(), c.Ichat(), c.Pms(), c.Buddies(), c.Rooms(), c.Transfers()}};
};

// For /displaycolors, "on" stores "0" and "off" stores "1", while for smilies and avatars "on"
// stores "1". A bare command flips the stored value, and the command word ignores case
// ("/DisplayColors"). "textonly" and "showall" write ShowGAvatar instead of ShowAvatar.
TEST(Switches, SettingToggles)
{
    Fixture f;
    struct Row {
        const char* line;
        const SettingKey& key;
        const char* before;
        const char* after;
    };
    const Row rows[] = {
        {"/displaycolors on", Setting::VYPOverrideColors, "1", "0"},
        {"/displaycolors off", Setting::VYPOverrideColors, "0", "1"},
        {"/DisplayColors", Setting::VYPOverrideColors, "1", "0"},
        {"/displaycolors", Setting::VYPOverrideColors, "0", "1"},
        {"/smilies off", Setting::Smiley, "1", "0"},
        {"/smilies on", Setting::Smiley, "0", "1"},
        {"/smilies", Setting::Smiley, "1", "0"},
        {"/avatars off", Setting::ShowAvatar, "1", "0"},
        {"/avatars on", Setting::ShowAvatar, "0", "1"},
        {"/avatars textonly", Setting::ShowGAvatar, "1", "0"},
        {"/avatars showall", Setting::ShowGAvatar, "0", "1"},
    };
    for (const Row& r : rows) {
        f.Ini().Write(r.key, r.before);
        f.Run(r.line);
        EXPECT_EQ(f.Ini().Read(r.key), r.after) << r.line;
    }
    // An argument that is not one of the four shows the syntax error line.
    f.Run("/avatars maybe");
    EXPECT_THAT(f.View().toStdString(), HasSubstr("*** Command Syntax Error - /avatars on/off/textonly/showall"));
}

// A blend is set first, because an empty blend switches the button off. "on" and "off" set the
// flag, a bare /blend flips it, and "x" turns it back on from off.
TEST(Switches, BlendToggle)
{
    Fixture f;
    f.Compose().SetCurrentBlend("#000000,#FFFFFF");
    f.Run("/blend on");
    EXPECT_TRUE(f.Compose().Format().blend);
    f.Run("/blend");
    EXPECT_FALSE(f.Compose().Format().blend);
    f.Run("/blend x");
    EXPECT_TRUE(f.Compose().Format().blend);
    f.Run("/blend off");
    EXPECT_FALSE(f.Compose().Format().blend);
}

// Each row uses a fresh fixture of its kind and passes the packet count, so Run waits for all of
// them. /say and /emote carry the same suffix after the text, and /think sends a thought bubble
// with no font tag. /leave sends "join " with an empty room, and the command word is lower-cased
// ("/JOIN Den" gives "join Den"). On "VCHT", /join has its own type, and some commands put the
// word and its argument either side of a 0x02 byte.
TEST(Switches, CommandsThatSend)
{
    struct Row {
        const char* kind;
        const char* line;
        QList<QByteArray> packets;
    };
    const QByteArray F = "<font size=\"10\">";
    const Row rows[] = {
        {"YCHT", "/say hi", {"41:Lobby:3\x01" + F + "hi\xc0\x80\x1b[$m"}},
        {"YCHT", "/emote waves", {"43:Lobby:3\x01" + F + "waves\xc0\x80\x1b[$m"}},
        {"YCHT", "/leave", {"71:join "}},
        {"YCHT", "/ask why", {"71:ask why"}},
        {"YCHT", "/roll", {"71:roll"}},
        {"YCHT", "/roll 2:6", {"71:roll 2:6"}},
        {"YCHT", "/time", {"71:time"}},
        {"YCHT", "/think deep", {"43:Lobby:3\x01. o O ( deep )"}},
        {"YCHT", "/goto carol", {"71:goto carol"}},
        {"YCHT", "/JOIN Den", {"71:join Den"}},
        {"YCHT", "/invite carol", {"17:carol"}},
        {"YCHT", "/away lunch",
            {"21:Lobby:3\xc0\x80"
             "10\xc0\x80lunch"}},
        {"VCHT", "/users", {"c8:Lobby:3"}},
        {"VCHT", "/unban dave",
            {"cb:unban\x02"
             "dave"}},
        {"VCHT", "/mute dave 5",
            {"cb:mute\x02"
             "dave 5"}},
        {"VCHT", "/system restart", {"d2:restart"}},
        {"VCHT", "/join Den", {"11:Den"}},
        {"VCHT", "/buddy add dave",
            {"cb:buddy\x02"
             "add dave"}},
    };
    for (const Row& r : rows) {
        Fixture f(r.kind);
        EXPECT_EQ(f.Run(r.line, int(r.packets.size())), r.packets) << r.kind << ' ' << r.line;
    }
}

// "ON" is accepted in capitals and sends the stored away message with state field "10". Coming
// back sends two packets because IsAway is still set when the line is typed. A bare /away sends
// nothing.
TEST(Switches, AwayOnAndOff)
{
    Fixture f;
    f.Ini().Write(Setting::AwayMessage, "gone fishing");
    EXPECT_EQ(f.Run("/away ON", 1),
        QList<QByteArray>{"21:Lobby:3\xc0\x80"
                          "10\xc0\x80gone fishing"});
    EXPECT_EQ(f.Ini().Read(Setting::AwayState), "1");
    EXPECT_TRUE(f.k.t.client.Context().Session().IsAway);
    // Coming back: the line's own "back" first, then the command's.
    EXPECT_EQ(f.Run("/away off", 2),
        (QList<QByteArray>{"21:Lobby:3\xc0\x80"
                           "0\xc0\x80 ",
            "21:Lobby:3\xc0\x80"
            "0\xc0\x80 "}));
    EXPECT_EQ(f.Ini().Read(Setting::AwayState), "0");
    EXPECT_TRUE(f.Run("/away").isEmpty());
}

// A fresh fixture per row, so the record holds only that row's calls. /ver with a name sends the
// version string plus CRLF as a Raw private message. /think without text asks for a quote under an
// empty name, and /quit asks the window to close.
TEST(Switches, CommandsThatUseOtherParts)
{
    struct Row {
        const char* kind;
        const char* line;
        QList<QByteArray> calls;
    };
    const Row rows[] = {
        {"YCHT", "/roomlist", {"roomlist"}},
        {"VCHT", "/roomlist", {"roomlist"}},
        {"YCHT", "/save", {"save"}},
        {"YCHT", "/tell carol see you there", {"pm carol|see you there|Format"}},
        {"YCHT", "/macro greet carol", {"macro greet carol"}},
        {"YCHT", "/ver carol", {"pm carol|" + BuildVersionString() + "\r\n|Raw"}},
        {"YCHT", "/think", {"quote "}},
        {"YCHT", "/quote wisdom", {"quote wisdom"}},
        {"YCHT", "/hug carol", {"emotion hug|carol"}},
        // Only the maker's server knows the moderator commands: elsewhere they are emotions.
        {"YCHT", "/users", {"emotion users|"}},
        {"YCHT", "/quit", {"close"}},
    };
    for (const Row& r : rows) {
        Fixture f(r.kind);
        f.Run(r.line);
        EXPECT_EQ(f.handoffs.calls, r.calls) << r.kind << ' ' << r.line;
    }
}

// A quote that is picked goes out as a thought emote, in the same form as /think with text.
TEST(Switches, QuoteIsSentAsAThought)
{
    Fixture f;
    f.handoffs.quote = "carpe diem";
    EXPECT_EQ(f.Run("/quote", 1), QList<QByteArray>{"43:Lobby:3\x01. o O ( carpe diem )"});
}

// Each line sends nothing and shows a usage text. "/tell bob   " shows that blanks do not count as
// a message, and "/ignore bob x" has no add or remove.
TEST(Switches, UsageWhenTheArgumentIsMissing)
{
    for (const char* line : {"/tell", "/tell bob", "/tell bob   ", "/follow", "/goto", "/join", "/invite",
             "/ignore add", "/ignore bob x"}) {
        Fixture f;
        EXPECT_TRUE(f.Run(line).isEmpty()) << line;
        EXPECT_THAT(f.View().toStdString(), HasSubstr("Usage:")) << line;
    }
}

TEST(Switches, LocalCommands)
{
    Fixture f;
    // Puts a line in the view so that /cls has something to clear.
    f.k.t.client.Display().DisplayText({}, "old line", 163);
    f.Run("/cls");
    EXPECT_EQ(f.View(), "");

    // Without a name, /ver writes to the view instead of sending a private message.
    f.Run("/ver");
    EXPECT_FALSE(f.View().isEmpty());

    f.k.t.client.UserList().AddUserName("carol");
    f.Run("/follow carol");
    EXPECT_TRUE(f.k.t.client.UserList().IsFollowed("carol"));
    f.Run("/stopfollow");
    EXPECT_FALSE(f.k.t.client.UserList().IsFollowed("carol"));

    f.Run("/ignore add dave because");
    EXPECT_TRUE(f.k.t.client.UserList().Ignore().IsIgnored("dave"));
    // The ignore subcommand ignores case ("REMOVE").
    f.Run("/ignore REMOVE dave");
    EXPECT_FALSE(f.k.t.client.UserList().Ignore().IsIgnored("dave"));
}

// After /logoff the connection is closed, so Run skips the marker and returns without waiting.
TEST(Switches, LogoffStopsTheIdleTimerAndCloses)
{
    Fixture f;
    f.Compose().Idle().Start();
    f.Run("/logoff");
    EXPECT_FALSE(f.Compose().Idle().IsActive());
    EXPECT_FALSE(f.k.t.client.Context().Connection().IsConnected());
    EXPECT_THAT(f.View().toStdString(), HasSubstr("*** You have logged out of chat ***"));
}

// Every line of a usage text starts with a font tag in the given colour. Each line ends in CRLF
// except the last line of "help". The word is matched without regard to case ("Ignore"), and
// "logout" and "quit" give the texts for logoff and exit.
TEST(Switches, UsageTextsAsWritten)
{
    const QByteArray t = "<font color=C0C0C0>";
    struct Row {
        const char* word;
        QByteArray text;
    };
    const Row rows[] = {
        {"Ignore",
            t + "Usage:\r\n" + t + "\tignore add (alias) [optional Reason]\r\n" + t +
                "\tignore remove (alias) [optional Reason]\r\n"},
        {"roll",
            t + "Usage:\r\n" + t + "\troll [optional #dice]:[optional #sides]\r\n" + t +
                "\texamples: /roll 6; /roll 6:5\r\n"},
        {"logout", t + "Usage:\r\n" + t + "\tlogoff (logs you off chat)\r\n"},
        {"quit", t + "Usage:\r\n" + t + "\texit (unloads VesperVovu)\r\n"},
        {"version", t + "Usage:\r\n" + t + "\tversion (this returns version info for VesperVovu)\r\n"},
        {"stopfollow", t + "Usage:\r\n" + t + "\tstopfollow (alias)\r\n"},
        {"tell", t + "Usage:\r\n" + t + "\ttell (alias) (message)\r\n"},
        {"help",
            t + "Usage:\r\n" + t + "\thelp (command)\r\n" + t +
                "\tProvides basic help on command line switches in Vesperchat, where 'command' is one of the "
                "following keywords: ignore, ask, join, roll, think, follow, stopfollow, tell, goto,  version, cls"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Switches::UsageText(r.word, "C0C0C0"), r.text) << r.word;
    // These words are checked only for a tab, the word and an opening parenthesis.
    for (const char* w : {"ask", "invite", "join", "think", "cls", "follow", "goto"})
        EXPECT_THAT(Switches::UsageText(w, "000000").toStdString(), HasSubstr("\t" + std::string(w) + " (")) << w;
}

// An empty argument rolls one six-sided die, and both "2:6" and "3d4" mean dice and sides. Two
// sides gives "tosses ... coins" without the leading colour code, and a lone "2" rolls two dice
// valued 1 to 20. "2:30" and "21" send nothing. In "3 4:2 50 1", two emotes are expected: three
// six-sided dice, then four two-sided dice.
TEST(Switches, RollDice)
{
    struct Row {
        const char* arg;
        QList<const char*> patterns; // one per emote
    };
    const Row rows[] = {
        {"", {"^\x1b\\[30mrolls \x1b\\[1m1\x1b\\[x1m die: \x1b\\[38m\x1b\\[1m[1-6]$"}},
        {"2:6", {"^\x1b\\[30mrolls \x1b\\[1m2\x1b\\[x1m 6-sided dice: \x1b\\[38m\x1b\\[1m[1-6], [1-6]$"}},
        {"3d4", {"^\x1b\\[30mrolls \x1b\\[1m3\x1b\\[x1m 4-sided dice: \x1b\\[38m\x1b\\[1m[1-4], [1-4], [1-4]$"}},
        {"2:2", {"^tosses \x1b\\[1m2\x1b\\[x1m coins: \x1b\\[38m\x1b\\[1m[12], [12]$"}},
        {"2", {"^\x1b\\[30mrolls \x1b\\[1m2\x1b\\[x1m die: \x1b\\[38m\x1b\\[1m([1-9]|1[0-9]|20), ([1-9]|1[0-9]|20)$"}},
        {"2:30", {}},
        {"21", {}},
        {"3 4:2 50 1", {"rolls \x1b\\[1m3\x1b\\[x1m 6-sided dice: ", "rolls \x1b\\[1m4\x1b\\[x1m 2-sided dice: "}},
    };
    for (const Row& r : rows) {
        Fixture f("VCHT");
        const qsizetype before = f.server.Packets().size();
        f.Compose().Commands().RollDice(r.arg);
        QList<QByteArray> emotes;
        for (const QByteArray& p : f.SentSince(before, int(r.patterns.size())))
            emotes.append(p.mid(3 + 8));
        ASSERT_EQ(emotes.size(), r.patterns.size()) << r.arg;
        for (qsizetype i = 0; i < emotes.size(); ++i)
            EXPECT_THAT(emotes[i].toStdString(), testing::ContainsRegex(r.patterns[i])) << r.arg;
    }
}

TEST(Switches, DiceDrawFromOneGeneratorSeededOnce)
{
    Fixture f("VCHT");
    f.Compose().Commands().RollDice("20:20");
    ASSERT_TRUE(f.server.WaitForPackets(f.server.Packets().size() + 1));
    const QByteArray body = f.server.Packets().last().body;
    // The values follow the last bold code, 4 bytes long, and are separated by commas; any leading
    // blanks make no difference to how many distinct values there are.
    const QList<QByteArray> values = body.mid(body.lastIndexOf("\x1b[1m") + 4).split(',');
    ASSERT_EQ(values.size(), 20);
    // Reseeding from the clock for every value gave twenty equal values within one clock tick.
    EXPECT_GT(QSet<QByteArray>(values.begin(), values.end()).size(), 5);
}

// The "No entries found" sentence is returned as it stands, and "Main Entry" is matched without
// regard to case. Closing bold becomes "\x1b[x1m", italic becomes "\x1b[2m"/"\x1b[x2m", and a <br>
// joined to a newline becomes CRLF. "&amp;" is decoded. The rows show the text being cut after the
// entry's first lines, and a page with no entry gives an empty result.
TEST(Switches, DictionaryEntryFromPage)
{
    Fixture f;
    Switches& s = f.Compose().Commands();
    EXPECT_EQ(s.DictionaryEntry("<html>No entries found that match your query.</html>"),
        "No entries found that match your query.");
    EXPECT_EQ(s.DictionaryEntry("<html><b>Main Entry:</b> cat\n<br>Function: <i>noun</i><br>\nline two\nrest"),
        "Main Entry:\x1b[x1m cat\r\nFunction: \x1b[2mnoun\x1b[x2m\r\nline two");
    EXPECT_EQ(s.DictionaryEntry("<html>main entry: dog &amp; co<br>abcde\nsecond\nthird"),
        "main entry: dog & co\r\nabcdesecond");
    EXPECT_EQ(s.DictionaryEntry("<html>nothing here</html>"), "");
}

TEST(Switches, DefineFormEncodesTheWordAndShowsTheEntry)
{
    Fixture f;
    FakeHttpServer web;
    web.Handle([](const FakeHttpRequest&) {
        return FakeHttpResponse{200, "OK", {}, "<html><b>Main Entry:</b> rock &amp; roll\n<br>Function: noun<br>\nx\n"};
    });
    // The dictionary host is written after the fixture is built, and the command still uses it.
    f.k.t.WriteProgramFile(QStringLiteral("vverinfo.ini"),
        "[WebHosts]\r\nDictionaryHost=http://127.0.0.1:" + QByteArray::number(web.Port()) + "\r\n");
    f.Run("/define rock & roll#1");
    ASSERT_TRUE(fake::WaitUntil([&] { return f.View().contains("rock & roll"); }));
    ASSERT_EQ(web.Requests().size(), 1);
    // The space, '&' and '#' in the word are percent-encoded, so "rock & roll#1" arrives as one
    // parameter.
    EXPECT_EQ(web.Requests()[0].target, "/cgi-bin/dictionary?book=Dictionary&va=rock%20%26%20roll%231");

    // A page without an entry is said, not dropped.
    web.Handle([](const FakeHttpRequest&) { return FakeHttpResponse{200, "OK", {}, "<html>a new look</html>"}; });
    f.Run("/define cat");
    EXPECT_TRUE(fake::WaitUntil([&] { return f.View().contains("holds no entry this program can read"); }));
}

// Statements end with ";" and CRLF. "#beep" beeps once, and ":waves at %N" goes out as an emote.
TEST(Switches, CommandScripts)
{
    Fixture f;
    const qsizetype fBefore = f.server.Packets().size();
    f.Compose().Commands().RunCommandScript("#beep;\r\n:waves at %N;\r\n", "carol");
    ASSERT_TRUE(f.server.WaitForPackets(fBefore + 1));
    EXPECT_EQ(f.k.t.prompter.beeps, 1);
    EXPECT_EQ(f.server.Packets().last().type, 0x43);

    // A separate fixture, so packets and calls start fresh. An unsupported '#' statement aborts
    // the whole script, so the ":waves" after it is not sent and an error line is shown.
    Fixture g;
    const qsizetype before = g.server.Packets().size();
    g.Compose().Commands().RunCommandScript("#play tune;\r\n:waves", "carol");
    EXPECT_TRUE(g.SentSince(before, 0).isEmpty());
    EXPECT_THAT(g.View().toStdString(), HasSubstr("*** Command Script Error - #play unsupported, script aborted"));

    Fixture h;
    const qsizetype hBefore = h.server.Packets().size();
    // Block and line comments are skipped and "hello" is sent as talk. "/echo hi %n" asks for
    // input text "hi bob", and "%N" is replaced by the target even when it runs straight into more
    // text ("goto bobcarol").
    h.Compose().Commands().RunCommandScript(
        "/* skip;\r\nthis */hello;\r\n// note\r\n/echo hi %n;\r\n/goto %Ncarol", "bob");
    ASSERT_TRUE(h.server.WaitForPackets(hBefore + 2));
    const auto packets = h.server.Packets();
    EXPECT_EQ(packets[packets.size() - 2].body, "Lobby:3\x01<font size=\"10\">hello");
    EXPECT_EQ(packets.last().body, "goto bobcarol");
    EXPECT_EQ(h.handoffs.calls, QList<QByteArray>{"input hi bob"});
}

} // namespace
