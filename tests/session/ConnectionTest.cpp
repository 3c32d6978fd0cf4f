// The connection manager on loopback: login bytes per kind, receiving, close, errors and
// reconnects, SOCKS 5, the pause, the moderated-event connection and the orderly log-off.
#include "session/Connection.h"
#include "display/DisplayPipeline.h"
#include "roomchat/RoomChatHandoffs.h"
#include "storage/IniFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

namespace {

using fake::FakeIchatServer;
using fake::FakeSocks5Server;
using fake::FakeVovuServer;
using fake::FakeYmsgServer;
using fake::WaitUntil;

const QByteArray S("\xC0\x80");

// Logs the session on as bob with password "pw" and cookie "Y=v1". The login bodies expected below
// are built from these values.
struct Chat {
    explicit Chat(const char* kind = "YCHT")
    {
        VovuSession& s = t.client.Context().Session();
        LogOnSession(s, KindFromTag(kind), "bob", "Bob");
        s.Password = "pw";
        s.VovuCookie = "Y=v1";
        // The client's own lines take the colour of "ColorSpch" (red + 256 x green + 65536 x blue).
        EXPECT_TRUE(WriteIniValue("VVovu", "ColorSpch", QByteArray::number(0x12 + 0x34 * 256 + 0x56 * 65536),
            t.client.Context().Paths().ConfigFile(QStringLiteral("vchat.ini"))));
        // Reloads the display settings so the colour is in effect before any line is shown.
        t.client.Display().LoadSettings();
        // With AutoReconnect off, only a YCHT error or a test that switches it on leads to a
        // reconnect.
        t.client.Context().Settings().Write(Setting::AutoReconnect, "0");
        // The connection is under test, not what the dispatcher makes of the packets.
        QObject::disconnect(&t.client.Context(), &SessionContext::VovuPacketReceived, &t.client, nullptr);
        QObject::connect(&t.client.Context(), &SessionContext::VovuPacketReceived,
            [this](const VovuPacket& p) { packets.append(p); });
    }
    VovuConnection& Conn() { return t.client.Context().Connection(); }
    bool HasLine(const QByteArray& part) const
    {
        return std::any_of(t.lines.cbegin(), t.lines.cend(), [&](const QByteArray& l) { return l.contains(part); });
    }
    bool WaitForLine(const QByteArray& part)
    {
        return WaitUntil([&] { return HasLine(part); });
    }
    // With AccessType set to 3, the connection goes through the SOCKS proxy at
    // ProxyServer:ProxyPort, as the proxy tests show.
    void UseProxy(const FakeSocks5Server& proxy)
    {
        t.client.Context().Settings().Write(Setting::AccessType, "3");
        t.client.Context().Settings().Write(Setting::ProxyServer, "127.0.0.1");
        t.client.Context().Settings().Write(Setting::ProxyPort, QByteArray::number(proxy.Port()));
    }

    TestClient t;
    QList<VovuPacket> packets;
};

// A port on which nothing listens.
quint16 ClosedPort()
{
    // The fake server is destroyed on return, so the port it held no longer listens.
    FakeVovuServer gone;
    return gone.Port();
}

// Each kind runs in its own block so its client and server are destroyed before the next one
// starts.
TEST(Connection, LoginBytesPerKind)
{
    {
        Chat c("YCHT");
        QSignalSpy up(&c.t.client.Context(), &SessionContext::ChatConnected);
        FakeVovuServer server;
        c.Conn().ConnectVovu("127.0.0.1", server.Port());
        ASSERT_TRUE(server.WaitForPackets(1));
        const auto p = server.Packets()[0];
        EXPECT_EQ(p.tag, "YCHT");
        EXPECT_EQ(p.version.toHex(), "00000166");
        EXPECT_EQ(p.type, 0x01);
        EXPECT_EQ(p.body, "bob\x01Y=v1");
        EXPECT_EQ(up.count(), 1);
        EXPECT_TRUE(c.HasLine("<b><font color=#123456>Connected!. Sending authentication information, Please Wait."));
        // PacketSeen stays false until the server sends something, while ConnectTime is set as
        // soon as the socket connects.
        EXPECT_FALSE(c.t.client.Context().Session().PacketSeen);
        EXPECT_TRUE(c.t.client.Context().Session().ConnectTime.isValid());
    }
    {
        Chat c("VCHT");
        FakeVovuServer server("VCHT");
        c.Conn().ConnectVovu("127.0.0.1", server.Port());
        ASSERT_TRUE(server.WaitForPackets(1));
        // Both sides go through toHex(' '), so a mismatch shows as a byte-by-byte listing.
        EXPECT_EQ(server.Received().toHex(' '),
            QByteArray::fromHex("56434854 00000064 00000001 0000 0006 626f6201 7077").toHex(' '));
    }
    {
        Chat c("YMSG");
        FakeYmsgServer server;
        c.Conn().ConnectVovu("127.0.0.1", server.Port());
        ASSERT_TRUE(server.WaitForPackets(1));
        EXPECT_EQ(server.Received().toHex(' '),
            QByteArray::fromHex("594d5347 0a000000 0008 0057 5a55aa55 00000000 31 c080 626f62 c080").toHex(' '));
    }
    {
        Chat c("iVovu");
        FakeIchatServer server;
        c.Conn().ConnectVovu("127.0.0.1", server.Port());
        // The login may arrive in pieces, so the test waits for the closing "<end>" line before
        // comparing.
        ASSERT_TRUE(server.WaitForBytes(10));
        ASSERT_TRUE(WaitUntil([&] { return server.Received().endsWith("<end>\r\n"); }));
        EXPECT_EQ(server.Received(),
            "\x01<begin>\r\n<username> bob\r\n<password> pw\r\n<clientversion> 2.2.2 ms\r\n<end>\r\n");
    }
}

TEST(Connection, HeaderVersionsComeFromTheDataFiles)
{
    {
        Chat c("YCHT");
        // With Version=0 in vset.ini, the YCHT header version reads 00000160 instead of the
        // 00000166 seen without the file.
        c.t.WriteProgramFile(QStringLiteral("vset.ini"), "[YCHT]\r\nVersion=0\r\n");
        FakeVovuServer server;
        c.Conn().ConnectVovu("127.0.0.1", server.Port());
        ASSERT_TRUE(server.WaitForPackets(1));
        EXPECT_EQ(server.Packets()[0].version.toHex(), "00000160");
    }
    {
        Chat c("YMSG");
        // With MessengerMode off, the YMSG logon takes its version from the [YMSGD] section of
        // vverinfo.ini and is sent as service 30.
        c.t.client.Context().Session().MessengerMode = false;
        c.t.WriteProgramFile(QStringLiteral("vverinfo.ini"), "[YMSGD]\r\nVersion=9\r\n");
        FakeYmsgServer server;
        c.Conn().ConnectVovu("127.0.0.1", server.Port());
        ASSERT_TRUE(server.WaitForPackets(1));
        EXPECT_EQ(server.Packets()[0].version.toHex(), "00000009");
        EXPECT_EQ(server.Packets()[0].service, 30); // the web-style logon
    }
}

TEST(Connection, ReadsSendUtf8FromVset)
{
    Chat c;
    // SendUtf8 is set true before connecting, and UTF=0 in vset.ini turns it off, so the file is
    // read at connect time.
    c.t.WriteProgramFile(QStringLiteral("vset.ini"), "[VCHT]\r\nUTF=0\r\n");
    c.t.client.Context().Session().SendUtf8 = true;
    FakeVovuServer server;
    c.Conn().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    EXPECT_FALSE(c.t.client.Context().Session().SendUtf8);
}

TEST(Connection, DeliversPacketsAndTheLeadingZeroRuleKeepsSplitHeaders)
{
    Chat c;
    FakeVovuServer server;
    c.Conn().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    const QByteArray talk = server.Build(0x41, {"Lobby:3", "bob", "hello there"});

    // A single zero byte before a packet is skipped, and the packet after it is delivered.
    server.Send(QByteArray(1, '\0') + talk); // a 0x00 before a packet
    ASSERT_TRUE(WaitUntil([&] { return c.packets.size() == 1; }));
    EXPECT_EQ(c.packets[0].fields[2], "hello there");

    // Three lone zeros are dropped. The fragment size of exactly 4 afterwards shows that none of
    // them were kept.
    server.Send(QByteArray(3, '\0')); // a few zeros alone are dropped
    server.Send(talk.left(4));        // "YCHT" | 0x00 ... : the zero belongs to the packet
    ASSERT_TRUE(WaitUntil([&] { return c.t.client.Context().Session().PendingFragment.size() == 4; }));
    // Both packets start with the same four bytes, so the held fragment plus the rest of this one
    // form a whole packet.
    server.Send(server.Build(0x41, {"Lobby:3", "bob", "second"}).mid(4));
    ASSERT_TRUE(WaitUntil([&] { return c.packets.size() == 2; }));
    EXPECT_EQ(c.packets[1].fields[2], "second");
    // Neither the zeros nor the split header were counted as a socket error.
    EXPECT_EQ(c.t.client.Context().Session().SocketErrorCount, 0);
}

TEST(Connection, PeerCloseShowsTheLine)
{
    Chat c;
    QSignalSpy down(&c.t.client.Context(), &SessionContext::ChatDisconnected);
    FakeVovuServer server;
    c.Conn().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    // The peer closes the connection. The line appears in the session colour, and
    // ChatDisconnected's first argument is true for a close by the peer. No reconnect is pending
    // because AutoReconnect is off.
    server.CloseClient();
    ASSERT_TRUE(c.WaitForLine("You have disconnected."));
    EXPECT_TRUE(c.HasLine("<font color=#123456>You have disconnected."));
    ASSERT_EQ(down.count(), 1);
    EXPECT_TRUE(down[0][0].toBool()); // by the peer
    EXPECT_FALSE(c.Conn().IsConnected());
    EXPECT_FALSE(c.Conn().PendingReconnectSeconds());
}

// Every automatic reconnect of a "YCHT" chat connection goes to port 8001; the proxy shows the
// port asked for and sends it to a fake server.
TEST(Connection, YchtErrorReconnectsOnceToPort8001)
{
    Chat c;
    FakeSocks5Server proxy;
    c.UseProxy(proxy);
    FakeVovuServer server;
    // Port 8001 is sent to a closed port, so the reconnect fails as well.
    proxy.Redirect(8001, ClosedPort()); // the reconnect fails too

    // The connect to a closed port is error 1. The reconnect to 8001 through the proxy is error 2,
    // and after it no further attempt is made.
    c.Conn().ConnectVovu("127.0.0.1", ClosedPort());
    const auto asked8001 = [&] {
        const auto r = proxy.Requests();
        return std::any_of(r.cbegin(), r.cend(), [](const auto& q) { return q.port == 8001; });
    };
    ASSERT_TRUE(WaitUntil(asked8001));
    ASSERT_TRUE(WaitUntil([&] { return c.t.client.Context().Session().SocketErrorCount == 2; }));
    // After the second error in a row no attempt is made.
    EXPECT_FALSE(c.Conn().PendingReconnectSeconds());
    EXPECT_EQ(std::count_if(c.t.lines.cbegin(), c.t.lines.cend(),
                  [](const QByteArray& l) { return l.contains("Connection error #"); }),
        2);

    // Data resets the count: the next error reconnects again.
    proxy.Redirect(8001, server.Port());
    c.Conn().ConnectVovu("127.0.0.1", ClosedPort());
    ASSERT_TRUE(server.WaitForPackets(1)); // the login, through the reconnect to 8001
    EXPECT_EQ(server.Packets()[0].body, "bob\x01Y=v1");
    // Any packet received resets SocketErrorCount to 0.
    server.SendPacket(0x01, {"", "words"});
    ASSERT_TRUE(WaitUntil([&] { return c.packets.size() == 1; }));
    EXPECT_EQ(c.t.client.Context().Session().SocketErrorCount, 0);
}

TEST(Connection, OtherKindsDoNotReconnectWithAutoReconnectOff)
{
    // A VCHT error with AutoReconnect off shows the error line and schedules nothing.
    Chat c("VCHT");
    c.Conn().ConnectVovu("127.0.0.1", ClosedPort());
    ASSERT_TRUE(c.WaitForLine("Connection error #"));
    EXPECT_FALSE(c.Conn().PendingReconnectSeconds());
}

TEST(Connection, AutoReconnectBacksOffUntilDataOrLogOff)
{
    Chat c("VCHT");
    c.t.client.Context().Settings().Write(Setting::AutoReconnect, "1");
    FakeVovuServer server("VCHT");
    // The server stops listening but keeps its port, so connects fail until Resume.
    server.StopListening();
    c.Conn().ConnectVovu("127.0.0.1", server.Port());

    QList<int> delays;
    for (int attempt = 1; attempt <= 7; ++attempt) {
        ASSERT_TRUE(WaitUntil([&] { return c.Conn().PendingReconnectSeconds().has_value(); })) << attempt;
        delays.append(*c.Conn().PendingReconnectSeconds());
        EXPECT_TRUE(c.HasLine("Reconnecting in " + QByteArray::number(delays.last()) + " seconds"));
        // ReconnectNow runs the attempt at once, so the test does not wait out each delay.
        c.Conn().ReconnectNow(); // what the timer does when the delay is over
    }
    // The delay doubles from 2 seconds (2, 4, 8, 16, 32), then 64 is held at 60, and 60 repeats.
    EXPECT_EQ(delays, (QList<int>{2, 4, 8, 16, 32, 60, 60}));

    // The server comes back: the reconnect goes to the port of the logon, and data resets the count.
    ASSERT_TRUE(WaitUntil([&] { return c.Conn().PendingReconnectSeconds().has_value(); }));
    ASSERT_TRUE(server.Resume());
    c.Conn().ReconnectNow();
    ASSERT_TRUE(server.WaitForPackets(1));
    // The reconnect goes to the logon port, and a VCHT login carries the password "pw" rather than
    // the cookie.
    EXPECT_EQ(server.Packets()[0].body, "bob\x01pw");
    server.SendPacket(0x01, {""});
    ASSERT_TRUE(WaitUntil([&] { return c.t.client.Context().Session().SocketErrorCount == 0; }));

    // An error, then the user logs off: no reconnect is left behind.
    server.StopListening();
    // The client is closed while the server is not listening, so the next attempt fails and leaves
    // a reconnect pending. DisconnectSocket, the user's log-off, cancels it.
    server.CloseClient();
    ASSERT_TRUE(c.WaitForLine("You have disconnected."));
    c.Conn().ReconnectNow();
    ASSERT_TRUE(WaitUntil([&] { return c.Conn().PendingReconnectSeconds().has_value(); }));
    c.Conn().DisconnectSocket();
    EXPECT_FALSE(c.Conn().PendingReconnectSeconds());
}

// A socket whose next write finds the connection gone.
class FailingSocket : public QTcpSocket {
public:
    bool failNextWrite = false;

protected:
    // The flag is cleared before abort, so only one write fails. That write goes to an already
    // aborted socket.
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failNextWrite) {
            failNextWrite = false;
            abort();
        }
        return QTcpSocket::writeData(data, size);
    }
};

TEST(Connection, SendErrorReconnectsTo8001ForYchtAndToTheLogonPortOtherwise)
{
    for (const char* kind : {"YCHT", "VCHT"}) {
        Chat c(kind);
        FailingSocket* socket = nullptr;
        // The connection owns each socket through the unique_ptr, and socket keeps a plain pointer
        // to the latest one so the test can arm it.
        c.Conn().SetSocketFactory([&socket] {
            auto s = std::make_unique<FailingSocket>();
            socket = s.get();
            return std::unique_ptr<QTcpSocket>(std::move(s));
        });
        FakeSocks5Server proxy;
        c.UseProxy(proxy);
        FakeVovuServer server(kind);
        // Port 8001 and the logon port both lead to the same server. The port in the second proxy
        // request shows which one the reconnect asked for.
        proxy.Redirect(8001, server.Port());
        c.Conn().ConnectVovu("127.0.0.1", server.Port());
        ASSERT_TRUE(server.WaitForPackets(1));

        socket->failNextWrite = true;
        c.Conn().SendPacket("lost");
        ASSERT_TRUE(server.WaitForConnections(2)) << kind;
        ASSERT_TRUE(proxy.WaitForRequests(2));
        EXPECT_EQ(proxy.Requests()[1].port, QByteArrayView(kind) == "YCHT" ? 8001 : server.Port()) << kind;
        ASSERT_TRUE(server.WaitForPackets(1)); // logged in again
        EXPECT_FALSE(server.Received(0).contains("lost"));
    }
}

TEST(Connection, PacketsOfferedWhileClosedAreDropped)
{
    Chat c;
    // A packet sent while never connected shows no line and schedules no reconnect.
    c.Conn().SendPacket("nothing happens");
    EXPECT_FALSE(c.Conn().IsConnected());
    EXPECT_FALSE(c.Conn().PendingReconnectSeconds());
    EXPECT_TRUE(c.t.lines.isEmpty());
}

TEST(Connection, Socks5CarriesTheChat)
{
    Chat c;
    FakeSocks5Server proxy;
    c.UseProxy(proxy);
    FakeVovuServer server;
    c.Conn().ConnectVovu("127.0.0.1", server.Port());
    // The proxy receives the target host and port, and the chat packets then flow through it in
    // both directions.
    ASSERT_TRUE(proxy.WaitForRequests(1));
    EXPECT_EQ(proxy.Requests()[0].host, "127.0.0.1");
    EXPECT_EQ(proxy.Requests()[0].port, server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    server.SendPacket(0x41, {"Lobby:3", "carol", "through the proxy"});
    ASSERT_TRUE(WaitUntil([&] { return c.packets.size() == 1; }));
    EXPECT_EQ(c.packets[0].fields[2], "through the proxy");
}

TEST(Connection, PauseHoldsDataInTheSocketAndReleasesItAtOnce)
{
    Chat c;
    FakeVovuServer server;
    c.Conn().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    c.Conn().SetPaused(true);
    QByteArray three;
    for (const char* text : {"one", "two", "three"}) {
        const QByteArray p = server.Build(0x41, {"Lobby:3", "bob", text});
        three += p;
        server.Send(p);
        // HeldBytes must equal the exact total of the packets sent so far while none of them is
        // delivered.
        ASSERT_TRUE(WaitUntil([&] { return c.Conn().HeldBytes() == three.size(); }));
    }
    EXPECT_TRUE(c.packets.isEmpty());
    c.Conn().SetPaused(false); // all three at once, without waiting for another arrival
    // The assertion comes right after unpausing with no wait, so all three packets are delivered
    // inside SetPaused(false).
    ASSERT_EQ(c.packets.size(), 3);
    EXPECT_EQ(c.packets[2].fields[2], "three");
}

TEST(Connection, PauseStopsReadingInsteadOfGrowingABuffer)
{
    Chat c;
    FakeVovuServer server;
    c.Conn().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    c.Conn().SetPaused(true);
    QByteArray flood;
    const int count = 600; // 18 MB, more than the socket buffers of both ends hold
    for (int i = 0; i < count; ++i)
        flood += server.Build(0x41, {"Lobby:3", "bob", QByteArray::number(i) + QByteArray(30000, 'x')});
    server.Send(flood);
    // While paused, the held bytes reach 128 KiB but stay at most 256 KiB. The rest of the flood
    // waits in the socket buffers and at the sender instead of growing this process's buffer.
    ASSERT_TRUE(WaitUntil([&] { return c.Conn().HeldBytes() >= 128 * 1024; }));
    EXPECT_LE(c.Conn().HeldBytes(), 256 * 1024);
    c.Conn().SetPaused(false);
    // After unpausing, all 600 packets are allowed up to 30 seconds to arrive.
    const bool all = WaitUntil([&] { return c.packets.size() == count; }, 30000);
    ASSERT_TRUE(all) << c.packets.size() << " held " << c.Conn().HeldBytes();
}

TEST(Connection, ModeratedEventPacketForAThreeByteCookie)
{
    Chat c;
    FakeVovuServer chat;
    FakeVovuServer event;
    c.Conn().ConnectVovu("127.0.0.1", chat.Port());
    ASSERT_TRUE(chat.WaitForPackets(1));
    // The event connection goes to EventPort, so the port is set before the event starts.
    c.t.client.Context().Session().EventPort = event.Port();

    c.Conn().StartModeratedEvent("abc");
    // The packet for the three-byte cookie is 24 bytes long, and its bytes are compared with
    // toHex(' ').
    ASSERT_TRUE(event.WaitForBytes(24));
    EXPECT_EQ(event.Received().toHex(' '),
        QByteArray::fromHex("59415544 00000100 0000000a 0000 0008 32 c080 616263 c080").toHex(' '));
    EXPECT_TRUE(c.HasLine("<b>Welcome to a moderated event. Use /ask to ask the featured guest a question."));
    EXPECT_TRUE(c.t.client.Context().Session().EventActive);

    // Its bytes never reach the chat receive path.
    event.SendPacket(0x41, {"Lobby:3", "mod", "not chat"});
    // The chat packet sent after the event packet is the only one that reaches packets.
    chat.SendPacket(0x41, {"Lobby:3", "bob", "chat"});
    ASSERT_TRUE(WaitUntil([&] { return c.packets.size() == 1; }));
    EXPECT_EQ(c.packets[0].fields[2], "chat");

    // Closed by the peer while active: opened again.
    event.CloseClient();
    // Reopening gives a second connection, which sends the same 24 bytes.
    ASSERT_TRUE(event.WaitForConnections(2));
    ASSERT_TRUE(event.WaitForBytes(24));

    // An event value of 0 closes it for good.
    c.Conn().StartModeratedEvent("0");
    EXPECT_FALSE(c.t.client.Context().Session().EventActive);
    EXPECT_FALSE(c.Conn().IsEventConnected());
    ASSERT_TRUE(event.WaitForClientClosed());
    EXPECT_EQ(event.Connections(), 2);
}

TEST(Connection, MessengerLogOffSendsBothPacketsThenCloses)
{
    Chat c("YMSG");
    FakeYmsgServer server;
    c.Conn().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    QSignalSpy down(&c.t.client.Context(), &SessionContext::ChatDisconnected);
    // Both packets go out before the close: service 160, then service 31.
    c.Conn().DisconnectSocket(); // waits a second for the packets to go out
    ASSERT_TRUE(server.WaitForPackets(3));
    EXPECT_EQ(server.Packets()[1].service, 160);
    EXPECT_EQ(server.Packets()[2].service, 31);
    EXPECT_TRUE(c.HasLine("<font color=#0000CD>*** You have logged out of chat ***"));
    EXPECT_TRUE(server.WaitForClientClosed());
    ASSERT_EQ(down.count(), 1);
    // A false first argument marks the close as the client's own.
    EXPECT_FALSE(down[0][0].toBool());
    EXPECT_FALSE(c.HasLine("You have disconnected.")); // our own close is not the peer's

    // On a closed connection: nothing shown, nothing sent.
    const int lines = static_cast<int>(c.t.lines.size());
    // A second DisconnectSocket on the closed connection adds no line.
    c.Conn().DisconnectSocket();
    EXPECT_EQ(c.t.lines.size(), lines);
}

TEST(Connection, ForgetLogonRemovesTheAliases)
{
    Chat c;
    c.t.WriteProgramFile(QStringLiteral("yaliases.dat"), "x");
    c.t.client.Context().Aliases().Add("bob", QByteArray("cookie"));
    c.t.client.Context().Session().ForgetLogon = true;
    // With ForgetLogon set, DisconnectSocket deletes yaliases.dat and empties the aliases even
    // though no connection was ever made.
    c.Conn().DisconnectSocket();
    EXPECT_FALSE(QFile::exists(c.t.client.Context().Paths().ProgramFile(QStringLiteral("yaliases.dat"))));
    EXPECT_EQ(c.t.client.Context().Aliases().Count(), 0);
}

TEST(Connection, EnsureConnectedThenJoin)
{
    Chat c;
    c.Conn().EnsureConnectedThenJoin();
    // Without a connection, only the message box is shown.
    ASSERT_EQ(c.t.prompter.boxes.size(), 1);
    EXPECT_EQ(c.t.prompter.boxes[0].text, QStringLiteral("You are not connected; please click connect first"));

    FakeVovuServer server;
    c.Conn().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    c.t.client.Context().Session().RoomName = "Lobby:3";
    c.Conn().EnsureConnectedThenJoin();
    // The second call for the same room sends nothing. The 0x62 packet sent next becomes the third
    // packet the server sees, right after the join.
    c.Conn().EnsureConnectedThenJoin(); // the same room again: nothing
    c.Conn().SendPacket(server.Build(0x62, {}));
    ASSERT_TRUE(server.WaitForPackets(3));
    EXPECT_EQ(server.Packets()[1].body, "join Lobby:3");
    EXPECT_EQ(server.Packets()[2].type, 0x62);
}

// A packet handler that waits (a nested event loop) while more data arrives: the packets still
// come out in order, each after the handler before it has finished.
TEST(Connection, WaitInsideAHandlerKeepsTheOrder)
{
    Chat c;
    FakeVovuServer server;
    c.Conn().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    QList<QByteArray> events;
    // On "a", the handler has the server send "c" and runs a nested event loop with Wait(200).
    // "b", already buffered, and "c" must not be delivered inside that wait.
    QObject::connect(&c.t.client.Context(), &SessionContext::VovuPacketReceived, [&](const VovuPacket& p) {
        events.append("begin " + p.fields[0]);
        if (p.fields[0] == "a") {
            server.SendPacket(0x41, {"c"});
            Wait(200);
        }
        events.append("end " + p.fields[0]);
    });
    server.Send(server.Build(0x41, {"a"}) + server.Build(0x41, {"b"}));
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 6; }));
    EXPECT_EQ(events, (QList<QByteArray>{"begin a", "end a", "begin b", "end b", "begin c", "end c"}));
}

// A server that takes the connection and never answers the login: after the wait, a line, the
// connection closed, and the question whether to try again: yes logs on again, no brings back
// the logon dialog.
TEST(Connection, AServerThatNeverAnswersIsGivenUp)
{
    for (const bool again : {false, true}) {
        Chat c("VCHT");
        int logonShown = 0;
        QObject::connect(&c.t.client.Context(), &SessionContext::LogonDialogWanted, [&] { ++logonShown; });
        // The prompter's answer is the reply to the "Try again?" question.
        c.t.prompter.answer = again;
        // Gives up on a login reply after 300 ms instead of the normal wait.
        c.Conn().SetLoginReplyWait(300);
        FakeVovuServer server("VCHT");
        c.Conn().ConnectVovu("127.0.0.1", server.Port());
        ASSERT_TRUE(server.WaitForPackets(1));
        // AwaitsLoginReply is true from the moment the login is sent until any packet arrives.
        EXPECT_TRUE(c.Conn().AwaitsLoginReply());
        ASSERT_TRUE(c.WaitForLine("does not answer"));
        EXPECT_TRUE(c.HasLine("<font color=#123456>*** The server 127.0.0.1:" + QByteArray::number(server.Port()) +
            " does not answer; the connection is closed."));
        ASSERT_EQ(c.t.prompter.questions.size(), 1);
        EXPECT_TRUE(c.t.prompter.questions[0].text.endsWith(QStringLiteral(" does not answer. Try again?")));
        if (again) {
            // Yes opens a second connection that logs on again with the same body and does not ask
            // for the logon dialog.
            ASSERT_TRUE(server.WaitForConnections(2));
            ASSERT_TRUE(server.WaitForPackets(1));
            EXPECT_EQ(server.Packets()[0].body, "bob\x01pw");
            EXPECT_EQ(logonShown, 0);
            // An answer ends the wait.
            server.SendPacket(0x01, {"bob", ""});
            ASSERT_TRUE(WaitUntil([&] { return c.packets.size() == 1; }));
            EXPECT_FALSE(c.Conn().AwaitsLoginReply());
        } else {
            // No closes the connection, asks for the logon dialog once and opens no second
            // connection.
            EXPECT_TRUE(server.WaitForClientClosed());
            EXPECT_FALSE(c.Conn().IsConnected());
            EXPECT_EQ(logonShown, 1);
            EXPECT_EQ(server.Connections(), 1);
        }
    }
}

} // namespace
