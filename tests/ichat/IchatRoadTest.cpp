// The iVovu road: server text into a client on a temporary profile, and what the main chat view,
// the room's user list and the hand-offs show for it; the start-up exchange against a loopback
// fake rooms server.
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "ichat/IchatSession.h"
#include "session/Connection.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "support/TextRoad.h"
#include "users/RoomUserList.h"

#include <QByteArrayList>
#include <QDate>
#include <QFile>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using fake::FakeIchatServer;
using fake::WaitUntil;
using testing::ElementsAre;

// Turns each hand-off into one text entry, so a test can compare the whole sequence of calls. Room
// rows become "room=users" joined by '|'. For example, Lobby with "2 users" and Attic with "0
// users" give "rooms Lobby=2 users|Attic=0 users". An empty buddy list gives "buddies " with a
// trailing space.
struct RecordingIchatHandoffs : IchatHandoffs {
    using IchatHandoffs::IchatHandoffs;
    void ShowRoomList(const QList<IchatRoomRow>& rows) override
    {
        QByteArrayList names;
        for (const IchatRoomRow& r : rows)
            names.append(r.room + '=' + r.users);
        calls.append("rooms " + names.join('|'));
    }
    void ShowBuddyList(const QList<QByteArray>& names) override { calls.append("buddies " + names.join('|')); }
    // This list also receives "logon" from the LogonRefused connection in IchatClient, so the
    // entries keep the order in which the session raised them.
    QByteArrayList calls;
};

// An iVovu client as "me", its preferences taken, in a room with anna and bob.
struct IchatClient {
    // The kind is set to iVovu before anything is fed, because text reaching a session of another
    // kind is not read (see TagReaderIsForcedOnlyWhenAsked). The start-up text gives the server
    // version, the preferences and a room with anna and bob. The view is cleared afterwards, so
    // each test sees only its own lines while the user list keeps anna and bob.
    IchatClient()
    {
        VovuSession& s = t.client.Context().Session();
        s.Kind = ProtocolKind::Ivovu;
        s.LoginId = s.Alias = "me";
        s.RoomCaption = "Lobby";
        t.client.Ichat().SetHandoffs(&hand);
        // A refused logon is recorded as "logon" in the same list as the hand-offs, which lets the
        // table rows expect it next to them.
        QObject::connect(
            &t.client.Ichat(), &IchatSession::LogonRefused, &t.client, [this] { hand.calls.append("logon"); });
        // The preference lines come from the fake server, so the styles match the ones that server
        // sends on a real connection.
        Feed("<serverversion> ROOMS 4.0\r\n<b>You are on the ROOMS server</b>: Test\r\n<userprefs>\r\n" +
            FakeIchatServer::PreferenceLines().join("\r\n") + "\r\n<newroom>\r\n<user>anna\r\n<user>bob\r\n");
        t.client.Display().MainView().Clear();
    }
    // Members are destroyed in reverse order, so hand goes before t. The session's pointer to it
    // is cleared in the body, which runs first.
    ~IchatClient() { t.client.Ichat().SetHandoffs(nullptr); }

    // Bytes go straight to GetValues. An arrival may end mid-line, and
    // LinesSplitAtEveryByteShowTheSame relies on that being buffered.
    void Feed(const QByteArray& bytes) { t.client.Ichat().GetValues(bytes); }
    // Empty view lines are skipped. That is why rows whose input is only tags expect an empty
    // list.
    QByteArrayList ViewLines()
    {
        ChatView& view = t.client.Display().MainView();
        QByteArrayList lines;
        for (int i = 0; i < view.LineCount(); ++i)
            if (!view.LineText(i).isEmpty())
                lines.append(view.LineText(i));
        return lines;
    }
    QByteArrayList ListNames()
    {
        QByteArrayList names;
        UserListModel& model = t.client.UserList().Model();
        for (int i = 0; i < model.rowCount(); ++i)
            names.append(model.At(i).name);
        return names;
    }

    TestClient t;
    // Initialised from t, which works only because t is declared above it.
    RecordingIchatHandoffs hand{t.client.Display()};
};

// Each row runs on a fresh client, so no row sees another's state. On ROOMS 4.0, "carl enters" and
// "bob leaves" lines are shown but leave the list alone. "<enter>" and "<leave>" change the list
// and show nothing, and "<newroom>" replaces the list. A tell loses its quotes, and "You" is shown
// as the alias "me". Tags count only at the start of a line: inside speech they show as text.
TEST(IchatRoad, LinesToViewAndUserList)
{
    struct Row {
        QByteArray lines; // as the server sends them
        QByteArrayList view;
        QByteArrayList users;
        // Defaults to empty, so only rows that expect a hand-off or a refusal list calls.
        QByteArrayList calls = {};
    };
    const Row rows[] = {
        {"bob says, \"\x1b[0;32mhello\x1b[0;m\"\r\n", {"bob says, \"hello\""}, {"anna", "bob"}},
        {"You say, \"\x1b[0;32mhi all\x1b[0;m\"\r\n", {"me says, \"hi all\""}, {"anna", "bob"}},
        {"bob \x1b[0;35mwaves.\r\n", {"bob waves."}, {"anna", "bob"}},
        {"bob shouts, \"<b>\x1b[0;31mFIRE\x1b[0;m\"\r\n", {"bob shouts, \"FIRE\""}, {"anna", "bob"}},
        {"bob tells you, \"\x1b[0;33mpsst\x1b[0;m\"\r\n", {"bob tells you, psst"}, {"anna", "bob"}},
        {"carl \x1b[0;36menters.\r\n", {"carl enters"}, {"anna", "bob"}},
        {"bob \x1b[0;31mleaves for the Attic.\r\n", {"bob leaves"}, {"anna", "bob"}},
        {"<enter>carl\r\n", {}, {"anna", "bob", "carl"}},
        {"<leave>bob\r\n", {}, {"anna"}},
        {"<leave>nobody\r\n", {}, {"anna", "bob"}},
        {"<newroom>\r\n<user>zed\r\n", {}, {"zed"}},
        {"\x1b[0;33mWelcome to \x1b[0;mthe rooms.\r\n", {"Welcome to the rooms."}, {"anna", "bob"}},
        {"<iamignoring> bob\r\nbob says, \"\x1b[0;32mnoise\x1b[0;m\"\r\n", {}, {"anna", "bob"}},
        {"<error> Invalid Logon\r\n", {"Invalid Logon"}, {"anna", "bob"}, {"logon"}},
        // Forged tags inside people's text are shown as their text and do nothing.
        {"bob says, \"\x1b[0;32m<error> Invalid Logon\x1b[0;m\"\r\n", {"bob says, \"<error> Invalid Logon\""},
            {"anna", "bob"}},
        {"anna says, \"\x1b[0;32m<leave>bob\x1b[0;m\"\r\n", {"anna says, \"<leave>bob\""}, {"anna", "bob"}},
        {"anna says, \"\x1b[0;32m<newroom>\x1b[0;m\"\r\n", {"anna says, \"<newroom>\""}, {"anna", "bob"}},
        {"anna says, \"\x1b[0;32m<user>mallory\x1b[0;m\"\r\n", {"anna says, \"<user>mallory\""}, {"anna", "bob"}},
        {"anna \x1b[0;35mwrites <iamignoring> bob\r\nbob says, \"\x1b[0;32mstill here\x1b[0;m\"\r\n",
            {"anna writes <iamignoring> bob", "bob says, \"still here\""}, {"anna", "bob"}},
        {"Hello <error> Invalid Logon\r\n", {"Hello <error> Invalid Logon"}, {"anna", "bob"}},
    };
    for (const Row& r : rows) {
        IchatClient c;
        c.Feed(r.lines);
        EXPECT_EQ(c.ViewLines(), r.view) << r.lines.toStdString();
        EXPECT_EQ(c.ListNames(), r.users) << r.lines.toStdString();
        EXPECT_EQ(c.hand.calls, r.calls) << r.lines.toStdString();
    }
}

// On ROOMS 5.1 the same tags both change the list and add a view line. On 4.0 the "<enter>carl"
// row shows nothing.
TEST(IchatRoad, EntriesAndDeparturesShowOnRooms5)
{
    IchatClient c;
    c.Feed("<serverversion> ROOMS 5.1\r\n<enter>carl\r\n<leave>anna\r\n");
    EXPECT_THAT(c.ViewLines(), ElementsAre("carl enters", "anna leaves"));
    EXPECT_THAT(c.ListNames(), ElementsAre("bob", "carl"));
}

// The whole script is fed once to get the reference. Then it is fed split at every k from 1 to
// size-1, and finally one byte per call. Splits therefore land inside escapes, tags and CRLF
// pairs. The users come out as anna then carl because "<newroom>" drops bob.
TEST(IchatRoad, LinesSplitAtEveryByteShowTheSame)
{
    const QByteArray script = "<userprefs>\r\n" + FakeIchatServer::PreferenceLines().join("\r\n") +
        "\r\n<newroom>\r\n<user>anna\r\nbob says, \"\x1b[0;32mhello\x1b[0;m\"\r\n"
        "<enter>carl\r\nanna \x1b[0;35mgrins\r\nbob tells you, \"\x1b[0;33mpsst\x1b[0;m\"\r\n"
        "\x1b[0;33mWelcome\x1b[0;m\r\n";
    IchatClient c;
    // Connected() starts the session over and forgets the colours (see
    // ElementListIsKeptFromTheFirstPreferences). That is why the script carries its own
    // "<userprefs>" block.
    const auto reset = [&c] {
        c.t.client.Ichat().Connected();
        c.t.client.Display().MainView().Clear();
    };
    reset();
    c.Feed(script);
    const QByteArrayList view = c.ViewLines();
    const QByteArrayList users = c.ListNames();
    ASSERT_THAT(view, ElementsAre("bob says, \"hello\"", "anna grins", "bob tells you, psst", "Welcome"));
    ASSERT_THAT(users, ElementsAre("anna", "carl"));
    // k starts at 1 and stops before size, so both halves are never empty.
    for (qsizetype k = 1; k < script.size(); ++k) {
        reset();
        c.Feed(script.first(k));
        c.Feed(script.sliced(k));
        ASSERT_EQ(c.ViewLines(), view) << "split at " << k;
        ASSERT_EQ(c.ListNames(), users) << "split at " << k;
    }
    reset();
    for (char ch : script)
        c.Feed(QByteArray(1, ch));
    EXPECT_EQ(c.ViewLines(), view);
}

// The line arrives as 70,000 'a' in one call and 10,000 'b' in the next. The shown line must not
// contain "bb", so it is cut before the b's. A separate note line follows, and the next line,
// "anna grins", is unharmed.
TEST(IchatRoad, OverlongLineIsShownCutWithANote)
{
    IchatClient c;
    c.Feed("bob says, \"\x1b[0;32m" + QByteArray(70'000, 'a'));
    c.Feed(QByteArray(10'000, 'b') + "\"\r\nanna \x1b[0;35mgrins\r\n");
    const QByteArrayList lines = c.ViewLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("bob says, \"aaaa"));
    EXPECT_FALSE(lines[0].contains('b' + QByteArray("b")));
    EXPECT_THAT(lines[1].toStdString(), testing::HasSubstr("was cut"));
    EXPECT_EQ(lines[2], "anna grins");
}

// A "Logged in" line fills the online list only while WhoRequestPending is set. Reading it clears
// the flag, and the "<b>" around bob is stripped from the name.
TEST(IchatRoad, ListAnswersWhenAskedFor)
{
    IchatClient c;
    VovuSession& s = c.t.client.Context().Session();

    // Users: only while asked for; otherwise it is a line like any other.
    c.Feed("<b>Logged in</b>: anna, bob and carl\r\n");
    EXPECT_TRUE(c.t.client.UserList().Online().Names().isEmpty());
    s.WhoRequestPending = true;
    c.Feed("<b>Logged in</b>: anna, <b>bob</b> and carl\r\n");
    EXPECT_THAT(c.t.client.UserList().Online().Names(), ElementsAre("anna", "bob", "carl"));
    EXPECT_FALSE(s.WhoRequestPending);

    // Rooms: rows follow the head line, across arrivals; shown at the end of each arrival.
    c.t.client.Ichat().RequestRoomList();
    // The row "Attic" is split across two arrivals. The hand-off after the first arrival therefore
    // has only Lobby, and the second has both rows.
    c.Feed("<b>List of all rooms</b>: \r\nLobby\t- 2 users\r\nAtt");
    c.Feed("ic\t- 0 users\r\n");
    c.Feed("bob says, \"\x1b[0;32mFake\t- 99 users\x1b[0;m\"\r\n"); // closes the list; not a row
    EXPECT_THAT(c.hand.calls, ElementsAre("rooms Lobby=2 users", "rooms Lobby=2 users|Attic=0 users"));
    c.Feed("Welcome back\r\n");
    EXPECT_EQ(c.t.client.Ichat().Rooms().size(), 2);
    EXPECT_THAT(
        c.ViewLines(), ElementsAre("Logged in: anna, bob and carl", "bob says, \"Fake\t- 99 users\"", "Welcome back"));

    // An answer without rows keeps the rows of the last one.
    c.hand.calls.clear();
    c.t.client.Ichat().RequestRoomList();
    // "nothing" is not a row, so the hand-off repeats the two rows of the previous answer.
    c.Feed("<b>List of all rooms</b>: \r\nnothing\r\n");
    EXPECT_THAT(c.hand.calls, ElementsAre("rooms Lobby=2 users|Attic=0 users"));

    // Buddies: the names on the marker's line, or on the next one.
    c.hand.calls.clear();
    // Names are split on ", " and " and ". The marker alone followed by "No users on your buddy
    // list." gives an empty list, shown as "buddies ".
    c.t.client.Ichat().RequestBuddyList();
    c.Feed("The following users are on your buddy list: anna, bob and carl\r\n");
    c.t.client.Ichat().RequestBuddyList();
    c.Feed("The following users are on your buddy list:\r\nNo users on your buddy list.\r\n");
    EXPECT_THAT(c.hand.calls, ElementsAre("buddies anna|bob|carl", "buddies "));
}

// The effects "italic bold" add "<b><i>" ahead of the colour's sequence. After Connected(), a
// colour line with no new "<userprefs>" head still applies, because the element names are kept.
TEST(IchatRoad, ElementListIsKeptFromTheFirstPreferences)
{
    IchatClient c;
    const IchatStyles& styles = c.t.client.Ichat().Styles();
    EXPECT_EQ(styles.Of("username"), "<b>\x1b[0;34m");
    c.Feed("<userprefs>\r\n<say-message color> blue\r\n<say-message effect> italic bold\r\n");
    EXPECT_EQ(styles.Of("say-message"), "<b><i>\x1b[0;34m");
    // A new connection forgets the colours, not the element list.
    c.t.client.Ichat().Connected();
    EXPECT_EQ(styles.Of("say-message"), "");
    c.Feed("<tell-message color> red\r\n");
    EXPECT_EQ(styles.Of("tell-message"), "\x1b[0;31m");
}

// 10,100 rows are sent but only 10,000 are kept. "Welcome back" must still be the last view line,
// so reading goes on after the bound.
TEST(IchatRoad, ARoomListIsHeldToABound)
{
    // The rows come from the server: past the bound they are left out, and the session goes on.
    IchatClient c;
    c.t.client.Ichat().RequestRoomList();
    QByteArray rooms = "<b>List of all rooms</b>: \r\n";
    for (int i = 0; i < 10100; ++i)
        rooms += "Room" + QByteArray::number(i) + "\t- 1 users\r\n";
    c.Feed(rooms + "Welcome back\r\n");
    EXPECT_EQ(c.t.client.Ichat().Rooms().size(), 10000);
    // value() returns an empty array on an empty list, so the check fails cleanly instead of
    // reading out of range.
    EXPECT_EQ(c.ViewLines().value(c.ViewLines().size() - 1), "Welcome back");
}

// The log goes under logs/iVovu/<room caption>/ with a file named by today's date. Flush() stands
// in for the idle event loop that would write it. Each line ends with "\r" before the split '\n'
// and carries a stamp ending in "] ".
TEST(IchatRoad, RoomTextIsLoggedUnderTheRoom)
{
    IchatClient c;
    c.t.client.Context().Settings().Write(Setting::LogChats, "1");
    c.Feed("bob says, \"\x1b[0;32mhello\x1b[0;m\"\r\nbob \x1b[0;35mwaves\r\nWelcome\r\n");
    c.t.client.Display().Logs().Flush(); // what the event loop does once it is free
    QFile log(c.t.client.Context().Paths().ProgramFile(QStringLiteral("logs/iVovu/Lobby/")) +
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArrayList lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("] bob says, \"hello\"\r"));
    EXPECT_TRUE(lines[1].endsWith("] bob waves\r"));
}

// A following tag sets FollowedUser. The ignoring tags add a name to the ignore list and remove it
// again.
TEST(IchatRoad, FollowAndIgnoreLines)
{
    IchatClient c;
    c.Feed("<iamfollowing> anna\r\n<iamignoring> bob\r\n");
    EXPECT_EQ(c.t.client.Context().Session().FollowedUser, "anna");
    EXPECT_TRUE(c.t.client.UserList().Ignore().IsIgnored("bob"));
    c.Feed("<stoppedignoring> bob\r\n");
    EXPECT_FALSE(c.t.client.UserList().Ignore().IsIgnored("bob"));
}

// Under the iVovu kind, tags are converted only when forced. Under Vcht they are converted without
// forcing. Text fed while the kind is Vcht shows nothing in the view.
TEST(IchatRoad, TagReaderIsForcedOnlyWhenAsked)
{
    IchatClient c;
    IchatSession& ichat = c.t.client.Ichat();
    EXPECT_EQ(ichat.ReadIchatTags("<b>x</b>", false), "<b>x</b>");
    EXPECT_EQ(ichat.ReadIchatTags("<b>x</b>", true), "\x1b[1mx\x1b[x1m");
    c.t.client.Context().Session().Kind = ProtocolKind::Vcht;
    EXPECT_EQ(ichat.ReadIchatTags("<b>x</b>", false), "\x1b[1mx\x1b[x1m");
    // Text reaching the session of another kind is not read.
    c.Feed("bob says, \"\x1b[0;32mhello\x1b[0;m\"\r\n");
    EXPECT_TRUE(c.ViewLines().isEmpty());
}

// The fake server scripts the start-up, and the client connects over loopback. The wait ends once
// the scripted room's two users are listed. Lines() holds the client's lines in the order sent:
// the logon block, the avatar setting, the server name request, the preferences request and the
// move to the room.
TEST(IchatRoad, StartUpExchangeOnLoopback)
{
    FakeIchatServer server;
    server.ScriptStartUp("ROOMS 5.2", "Vesper Rooms", "Lobby", {"anna", "bob"});
    TestClient t;
    VovuSession& s = t.client.Context().Session();
    s.Kind = ProtocolKind::Ivovu;
    s.LoginId = s.Alias = "me";
    s.Password = "pw";
    s.RoomCaption = "Lobby";
    QByteArrayList entered;
    QObject::connect(&t.client.Display(), &DisplayPipeline::RoomCaptionChanged, &t.client,
        [&entered](const QByteArray& room) { entered.append(room); });
    t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(WaitUntil([&] { return t.client.UserList().Count() == 2; }));

    EXPECT_THAT(server.Lines(),
        ElementsAre("\x01<begin>", "<username> me", "<password> pw", "<clientversion> 2.2.2 ms", "<end>", "\x01<begin>",
            "<displayavatars> off", "<end>", "servername ", "\x01<begin>", "<userprefs> ", "<end>",
            "goto /world/rooms/Lobby"));
    IchatSession& ichat = t.client.Ichat();
    EXPECT_EQ(ichat.ServerVersion(), "ROOMS 5.2");
    EXPECT_EQ(ichat.ServerName(), "Vesper Rooms");
    EXPECT_EQ(ichat.Styles().Of("say-message"), "\x1b[0;32m");
    EXPECT_FALSE(s.WhoRequestPending);
    EXPECT_EQ(s.RoomName, "Lobby");
    // The caption signal fires exactly once, with the room name.
    EXPECT_THAT(entered, ElementsAre("Lobby")); // what "--say" waits for

    server.SendLine("bob says, \"\x1b[0;32mhi me\x1b[0;m\"");
    ChatView& view = t.client.Display().MainView();
    ASSERT_TRUE(WaitUntil([&] { return view.TextRange(0, view.Length()).contains("bob says, \"hi me\""); }));

    // The online users window's request and its answer.
    server.ReplyWhen("users \r\n", "<b>Logged in</b>: anna, bob and me\r\n");
    t.client.UserList().Online().Request();
    ASSERT_TRUE(WaitUntil([&] { return t.client.UserList().Online().Names().size() == 3; }));
}

} // namespace

// A line in UTF-8: the chat view holds exactly the text and the log holds it in UTF-8; an 8-bit
// line still reads through Windows-1252.
TEST(IchatRoad, Utf8LinesShowAndLogAsSent)
{
    // Both lines come in one arrival. The first is UTF-8 and the second has 8-bit bytes, so the
    // reading is decided line by line. The log holds both lines as UTF-8.
    IchatClient c;
    c.t.client.Context().Settings().Write(Setting::LogChats, "1");
    c.Feed(
        "bob says, \"\x1b[0;32m" + kMixedScripts + "\x1b[0;m\"\r\nanna says, \"\x1b[0;32mcaf\xe9 \x80\x1b[0;m\"\r\n");
    EXPECT_EQ(ShownLines(c.t.client.Display().MainView()),
        (QStringList{QStringLiteral("bob says, \"") + kMixedScriptsShown + u'"',
            QStringLiteral(u"anna says, \"caf\u00e9 \u20ac\"")}));
    EXPECT_EQ(LoggedLines(c.t, QStringLiteral("iVovu/Lobby")),
        (QByteArrayList{"bob says, \"" + kMixedScriptsShown.toUtf8() + '"',
            QStringLiteral(u"anna says, \"caf\u00e9 \u20ac\"").toUtf8()}));
}
