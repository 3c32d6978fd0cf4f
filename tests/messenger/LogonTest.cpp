// Logon against a loopback fake messenger server, in both modes, with golden bytes for every
// packet the client sends; then room talk both ways, the user list, log-off and reconnects.
#include "MessengerTestKit.h"

#include "client/Startup.h"
#include "composer/Composer.h"
#include "session/Logon.h"
#include "session/RetryBackoff.h"
#include "session/SendData.h"
#include "support/FakeHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Written after every key and every value in the golden bodies below, including the last one, so
// each body ends with this pair.
#define S "\xC0\x80"
const QByteArray kMessengerVersion("\x0A\x00\x00\x00", 4);
const QByteArray kDhtmlVersion("\x00\x00\x00\x07", 4);
const QByteArray kZeroId(4, '\0');
// The session id the fake server hands out in its first answer; every client packet after that
// must carry it, while packets sent before it carry kZeroId.
const QByteArray kServerId("\x5E\x11\x22\x33", 4);

// A packet as the client must write it, spelled out: magic, version, length, service, the
// fixed status bytes, session id, body.
QByteArray Golden(const QByteArray& version, quint8 service, const QByteArray& sid, const QByteArray& body)
{
    // The header is 20 bytes: 4 magic, 4 version, 2 length, a zero byte and the one-byte service
    // (two bytes together), 4 fixed bytes, then the 4-byte session id. The length is big-endian
    // and counts only the body, so a 300-byte body gives 0x01 0x2C, and services above 255 cannot
    // be written here.
    QByteArray p = "YMSG" + version;
    p += char(body.size() >> 8);
    p += char(body.size() & 0xFF);
    p += '\0';
    p += char(service);
    p += QByteArray("\x5A\x55\xAA\x55", 4);
    return p + sid + body;
}

// What the client sent on the latest connection, cut into whole packets.
QByteArrayList RawPackets(const fake::FakeYmsgServer& server)
{
    // Received() holds only the latest connection, so packet indexes start again at zero after a
    // reconnect.
    const QByteArray bytes = server.Received();
    QByteArrayList out;
    qsizetype at = 0;
    // Walks header by header: bytes 8 and 9 give the body length, so a packet takes 20 + length
    // bytes, and fewer than 20 bytes left means no further header.
    while (bytes.size() - at >= 20) {
        const qsizetype length = quint8(bytes[at + 8]) * 256 + quint8(bytes[at + 9]);
        out.append(bytes.mid(at, 20 + length));
        at += 20 + length;
    }
    return out;
}

std::string Hex(const QByteArray& b)
{
    return b.toHex(' ').toStdString();
}

struct LogonFixture : MessengerFixture {
    // The next packet the client sends, as raw bytes.
    QByteArray Next()
    {
        // Re-cuts the whole received buffer on each poll and returns the packet at index seen; on
        // a timeout it returns an empty array and seen does not move, so the next call waits for
        // the same packet.
        const qsizetype want = seen + 1;
        if (!fake::WaitUntil([&] { return RawPackets(server).size() >= want; }))
            return {};
        return RawPackets(server)[seen++];
    }
    qsizetype seen = 0;
};

TEST(MessengerLogon, MessengerModeToTheRoomAndTalkBothWays)
{
    LogonFixture f;
    FakeHttpServer web; // the web log-out goes here
    f.t.WriteProgramFile(QStringLiteral("vverinfo.ini"),
        "[WebHosts]\r\nLoginHost=http://127.0.0.1:" + QByteArray::number(web.Port()) +
            "\r\nChatPage=http://127.0.0.1/chat\r\n");
    VovuSession& s = f.Session();
    // The id is typed with a capital, but each packet below carries it in lower case.
    s.LoginId = "Alice";
    s.Alias = "Alice";
    s.Password = "secret";
    s.RoomCaption = "Lobby";
    // The first packet is the logon request, sent with the zero session id because the server has
    // not answered yet.
    f.t.client.Context().Connection().ConnectVovu("127.0.0.1", f.server.Port());

    EXPECT_EQ(Hex(f.Next()), Hex(Golden(kMessengerVersion, 87, kZeroId, "1" S "alice" S)));
    // The answer carries key 94 and assigns kServerId; the client's reply, service 84, is built
    // from it and carries the new id.
    f.server.SendPacket(87, {{"1", "alice"}, {"94", "Hb5tR2wQ9eY4uI1A"}}, kServerId);
    EXPECT_EQ(Hex(f.Next()),
        Hex(Golden(kMessengerVersion, 84, kServerId,
            "0" S "alice" S "6" S "nbN.za4v_AEto8AharcmSg--" S "96" S "Y1ZMgYgSuy_j9F8Ahhkixg--" S "2" S "1" S "1" S
            "alice" S "135" S "5, 5, 0, 1214" S "148" S "360" S)));
    // A buddy list with key 88 present is taken as complete, which moves the client on to its chat
    // entry (service 150).
    f.server.SendPacket(85, {{"87", "Friends:bob\n"}, {"88", ""}}, kServerId);
    EXPECT_EQ(
        Hex(f.Next()), Hex(Golden(kMessengerVersion, 150, kServerId, "109" S "alice" S "1" S "alice" S "6" S "whlfb")));
    f.server.SendPacket(150, {}, kServerId);
    EXPECT_EQ(Hex(f.Next()),
        Hex(Golden(kMessengerVersion, 152, kServerId, "1" S "alice" S "62" S "2" S "104" S "Lobby" S "129" S "0" S)));
    // The join answer names the room in key 104 and lists the users under key 109; the client's
    // room name comes from this answer, not from the caption it asked for.
    f.server.SendPacket(152,
        {{"104", "Lobby:1"}, {"128", "1"}, {"129", "0"}, {"108", "2"}, {"109", "alice"}, {"109", "bob"},
            {"141", "Bobby"}},
        kServerId);
    ASSERT_TRUE(fake::WaitUntil([&] { return s.RoomName == "Lobby:1"; }));
    EXPECT_THAT(f.ListNames(), ElementsAre("alice", "bob"));

    // Talk and emote both ways; one's own lines show as they go.
    f.ClearView();
    // Talk and emote go out as the same service 168 and differ only in key 124: 1 for talk, 2 for
    // emote.
    SendData(f.t.client.Context(), "hello bob", Command::Talk);
    EXPECT_EQ(Hex(f.Next()),
        Hex(Golden(kMessengerVersion, 168, kServerId,
            "1" S "alice" S "104" S "Lobby:1" S "117" S "hello bob" S "124" S "1" S)));
    // A typed line goes the same way, in the user's format.
    f.t.client.Compose().SendVovuMessage("typed line");
    // Only the text is checked here, since the user's format decides the rest of the body.
    EXPECT_THAT(f.Next().toStdString(), HasSubstr("typed line"));
    // Skips every packet received so far, so the next Next() returns the emote's packet and not
    // anything left over from the typed line.
    f.seen = RawPackets(f.server).size();
    SendData(f.t.client.Context(), "smiles", Command::Emote);
    EXPECT_EQ(Hex(f.Next()),
        Hex(Golden(
            kMessengerVersion, 168, kServerId, "1" S "alice" S "104" S "Lobby:1" S "117" S "smiles" S "124" S "2" S)));
    // The buddy command: an add with its message (the server picks the group), and a removal.
    f.t.client.Compose().SendVovuMessage("/buddy add bob be my buddy");
    // The add leaves key 65 empty, so the server chooses the group.
    EXPECT_EQ(Hex(f.Next()),
        Hex(Golden(
            kMessengerVersion, 131, kServerId, "1" S "alice" S "7" S "bob" S "14" S "be my buddy" S "65" S "" S)));
    f.t.client.Compose().SendVovuMessage("/buddy remove bob");
    EXPECT_EQ(Hex(f.Next()), Hex(Golden(kMessengerVersion, 132, kServerId, "1" S "alice" S "7" S "bob" S "65" S "" S)));
    // Bob's talk (124 = 1) and emote (124 = 2) are shown as "says," and as a plain action line, as
    // checked below.
    f.server.SendPacket(168, {{"104", "Lobby:1"}, {"109", "bob"}, {"117", "hi alice"}, {"124", "1"}}, kServerId);
    f.server.SendPacket(168, {{"104", "Lobby:1"}, {"109", "bob"}, {"117", "grins"}, {"124", "2"}}, kServerId);
    // The server's echo of one's own line is not shown twice.
    f.server.SendPacket(168, {{"104", "Lobby:1"}, {"109", "alice"}, {"117", "smiles"}, {"124", "2"}}, kServerId);
    // The line from bob is the last to arrive, so waiting for it means the echo from alice before
    // it has already been handled.
    ASSERT_TRUE(fake::WaitUntil([&] { return f.ViewLines().contains("bob grins"); }));
    EXPECT_THAT(f.ViewLines(), Contains(HasSubstr("hello bob")));
    EXPECT_THAT(f.ViewLines(), Contains("alice smiles"));
    EXPECT_THAT(f.ViewLines(), Contains("bob says, hi alice"));
    EXPECT_THAT(f.ViewLines(), Contains("bob grins"));

    // Keep-alive ping and leaving users.
    SendData(f.t.client.Context(), {}, Command::Ping);
    // The keep-alive carries only the alias under key 109.
    EXPECT_EQ(Hex(f.Next()), Hex(Golden(kMessengerVersion, 161, kServerId, "109" S "alice" S)));
    // Service 155 removes bob from the room list, leaving only alice.
    f.server.SendPacket(155, {{"104", "Lobby:1"}, {"109", "bob"}}, kServerId);
    ASSERT_TRUE(fake::WaitUntil([&] { return f.ListNames().size() == 1; }));

    // Log-off: chat log-off, log-off, then closed; the server's close ends the wait.
    f.server.ReplyWhen(Golden(kMessengerVersion, 31, kServerId, "0" S "alice" S "1" S "alice"),
        fake::FakeYmsgServer::Build(160, {{"1", "alice"}}, kServerId));
    f.t.client.Messenger().LogOff();
    EXPECT_EQ(Hex(f.Next()), Hex(Golden(kMessengerVersion, 160, kServerId, "1" S "alice" S)));
    EXPECT_EQ(Hex(f.Next()), Hex(Golden(kMessengerVersion, 31, kServerId, "0" S "alice" S "1" S "alice")));
    // The client drops the socket after the log-off packets; the connection must then be down and
    // the chat log-out line shown.
    EXPECT_TRUE(f.server.WaitForClientClosed());
    EXPECT_FALSE(f.t.client.Context().Connection().IsConnected());
    EXPECT_THAT(f.t.lines, Contains(HasSubstr("You have logged out of chat")));
    ASSERT_TRUE(fake::WaitUntil([&] { return !web.Requests().isEmpty(); }));
    // The web log-out goes to the LoginHost set in vverinfo.ini, and its .done value is the
    // ChatPage address, URL-encoded.
    EXPECT_EQ(web.Requests()[0].target, "/config/login?logout=1&.src=chat&.done=http%3A%2F%2F127.0.0.1%2Fchat");
}

TEST(MessengerLogon, DhtmlModeFromTheWebLogin)
{
    LogonFixture f;
    FakeHttpServer web;
    // The login page sets the Y and T cookies that go into the first packet below; the buddy-list
    // page supplies the identity list.
    web.Handle([&](const FakeHttpRequest& r) {
        FakeHttpResponse answer;
        if (r.target.startsWith("/config/login"))
            answer = {200, "OK", {{"Set-Cookie", "Y=v1; path=/"}, {"Set-Cookie", "T=t1; path=/"}}, "Welcome Alice"};
        else if (r.target.startsWith("/config/get_buddylist"))
            answer.body =
                "BEGIN BUDDYLIST\nFriends:bob\nEND BUDDYLIST\nBEGIN IDENTITIES\nAlice,other\nEND IDENTITIES\n";
        return answer;
    });
    const QByteArray host = "http://127.0.0.1:" + QByteArray::number(web.Port());
    f.t.WriteProgramFile(QStringLiteral("vverinfo.ini"),
        "[WebHosts]\r\nLoginHost=" + host + "\r\nBuddyListHost=" + host + "\r\nCookieDomain=127.0.0.1\r\n");
    // The DHTML logon goes through the logon form rather than ConnectVovu; Follow ties the
    // messenger to this logon.
    Logon logon(f.t.client.Context());
    f.t.client.Messenger().Follow(logon);
    LogonForm form;
    form.tab = LogonForm::Yahoo;
    form.protocol = LogonForm::Dhtml;
    form.aliasText = "Alice";
    form.yahooServer = "127.0.0.1";
    form.startRoom = "Lobby";
    form.yahooPort = f.server.Port();
    form.yahooPassword = "secret";
    logon.LogOn(form);

    // The buddy-list page gives the identities; then the connection opens with the cookie.
    EXPECT_EQ(Hex(f.Next()),
        Hex(Golden(kDhtmlVersion, 30, kZeroId,
            "0" S "alice" S "1" S "alice" S "6" S "Y=v1; T=t1" S "2" S "Alice" S "2" S "other")));
    f.server.SendPacket(30, {{"7", "bob"}}, kServerId);
    EXPECT_EQ(
        Hex(f.Next()), Hex(Golden(kDhtmlVersion, 150, kServerId, "109" S "alice" S "1" S "alice" S "6" S "whlfb")));
    // The "DHTML" chat entry leads with the buddy text instead of a key.
    const QByteArray buddyText = "2,carol(1),dave" S;
    QByteArray entry = fake::FakeYmsgServer::Build(150, {}, kServerId);
    // Build made an empty body, so only the low length byte is set, to 17 for this text; this
    // works only while the text stays under 256 bytes.
    entry[9] = char(buddyText.size());
    f.server.Send(entry + buddyText);
    EXPECT_EQ(Hex(f.Next()),
        Hex(Golden(kDhtmlVersion, 152, kServerId, "1" S "alice" S "62" S "2" S "104" S "Lobby" S "129" S "0" S)));
    // bob comes from the service 30 answer and carol from the chat-entry text; both must be
    // announced.
    EXPECT_THAT(f.ViewLines(), Contains("Your buddy bob is online"));
    EXPECT_THAT(f.ViewLines(), Contains("Your buddy carol is online"));
    // A private message goes as service 32 in this mode.
    SendData(f.t.client.Context(), "psst", Command::PrivateMessage, QByteArray("bob"));
    EXPECT_EQ(Hex(f.Next()),
        Hex(Golden(kDhtmlVersion, 32, kServerId, "0" S "alice" S "1" S "alice" S "5" S "bob" S "14" S "psst")));
}

TEST(MessengerLogon, WrongPasswordEndsWithTheTextAndTheLogonDialog)
{
    LogonFixture f;
    // Whatever the server says, the test sets which reply the fake gives; the client must stop
    // after it.
    f.Session().Password = "wrong";
    f.t.client.Context().Connection().ConnectVovu("127.0.0.1", f.server.Port());
    f.Next();
    f.server.SendPacket(87, {{"1", "me"}, {"94", "Hb5tR2wQ9eY4uI1A"}}, kServerId);
    f.Next();
    // A service 84 reply with key 66 set ends the logon: the client closes, shows the refusal text
    // and asks only for the logon dialog.
    f.server.SendPacket(84, {{"66", "13"}}, kServerId);
    ASSERT_TRUE(f.server.WaitForClientClosed());
    EXPECT_THAT(f.t.lines, Contains(HasSubstr("refused the logon: the password is wrong")));
    EXPECT_THAT(f.hand.calls, ElementsAre("Logon"));
    // A refused logon must not arm any reconnect, neither in the messenger nor in the connection.
    EXPECT_FALSE(f.t.client.Messenger().Reconnect().Pending());
    EXPECT_FALSE(f.t.client.Context().Connection().PendingReconnectSeconds());

    // A server that only closes the connection: the same end, no retry.
    LogonFixture g;
    g.t.client.Context().Connection().ConnectVovu("127.0.0.1", g.server.Port());
    g.Next();
    // The server closes after the first packet, before any answer; this ends like the refusal,
    // with the dialog and no retry.
    g.server.CloseClient();
    ASSERT_TRUE(fake::WaitUntil([&] { return !g.hand.calls.isEmpty(); }));
    EXPECT_THAT(g.hand.calls, ElementsAre("Logon"));
    EXPECT_THAT(g.t.lines, Contains(HasSubstr("closed the connection before the logon completed")));
    EXPECT_FALSE(g.t.client.Messenger().Reconnect().Pending());
}

TEST(MessengerLogon, DroppedSessionReconnectsWithBackoff)
{
    LogonFixture f;
    // A short first delay keeps the wait for the second connection brief.
    f.t.client.Messenger().Reconnect().SetFirstDelay(10);
    f.t.client.Context().Connection().ConnectVovu("127.0.0.1", f.server.Port());
    f.Next();
    f.server.SendPacket(85, {{"87", "F:x\n"}, {"88", ""}}, kServerId);
    f.Next(); // 150
    // The session was past the buddy list when it dropped, so this loss counts as a dropped
    // session and a retry is scheduled.
    f.server.CloseClient();
    ASSERT_TRUE(f.server.WaitForConnections(2));
    EXPECT_THAT(f.t.lines, Contains(HasSubstr("Connection lost; reconnecting in")));
    // The new connection logs on again from the start.
    f.seen = 0;
    EXPECT_EQ(Hex(f.Next()), Hex(Golden(kMessengerVersion, 87, kZeroId, "1" S "me" S)));
}

} // namespace

namespace {

// Every shutdown step that touches the window does nothing; only the exit timer is counted, so the
// test can check it starts exactly once.
struct NoShutdownView : ShutdownView {
    void SavePanelLayout() override { }
    void ClearAliasList() override { }
    void LeaveFullScreen() override { }
    void HideChatWindow() override { }
    void SaveFormatChoices(QSettings&) override { }
    void ClearLists() override { }
    void StartExitTimer() override { ++timers; }
    int timers = 0;
};

// Shut-down logs off whatever the kind: the messenger's log-off packets (the server does not
// answer them here), the close, the web log-out of the Yahoo! kinds, then the exit timer.
TEST(MessengerLogoff, ShutdownLogsOffEveryKind)
{
    // For each protocol kind: whether log-off packets must follow the connection's own bytes, and
    // whether the web log-out must be requested.
    struct Case {
        ProtocolKind kind;
        bool logoffPackets;
        bool webLogout;
    } const cases[] = {
        {ProtocolKind::Ymsg, true, true},
        {ProtocolKind::Vcht, false, false},
    };
    for (const Case& c : cases) {
        LogonFixture f;
        FakeHttpServer web;
        f.t.WriteProgramFile(QStringLiteral("vverinfo.ini"),
            "[WebHosts]\r\nLoginHost=http://127.0.0.1:" + QByteArray::number(web.Port()) + "\r\n");
        f.Session().Kind = c.kind;
        f.t.client.Context().Connection().ConnectVovu("127.0.0.1", f.server.Port());
        // Waits until the socket is up and has sent something, then notes the byte count, so that
        // after holds only what the shutdown writes.
        ASSERT_TRUE(f.server.WaitForBytes(1));
        ASSERT_TRUE(fake::WaitUntil([&] { return f.t.client.Context().Connection().IsConnected(); }));
        const qsizetype before = f.server.Received().size();
        NoShutdownView view;
        Startup::Shutdown(f.t.client, view);
        EXPECT_TRUE(f.server.WaitForClientClosed());
        EXPECT_EQ(view.timers, 1);
        const QByteArray after = f.server.Received().mid(before);
        if (c.logoffPackets) {
            // The fake never answers, so no session id was assigned and both log-off packets carry
            // the zero id.
            EXPECT_EQ(Hex(after),
                Hex(Golden(kMessengerVersion, 160, kZeroId, "1" S "me" S) +
                    Golden(kMessengerVersion, 31, kZeroId, "0" S "me" S "1" S "me")));
        } else {
            EXPECT_TRUE(after.isEmpty());
        }
        if (c.webLogout) {
            ASSERT_TRUE(fake::WaitUntil([&] { return !web.Requests().isEmpty(); }));
            EXPECT_TRUE(web.Requests()[0].target.startsWith("/config/login?logout=1&.src=chat&.done="));
        } else {
            EXPECT_TRUE(web.Requests().isEmpty());
        }
    }
}

} // namespace
