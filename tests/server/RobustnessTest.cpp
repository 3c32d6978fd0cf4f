// Malformed input, floods and slow readers on one connection leave the others alone.
#include "ServerTestFixture.h"

#include "server/VchtWire.h"

namespace {

constexpr quint8 Join = 0x11, Talk = 0x41, LoggedOut = 0x02;

bool Is(const Fields& f, QByteArrayView text)
{
    return f[2] == text;
}

} // namespace

TEST_F(ServerTest, MalformedPacketsAreDroppedAndTheStreamGoesOn)
{
    auto alice = InRoom("alice", "Lobby:1");
    auto mallory = InRoom("mallory", "Lobby:1");
    alice->WaitFor(Join);

    const QByteArray header = QByteArray::fromHex("56434854000000640000004100000000");
    mallory->SendRaw("garbage without any marker");
    QByteArray lying = header; // says 200 body bytes, carries 3, then the next packet starts
    lying[14] = 0;
    lying[15] = char(200);
    mallory->SendRaw(lying + "abc");
    mallory->Say("Lobby:1", "after the liar");
    mallory->Send(Talk, "no room separator");
    mallory->Send(0x99, "unknown type");
    mallory->Send(0x01, "mallory2\x01x");                       // a second sign-in is ignored
    mallory->Send(Talk, "Lobby:1\x01" + QByteArray(5000, 'x')); // over the size limit
    mallory->SendFields(0x45, {"mallory"});                     // private message without a recipient
    mallory->Send(0xCB, "");
    mallory->Send(0x71, "");
    mallory->Send(Join, "No:Room:x");
    mallory->Say("Lobby:1", "still fine");

    ASSERT_TRUE(alice->WaitFor(Talk, [](const Fields& f) { return Is(f, "still fine"); }));
    EXPECT_FALSE(mallory->IsClosed());
    EXPECT_FALSE(alice->IsClosed());
    // The only other line alice may have seen is the one after the liar's packet.
    for (const VovuPacket& p : alice->received)
        EXPECT_TRUE(p.type != Talk || Is(p.fields, "after the liar")) << p.fields[2].size();
    EXPECT_EQ(server->FindRoom("Lobby:1")->members.size(), 2);
}

TEST_F(ServerTest, AFloodingClientIsCutOffAndTheRoomGoesOn)
{
    auto alice = InRoom("alice", "Lobby:1");
    auto bob = InRoom("bob", "Lobby:1");
    auto flooder = InRoom("flooder", "Lobby:1");
    QByteArray burst;
    for (int i = 0; i < 200; ++i)
        burst += Vcht::Packet(Talk,
            {"Lobby:1\x01"
             "flood " +
                QByteArray::number(i)});
    flooder->SendRaw(burst);

    EXPECT_EQ((flooder->Next(LoggedOut))[0], "You were disconnected for flooding.");
    EXPECT_TRUE(flooder->WaitClosed());
    EXPECT_TRUE(alice->WaitFor(0x12, [](const Fields& f) { return f[1] == "flooder"; }));
    // Twice the rate gets through as a burst; nothing after the cut.
    EXPECT_LE(alice->Count(Talk), 40);
    EXPECT_GE(alice->Count(Talk), 30);
    bob->Say("Lobby:1", "quiet again");
    EXPECT_TRUE(alice->WaitFor(Talk, [](const Fields& f) { return Is(f, "quiet again"); }));
    EXPECT_TRUE(Logged("closed: flooding"));
}

TEST_F(ServerTest, ASlowReaderIsDroppedInsteadOfQueuedWithoutBound)
{
    ServerConfig config;
    config.limits.maxQueueBytes = 65536;
    config.limits.maxPacketBody = 60000;
    config.limits.linesPerSecond = 10000;
    Start(config);
    auto talker = InRoom("talker", "Lobby:1");
    auto listener = InRoom("listener", "Lobby:1");
    auto sleeper = InRoom("sleeper", "Lobby:1");
    listener->WaitFor(Join);
    sleeper->StopReading();

    const QByteArray big(30000, 'y');
    int sent = 0;
    // Send until the server has given up on the sleeper; the kernel buffers take some first.
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (sent < 2000) {
                talker->Say("Lobby:1", big);
                ++sent;
            }
            return Logged("closed: output queue full");
        },
        30000));
    EXPECT_TRUE(listener->WaitFor(
        0x12, [](const Fields& f) { return f[1] == "sleeper"; }, 30000));
    EXPECT_FALSE(listener->IsClosed());
    EXPECT_FALSE(talker->IsClosed());
}

TEST_F(ServerTest, AConnectionThatNeverSignsInIsClosed)
{
    ServerConfig config;
    config.limits.loginTimeoutMs = 100;
    Start(config);
    auto idle = Connected();
    EXPECT_TRUE(idle->WaitClosed());
    EXPECT_TRUE(Logged("closed: no sign-in in time"));
}

TEST_F(ServerTest, ConnectionsBeyondTheLimitAreRefused)
{
    ServerConfig config;
    config.limits.maxConnections = 2;
    Start(config);
    auto a = SignedIn("a");
    auto b = SignedIn("b");
    auto c = Connected();
    EXPECT_TRUE(c->WaitClosed());
    EXPECT_FALSE(a->IsClosed());
}
