/*
 * Tests of the Windows object that starts the program's windows. After Start the logon dialog
 * shows with its three server tabs. Closing it before any logon sets the session's Closing flag
 * and starts the background timer, while closing it with the chat window up only hides it; closing
 * the chat window shuts down the same way. Stored window metrics that are too small are widened,
 * and a stored last server that is not a number falls back to the first tab. A screenshot test
 * feeds raw VCHT packets through the receive path into a logged-on chat window.
 */
#include "ui/common/Windows.h"
#include "session/Receive.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "users/RoomUserList.h"
#include "wire/YCHT.h"

#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Windows, LogonDialogAfterStartup)
{
    TestClient t;
    Windows w(t.client);
    w.Start();
    EXPECT_TRUE(w.Logon().isVisible());
    EXPECT_TRUE(w.Logon().LogOnButton()->isEnabled());
    EXPECT_TRUE(w.Logon().PreferencesButton()->isEnabled());
    // The logon dialog has three tabs, and the third is the local service's.
    EXPECT_EQ(w.Logon().Tabs()->count(), 3);
    EXPECT_EQ(w.Logon().Tabs()->tabText(2), QStringLiteral("VesperServ"));
    // A first start shows the local service's tab, which needs no Yahoo! account.
    EXPECT_EQ(w.Logon().Status(),
        QStringLiteral("Select server type, and press Log On to enter chat. Press F1 for more help"));
}

TEST(Windows, ClosingTheLogonDialogBeforeAnyLogonEndsTheProgram)
{
    TestClient t;
    Windows w(t.client);
    w.Start();
    w.Logon().close();
    // Shutdown is signalled by the session flag plus the background timer; the windows go away on
    // that timer, not at once.
    EXPECT_TRUE(t.client.Context().Session().Closing);
    EXPECT_TRUE(w.Background().TimerActive());
    // The timer unloads every window; the test program itself is not in exec(), so it goes on.
    EXPECT_TRUE(fake::WaitUntil([&] { return !w.Logon().isVisible(); }));
}

TEST(Windows, ClosingTheLogonDialogWhileTheChatWindowIsUpOnlyHidesIt)
{
    TestClient t;
    Windows w(t.client);
    w.Start();
    w.Chat().show();
    w.Logon().close();
    EXPECT_FALSE(t.client.Context().Session().Closing);
    EXPECT_FALSE(w.Logon().isVisible());
    EXPECT_TRUE(w.Chat().isVisible());
}

TEST(Windows, ClosingTheChatWindowShutsDown)
{
    TestClient t;
    Windows w(t.client);
    w.Start();
    w.Chat().show();
    w.Chat().close();
    EXPECT_TRUE(t.client.Context().Session().Closing);
    EXPECT_FALSE(w.Chat().isVisible());
    EXPECT_TRUE(w.Background().TimerActive());
}

TEST(Windows, ATinyStoredWindowSizeOpensAtNinetyPercentCentred)
{
    TestClient t;
    Windows w(t.client);
    const QRect screen = w.Chat().screen()->availableGeometry();
    // A stored width of a twentieth of the screen is too small: on a 1920-wide screen, 96 is
    // stored and the window opens 1728 wide and centred. The stored half height is kept as it is.
    t.client.Context().UserStore().setValue(QStringLiteral("Metrics/ScreenWidth"), screen.width() / 20);
    t.client.Context().UserStore().setValue(QStringLiteral("Metrics/ScreenHeight"), screen.height() / 2);
    w.Chat().ApplyStoredGeometry();
    EXPECT_EQ(w.Chat().width(), screen.width() * 9 / 10);
    EXPECT_EQ(w.Chat().height(), screen.height() / 2);
    // A tolerance of 2 pixels absorbs rounding when the width is centred.
    EXPECT_NEAR(w.Chat().geometry().center().x(), screen.center().x(), 2);
}

TEST(Windows, LastServerThatIsNotANumberSelectsTheFirstTab)
{
    TestClient t;
    // Set before the Windows object is built, so Start reads the bad value.
    t.client.Context().UserStore().setValue(QStringLiteral("General/LastServer"), QStringLiteral("x"));
    Windows w(t.client);
    w.Start();
    EXPECT_EQ(w.Logon().Tabs()->currentIndex(), 0);
}

} // namespace

namespace {

// The chat window in a room of a dozen users with some lines, for looking at: written when
// VOVU_SCREENSHOT_DIR names a folder.
TEST(ChatWindowShot, ARoomWithADozenUsers)
{
    TestClient t;
    // The session is logged on before the windows are made, so the chat window comes up in that
    // state.
    LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "Vesper", "Vesper");
    Windows w(t.client);
    w.Chat().SetBaseTitle(QStringLiteral("VesperVovu - Vesper"));
    // Wraps fields into the bytes of one VCHT packet and hands them to the same receive function
    // socket data goes through.
    const auto feed = [&](quint8 type, const QList<QByteArray>& fields) {
        ReceiveVovuData(t.client.Context(), fake::VovuPacketBytes("VCHT", type, fields));
    };
    // The first packet names the room, a welcome line, an ad address, "0", a comma list of twelve
    // names and "12".
    feed(0x11,
        {"Lobby:1", "Welcome to the Lobby, be nice", "http://127.0.0.1/ad.html", "0",
            "Vesper,Amy,Bob,Cleo,Dave,Eve,Finn,Gus,Hana,Ivan,Jade,Kai", "12"});
    feed(0x41, {"Lobby:1", "Amy", "hi all"});
    feed(0x41,
        {"Lobby:1", "Bob",
            "\x1b[1mbold\x1b[x1m and \x1b[31mred\x1b[x31m and <fade #ff0000,#0000ff>a fade across</fade>"});
    feed(0x43, {"Lobby:1", "Cleo", "waves at everyone"});
    feed(0x11, {"Lobby:1", "", "", "0", "Lena"});
    feed(0x41, {"Lobby:1", "Dave", "news at http://example.com/news"});
    feed(0x41, {"Lobby:1", "Vesper", "hello Lena"});
    feed(0x12, {"Lobby:1", "Gus"});
    // The count stays at twelve: the first list had twelve names, and the later packets naming
    // Lena and Gus leave the total there.
    EXPECT_EQ(t.client.UserList().Count(), 12);

    w.Chat().resize(1000, 560);
    w.Chat().show();
    const QImage shot = w.Chat().grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/chatwindow.png")));
    }
}

} // namespace
