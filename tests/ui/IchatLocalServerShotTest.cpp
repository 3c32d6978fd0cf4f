// An iVovu session in the chat window against the local service's iVovu door, with a VCHT user
// in the room, for looking at: written when VOVU_SCREENSHOT_DIR names a folder.
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "people/PrivateMessages.h"
#include "server/ChatServer.h"
#include "session/Connection.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "support/VchtTestClient.h"
#include "ui/common/Windows.h"
#include "users/RoomUserList.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(IchatWindowShot, ARoomOnTheLocalService)
{
    QTemporaryDir data;
    ServerConfig config;
    config.port = 0;
    config.ychtPort = {-1, false};
    config.ymsgPort = {-1, false};
    config.webPort = {-1, false};
    config.ichatPort = {0, true};
    config.dataDir = data.path();
    config.log = [](const QByteArray&) {};
    ChatServer server(std::move(config));
    QString error;
    ASSERT_TRUE(server.Listen(&error)) << error.toStdString();

    VchtTestClient bob;
    ASSERT_TRUE(bob.Connect(server.Port()));
    ASSERT_TRUE(bob.LogOn("bob"));
    ASSERT_TRUE(bob.Join("Lobby:1").has_value());

    TestClient t;
    VovuSession& s = t.client.Context().Session();
    s.Kind = ProtocolKind::Ivovu;
    s.LoginId = s.Alias = "Vesper";
    s.Password = "secret";
    s.RoomCaption = "Lobby:1";
    Windows w(t.client);
    w.Chat().SetBaseTitle(QStringLiteral("VesperVovu/Ichat - Vesper"));
    t.client.Context().Connection().ConnectVovu("127.0.0.1", server.IchatPort());
    ASSERT_TRUE(fake::WaitUntil([&] { return t.client.UserList().Count() == 2; }));

    bob.Say("Lobby:1", "hi Vesper, welcome to the local service");
    bob.Say("Lobby:1", "waves", 0x43);
    bob.SendFields(0x45, {"bob\x01Vesper\x01psst, over here"});
    bob.Say("Lobby:1", "anyone seen <error> Invalid Logon before?");
    ChatView& view = t.client.Display().MainView();
    ASSERT_TRUE(fake::WaitUntil([&] { return view.TextRange(0, view.Length()).contains("Invalid Logon before"); }));
    // The tell opened a conversation with bob.
    PmConversation* pm = t.client.Pms().Find("bob");
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->Transcript().LineText(0), "bob: psst, over here");

    w.Chat().resize(1000, 560);
    w.Chat().show();
    const QImage shot = w.Chat().grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/ichat-local-session.png")));
    }
}

} // namespace
