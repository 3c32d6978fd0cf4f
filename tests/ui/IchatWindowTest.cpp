// An iVovu session in the chat window, against a loopback fake rooms server, for looking at:
// written when VOVU_SCREENSHOT_DIR names a folder.
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "session/Connection.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "ui/common/Windows.h"
#include "users/RoomUserList.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(IchatWindowShot, ARoomOnARoomsServer)
{
    fake::FakeIchatServer server;
    server.ScriptStartUp("ROOMS 5.2", "Vesper Rooms", "Lobby", {"Vesper", "anna", "bob", "cleo", "dave"});
    TestClient t;
    VovuSession& s = t.client.Context().Session();
    s.Kind = ProtocolKind::Ivovu;
    s.LoginId = s.Alias = "Vesper";
    s.Password = "secret";
    s.RoomCaption = "Lobby";
    Windows w(t.client);
    w.Chat().SetBaseTitle(QStringLiteral("VesperVovu/Ichat - Vesper"));
    t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(fake::WaitUntil([&] { return t.client.UserList().Count() == 5; }));

    const QByteArrayList lines = {
        "\x1b[0;36mWelcome to the Lobby.\x1b[0;m Be nice.",
        "anna says, \"\x1b[0;32mhi everyone\x1b[0;m\"",
        "bob \x1b[0;35mwaves at anna.",
        "<enter>eve",
        "cleo says, \"\x1b[0;32manyone seen <error> Invalid Logon before?\x1b[0;m\"",
        "bob tells you, \"\x1b[0;33mpsst, over here\x1b[0;m\"",
        "You say, \"\x1b[0;32mhello all\x1b[0;m\"",
        "Your buddy \x1b[0;34mdave\x1b[0;m is now online.",
        "<leave>cleo",
        "<b>\x1b[0;34mThe barman\x1b[0;35m slides a drink along the bar.",
    };
    for (const QByteArray& line : lines)
        server.SendLine(line);
    ChatView& view = t.client.Display().MainView();
    ASSERT_TRUE(fake::WaitUntil([&] { return view.TextRange(0, view.Length()).contains("slides a drink"); }));

    w.Chat().resize(1000, 560);
    w.Chat().show();
    const QImage shot = w.Chat().grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/ichat-session.png")));
    }
}

} // namespace
