// Packets that make the client talk back to the server or reconnect, over a loopback server; the
// error status of a header; and floods that must not freeze or crash the client.
#include "DispatchTestKit.h"
#include "session/Receive.h"

#include "session/SendData.h"

#include <gtest/gtest.h>

namespace {

TEST(LoginAccepted, JoinsTheStartRoomAndTakesTheServersWords)
{
    DispatchFixture f;
    f.Session().RoomCaption = "Start:1";
    ASSERT_TRUE(f.Connect());
    f.server.SendPacket(0x01, {"", "heck,gosh"});
    ASSERT_TRUE(f.server.WaitForPackets(2));
    EXPECT_EQ(f.Sent(), QByteArrayList{"71:join Start:1"});
    EXPECT_EQ(f.users.Filters().LanguageWords(), (QList<QByteArray>{"heck", "gosh"}));
}

TEST(LoginAccepted, VchtJoinsWithItsOwnPacket)
{
    DispatchFixture f("VCHT");
    f.Session().RoomCaption = "Start:1";
    ASSERT_TRUE(f.Connect());
    f.server.SendPacket(0x01, {"", ""});
    ASSERT_TRUE(f.server.WaitForPackets(2));
    EXPECT_EQ(f.Sent(), QByteArrayList{"11:Start:1"});
}

const QByteArray kLogoff = "Logoff Successful";

// A server log-off on "YCHT" with "AutoReconnect" reconnects to port 8001, later after each
// attempt, and gives up with the logon dialog after a few.
TEST(ServerLogoff, ReconnectsToPort8001WithGrowingWaits)
{
    DispatchFixture f;
    RetryBackoff& reconnect = f.t.client.Context().LogoffReconnect();
    reconnect.SetFirstDelay(1);
    ASSERT_TRUE(f.Connect());
    QList<quint16> ports{8002};
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // Each differs: a repeat of the last packet is dropped, across connections too.
        f.server.SendPacket(0x1E, {kLogoff + QByteArray::number(attempt)});
        ports.append(8001);
        ASSERT_TRUE(f.server.WaitForConnections(attempt + 1)) << attempt;
        ASSERT_TRUE(f.server.WaitForPackets(1));
        EXPECT_EQ(f.server.Packets()[0].type, 0x01);
        EXPECT_EQ(f.server.Packets()[0].body, "me\x01");
        EXPECT_EQ(f.portsAsked, ports);
        EXPECT_EQ(reconnect.NextDelayMs(), 1 << attempt);
    }
    EXPECT_TRUE(f.hand.calls.isEmpty());
    f.server.SendPacket(0x1E, {kLogoff});
    ASSERT_TRUE(WaitUntil([&] { return !f.hand.calls.isEmpty(); }));
    EXPECT_EQ(f.hand.calls, QByteArrayList{"Logon"});
    EXPECT_FALSE(reconnect.Pending());
    EXPECT_FALSE(f.t.client.Context().Connection().IsConnected());
    EXPECT_EQ(f.portsAsked, ports);
}

TEST(ServerLogoff, ARoomEntryStartsTheCountAgain)
{
    DispatchFixture f;
    RetryBackoff& reconnect = f.t.client.Context().LogoffReconnect();
    reconnect.SetFirstDelay(1);
    ASSERT_TRUE(f.Connect());
    f.server.SendPacket(0x1E, {kLogoff});
    ASSERT_TRUE(f.server.WaitForConnections(2));
    ASSERT_TRUE(f.server.WaitForPackets(1));
    EXPECT_EQ(reconnect.Attempts(), 1);
    f.server.SendPacket(0x11, {"Lobby:3", "Topic", "http://chat.example/ad.html", "0", "me", ""});
    ASSERT_TRUE(WaitUntil([&] { return reconnect.Attempts() == 0; }));
}

// Logging off, or connecting elsewhere, while a reconnect waits: the reconnect is dropped.
TEST(ServerLogoff, TheUsersOwnLogoffCancelsAWaitingReconnect)
{
    for (const bool connectElsewhere : {false, true}) {
        DispatchFixture f;
        RetryBackoff& reconnect = f.t.client.Context().LogoffReconnect();
        reconnect.SetFirstDelay(60'000);
        ASSERT_TRUE(f.Connect());
        f.server.SendPacket(0x1E, {kLogoff});
        ASSERT_TRUE(WaitUntil([&] { return reconnect.Pending(); }));
        if (connectElsewhere) {
            f.t.client.Context().Connection().ConnectVovu("127.0.0.1", 5555);
            ASSERT_TRUE(f.server.WaitForConnections(2));
        } else {
            f.t.client.Context().Connection().DisconnectSocket();
        }
        EXPECT_FALSE(reconnect.Pending());
    }
}

TEST(ServerLogoff, WithoutAutoReconnectTheLogonDialogShows)
{
    DispatchFixture f;
    f.Set(Setting::AutoReconnect, "0");
    ASSERT_TRUE(f.Connect());
    f.server.SendPacket(0x1E, {"LOGOFF SUCCESSFUL"});
    ASSERT_TRUE(WaitUntil([&] { return !f.hand.calls.isEmpty(); }));
    EXPECT_EQ(f.hand.calls, QByteArrayList{"Logon"});
    EXPECT_FALSE(f.t.client.Context().LogoffReconnect().Pending());
    EXPECT_EQ(f.server.Connections(), 1);
}

TEST(ServerLogoff, VchtShowsAWarning)
{
    DispatchFixture f("VCHT");
    f.Feed(0x1E, {"logoff successful"});
    EXPECT_EQ(f.Boxes(), QStringList{QStringLiteral("VesperVovu|logoff successful")});
    EXPECT_TRUE(f.t.prompter.boxes[0].warning);
    EXPECT_FALSE(f.t.client.Context().LogoffReconnect().Pending());
}

// "Logged" wins over "logoff successful".
TEST(ServerLogoff, LoggedIsNoLogoff)
{
    DispatchFixture f;
    f.Feed(0x1E, {"Logged off: logoff successful"});
    EXPECT_EQ(f.ViewLines(), QByteArrayList{"Logged off: logoff successful"});
    EXPECT_FALSE(f.t.client.Context().LogoffReconnect().Pending());
}

// An error status in the header ends the packet with the "YERR" line of "vset.ini".
TEST(ErrorStatus, ShowsTheErrorLineInstead)
{
    const struct {
        qint16 status;
        QByteArray vset;
        QByteArray line;
    } cases[] = {
        {-1, "[YERR]\r\nerror-1=Room %1 is gone\r\n", "<font color=#FF0000>Room Busy:1 is gone"},
        {-1, "", "<font color=#FF0000>*** General Vovu Error"},
        {5, "[YERR]\r\nerror5=Trouble in %1\r\n", "<font color=#FF0000>Trouble in Lobby:3"},
    };
    for (const auto& c : cases) {
        DispatchFixture f;
        f.t.WriteProgramFile(QStringLiteral("vset.ini"), c.vset);
        f.Session().LastRoomRequest = "Busy:1";
        f.Feed(0x11, {"Busy:1", "Topic", "http://chat.example/ad.html", "0", "me", ""}, c.status);
        EXPECT_EQ(f.t.lines, QByteArrayList{c.line});
        EXPECT_EQ(f.ViewLines().size(), 1); // the error line, and nothing of the packet
        EXPECT_EQ(f.Session().RoomName, "Lobby:3");
    }
    DispatchFixture f;
    f.Feed(0x41, {"Lobby:3", "bob", "hi"}, 1);
    EXPECT_EQ(f.ViewLines(), QByteArrayList{"bob says, hi"});
}

// A server that floods the client: a huge room, names with control bytes, packets without the
// fields their type needs. Nothing crashes, and the room is there afterwards.
TEST(Floods, AHugeRoomWithControlBytes)
{
    DispatchFixture f;
    const QByteArray junk("\x00\x07\x1b[1m\r\n\x7f\xc0", 10);
    QByteArrayList names{"me"};
    // As many as the largest body the client reads (0x7FFF bytes) holds.
    for (int i = 0; i < 5'000; ++i) {
        QByteArray name = 'u' + QByteArray::number(i, 36);
        if (i % 10 == 0)
            name += junk;
        if (i % 7 == 0)
            name += "\x02"
                    "1";
        names.append(name);
    }
    const QList<QByteArray> fields{"Big:1", "Topic", "http://chat.example/ad.html", "0", names.join('\x01'), ""};
    ASSERT_LE(f.Packet(0x11, fields).size(), 16 + 0x7FFF);
    f.Feed(0x11, fields);
    EXPECT_EQ(f.Session().RoomName, "Big:1");
    EXPECT_EQ(f.users.Count(), 5'001);
    ChatView& view = f.t.client.Display().MainView();
    EXPECT_EQ(view.LineText(1), "You see here:");
    EXPECT_TRUE(f.users.IsRoomUser("u0" + junk));
    EXPECT_EQ(f.users.UserIcon("u7"), UserListModel::IconWebcam);
    f.Feed(0x41, {"Big:1", "u1", "still here"});
    EXPECT_EQ(view.LineText(view.LineCount() - 1), "u1 says, still here");
}

TEST(Floods, PacketsWithoutTheirFields)
{
    DispatchFixture f;
    const quint8 types[] = {0x01, 0x02, 0x11, 0x12, 0x17, 0x21, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x68, 0x69,
        0x7A, 0x7C, 0xC8, 0xC9, 0xDB, 0xDC, 0x1E, 0xFF};
    for (const quint8 type : types) {
        f.Feed(type, {});
        f.Feed(type, {""});
        f.Feed(type, {"", "", "", "", "", "", "", "", ""});
        f.Feed(type, {QByteArray("\x00\x01\x02", 3), QByteArray("\x02\x01", 2), "\x1b[", "\x01", "\x02"});
    }
    // Still dispatching.
    f.Feed(0x41, {"Lobby:3", "bob", "hello"});
    EXPECT_EQ(f.ViewLines().last(), "bob says, hello");
}

TEST(Floods, ManyPacketsInOneChunk)
{
    DispatchFixture f;
    QByteArray chunk;
    for (int i = 0; i < 2000; ++i)
        chunk += f.Packet(0x41, {"Lobby:3", "bob", "line " + QByteArray::number(i)});
    ReceiveVovuData(f.t.client.Context(), chunk);
    const QByteArrayList lines = f.ViewLines();
    // The view keeps its line limit.
    EXPECT_LE(lines.size(), 251);
    EXPECT_EQ(lines.last(), "bob says, line 1999");
}

} // namespace
