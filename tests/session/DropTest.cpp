// A dropped room-chat connection: with "AutoReconnect" on the client comes back to the room it was
// in; a server that ended the session itself, or "AutoReconnect" off, leaves it closed.
#include "composer/Connected.h"
#include "session/Connection.h"

#include <gtest/gtest.h>

namespace {

using fake::FakeVovuServer;
using fake::WaitUntil;

struct Dropped {
    explicit Dropped(const QByteArray& autoReconnect)
    {
        c = std::make_unique<Connected>("VCHT", server);
        c->t.client.Context().Settings().Write(Setting::AutoReconnect, autoReconnect);
    }
    VovuConnection& Conn() { return c->t.client.Context().Connection(); }
    FakeVovuServer server{"VCHT"};
    std::unique_ptr<Connected> c;
};

TEST(Drop, AutoReconnectRejoinsTheRoomItWasIn)
{
    Dropped d("1");
    ASSERT_TRUE(d.c->ok);
    d.server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return d.Conn().PendingReconnectSeconds().has_value(); }));
    EXPECT_EQ(*d.Conn().PendingReconnectSeconds(), 2);
    d.Conn().ReconnectNow(); // what the timer does when the delay is over
    ASSERT_TRUE(d.server.WaitForConnections(2));
    ASSERT_TRUE(d.server.WaitForPackets(1));
    EXPECT_EQ(d.server.Packets()[0].type, 0x01);
    d.server.SendPacket(0x01, {"bob", ""}); // the login accepted: the client goes back in
    ASSERT_TRUE(d.server.WaitForPackets(2));
    EXPECT_EQ(d.server.Packets()[1].type, 0x11);
    EXPECT_EQ(d.server.Packets()[1].body, "Lobby:3");
}

TEST(Drop, NoReconnectWhenTheServerEndedTheSessionOrAutoReconnectIsOff)
{
    {
        Dropped d("1");
        ASSERT_TRUE(d.c->ok);
        d.server.SendPacket(0x02, {"That name is already in use."});
        ASSERT_TRUE(WaitUntil([&] { return !d.c->t.prompter.boxes.isEmpty(); }));
        d.server.CloseClient();
        ASSERT_TRUE(WaitUntil([&] { return !d.Conn().IsConnected(); }));
        EXPECT_FALSE(d.Conn().PendingReconnectSeconds());
    }
    {
        Dropped d("0");
        ASSERT_TRUE(d.c->ok);
        d.server.CloseClient();
        ASSERT_TRUE(WaitUntil([&] { return !d.Conn().IsConnected(); }));
        EXPECT_FALSE(d.Conn().PendingReconnectSeconds());
    }
}

} // namespace
