// Windows open whole on their screen, and Escape closes the tool windows.
#include "ui/common/ScreenFit.h"
#include "support/FakeDesktop.h"
#include "ui/chat/ChatWindow.h"
#include "ui/common/Windows.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The area starts at y 30, as under a top panel, and ends at x 800 and y 600.
TEST(ScreenFit, AFrameIsMovedAndShrunkIntoTheAvailableArea)
{
    const QRect area(0, 30, 800, 570);
    struct Row {
        const char* what;
        QRect frame;
        QRect fitted;
    };
    // Each overflowing frame is moved back by its overflow: 700 + 300 = 1000 ends 200 past 800, so
    // x becomes 500; 500 + 200 = 700 ends 100 past 600, so y becomes 400; a size larger than the
    // area is first cut to it.
    const Row rows[] = {
        {"inside stays", {100, 100, 300, 200}, {100, 100, 300, 200}},
        {"past the right edge moves left", {700, 100, 300, 200}, {500, 100, 300, 200}},
        {"past the bottom moves up", {100, 500, 300, 200}, {100, 400, 300, 200}},
        {"above the top (a panel) moves down", {100, 0, 300, 200}, {100, 30, 300, 200}},
        {"left of the screen moves right", {-50, 100, 300, 200}, {0, 100, 300, 200}},
        {"wider than the screen is narrowed", {100, 100, 1200, 200}, {0, 100, 800, 200}},
        {"larger both ways fills the area", {-20, -20, 2000, 2000}, {0, 30, 800, 570}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ScreenFit::Fitted(r.frame, area), r.fitted) << r.what;
}

TEST(ScreenFit, TheHyperlinksWindowOpensWholeAndEscapeClosesIt)
{
    TestClient t;
    Windows w(t.client);
    // The Hyperlinks window is then found by its title among the visible top-level widgets.
    w.Chat().ShowLinksWindow();
    QWidget* links = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == u"Hyperlinks")
            links = top;
    ASSERT_NE(links, nullptr);
    const QRect area = links->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(links->frameGeometry()));

    // A place remembered on a larger screen: the window comes back whole.
    links->hide();
    // A saved place wider than the area and starting near its bottom-right corner must still be
    // fitted when the window is shown again.
    links->setGeometry(area.right() - 100, area.bottom() - 50, area.width() + 200, 300);
    links->show();
    EXPECT_TRUE(area.contains(links->frameGeometry()))
        << links->frameGeometry().x() << ',' << links->frameGeometry().y();

    QTest::keyClick(links, Qt::Key_Escape);
    EXPECT_FALSE(links->isVisible());
}

} // namespace
