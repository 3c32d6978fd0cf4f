// A messenger room session in the chat window, logged on through a logon address against the
// loopback fake messenger server: the picture is written when VOVU_SCREENSHOT_DIR names a folder.
#include "client/VovuClient.h"
#include "display/DisplayPipeline.h"
#include "session/Connection.h"
#include "session/SendData.h"
#include "support/FakeDesktop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"
#include "ui/common/Windows.h"
#include "users/RoomUserList.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using Kv = QList<std::pair<QByteArray, QByteArray>>;

TEST(MessengerWindowShot, ARoomSessionOverTheMessenger)
{
    TestClient t;
    FakeHttpServer web; // the web login goes here, never out
    const QByteArray host = "http://127.0.0.1:" + QByteArray::number(web.Port());
    t.WriteProgramFile(
        QStringLiteral("vverinfo.ini"), "[WebHosts]\r\nLoginHost=" + host + "\r\nBuddyListHost=" + host + "\r\n");
    fake::FakeYmsgServer server;
    const QByteArray sid("\x00\x00\x12\x34", 4);
    Windows w(t.client);
    w.Start();
    const auto url = ParseLogonUrl(QStringLiteral("ymsg://Vesper:secret@127.0.0.1:%1/Lobby").arg(server.Port()));
    ASSERT_TRUE(std::holds_alternative<LogonUrl>(url));
    w.Logon().LogOnWith(std::get<LogonUrl>(url));

    // The logon exchange, played by the fake; each answer waits for the client's packet.
    const auto step = [&](int packets, quint16 service, const Kv& fields) {
        ASSERT_TRUE(server.WaitForPackets(packets));
        server.SendPacket(service, fields, sid);
    };
    step(1, 87, {{"1", "vesper"}, {"94", "Hb5tR2wQ9eY4uI1A"}});
    ASSERT_TRUE(server.WaitForPackets(2));
    EXPECT_EQ(server.Packets()[1].service, 84);
    step(2, 85, {{"87", "Friends:amy,bob\n"}, {"88", ""}});
    step(3, 150, {});
    step(4, 152,
        {{"104", "Lobby:1"}, {"105", "Welcome to the messenger Lobby"}, {"128", "1"}, {"129", "0"}, {"108", "6"},
            {"109", "vesper"}, {"109", "amy"}, {"141", "Amy"}, {"109", "bob"}, {"113", "1104"}, {"109", "cleo"},
            {"109", "dave"}, {"109", "eve"}});
    ASSERT_TRUE(fake::WaitUntil([&] { return t.client.UserList().Count() == 6; }));
    server.SendPacket(168, {{"104", "Lobby:1"}, {"109", "amy"}, {"117", "hi vesper, welcome"}, {"124", "1"}}, sid);
    ASSERT_TRUE(fake::WaitUntil([&] {
        const int n = t.client.Display().MainView().LineCount();
        return n > 0 && t.client.Display().MainView().LineText(n - 1).contains("welcome");
    }));
    SendData(t.client.Context(), "hello amy", Command::Talk);
    SendData(t.client.Context(), "waves to the room", Command::Emote);
    server.SendPacket(168, {{"104", "Lobby:1"}, {"109", "bob"}, {"117", "grins"}, {"124", "2"}}, sid);
    server.SendPacket(152, {{"104", "Lobby:1"}, {"108", "7"}, {"109", "finn"}}, sid);
    server.SendPacket(11, {{"9", "2"}}, sid);
    server.SendPacket(1, {{"7", "amy"}}, sid);
    server.SendPacket(155, {{"104", "Lobby:1"}, {"109", "eve"}}, sid);
    ASSERT_TRUE(fake::WaitUntil([&] {
        const int n = t.client.Display().MainView().LineCount();
        return n > 0 && t.client.Display().MainView().LineText(n - 1).contains("eve leaves");
    }));
    EXPECT_TRUE(w.Chat().isVisible());
    EXPECT_EQ(t.client.Context().Session().RoomName, "Lobby:1");

    w.Chat().showNormal();
    w.Chat().resize(1000, 560);
    const QImage shot = w.Chat().grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/messenger-room.png")));
    }
}

} // namespace
