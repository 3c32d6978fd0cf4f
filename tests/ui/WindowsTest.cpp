#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "ui/Windows.h"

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
    EXPECT_EQ(w.Logon().Tabs()->count(), 3);
    EXPECT_EQ(w.Logon().Tabs()->tabText(2), QStringLiteral("VesperServ"));
    EXPECT_EQ(w.Logon().Status(),
              QStringLiteral("Click Log On to add your credentials for Yahoo! Vovu. Or select your preferred chat server type!"));
}

TEST(Windows, ClosingTheLogonDialogBeforeAnyLogonEndsTheProgram)
{
    TestClient t;
    Windows w(t.client);
    w.Start();
    w.Logon().close();
    EXPECT_TRUE(t.client.Session().Closing);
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
    EXPECT_FALSE(t.client.Session().Closing);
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
    EXPECT_TRUE(t.client.Session().Closing);
    EXPECT_FALSE(w.Chat().isVisible());
    EXPECT_TRUE(w.Background().TimerActive());
}

TEST(Windows, ATinyStoredWindowSizeOpensAtNinetyPercentCentred)
{
    TestClient t;
    Windows w(t.client);
    const QRect screen = w.Chat().screen()->availableGeometry();
    t.client.UserStore().setValue(QStringLiteral("Metrics/ScreenWidth"), screen.width() / 20);
    t.client.UserStore().setValue(QStringLiteral("Metrics/ScreenHeight"), screen.height() / 2);
    w.Chat().ApplyStoredGeometry();
    EXPECT_EQ(w.Chat().width(), screen.width() * 9 / 10);
    EXPECT_EQ(w.Chat().height(), screen.height() / 2);
    EXPECT_NEAR(w.Chat().geometry().center().x(), screen.center().x(), 2);
}

TEST(Windows, LastServerThatIsNotANumberSelectsTheFirstTab)
{
    TestClient t;
    t.client.UserStore().setValue(QStringLiteral("General/LastServer"), QStringLiteral("x"));
    Windows w(t.client);
    w.Start();
    EXPECT_EQ(w.Logon().Tabs()->currentIndex(), 0);
}

}  // namespace
