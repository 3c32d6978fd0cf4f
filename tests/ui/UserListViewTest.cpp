// The user list and the online users window, driven with the mouse offscreen.
#include "ui/chat/UserListView.h"
#include "support/FakeServers.h"
#include "ui/people/OnlineUsersWindow.h"
#include "users/UsersTestSupport.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPixmapCache>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Model = UserListModel;

// Fixture shared by the mouse tests: the users fixture plus a list view over its users, filled
// with a fixed room and shown at 220 by 200 so that every row has a cell rectangle to click.
struct ViewFixture : UsersFixture {
    ViewFixture()
    {
        // The room arrives as one byte string of entries split by \x01, with Cam's entry ending in
        // \x02 instead. The literal is cut after each escape because a hex escape runs on over hex
        // digits: written together, "\x021" or "\x01amy" would each read as one different byte.
        users.PopulateUserList(QByteArray("Bob\x01"
                                          "Me\x01"
                                          "Cam\x02"
                                          "1\x01"
                                          "amy"));
        // The right-click test expects its menu to hold "hug at Cam", built from the word this
        // source returns.
        view.SetEmotionSource([] { return QByteArray("hug"); });
        view.resize(220, 200);
        view.show();
    }
    // Centre of a cell in viewport pixels, where QTest mouse events land. Rows are looked up by
    // lower-case key, so "bob" finds the row shown as "Bob".
    QPoint Cell(const char* key, int column)
    {
        return view.visualRect(users.Model().index(users.Model().RowOf(key), column)).center();
    }
    // Built from the base fixture's users, which as a base sub-object exist before this member.
    UserListView view{users};
};

// A left click on the icon cell flips a user between ignored and normal, so two clicks return Bob
// to IconNormal.
TEST(UserListView, ClickingAnIconTogglesIgnore)
{
    ViewFixture f;
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.Cell("bob", Model::IconColumn));
    EXPECT_EQ(f.users.UserIcon("bob"), Model::IconIgnored);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.Cell("bob", Model::IconColumn));
    EXPECT_EQ(f.users.UserIcon("bob"), Model::IconNormal);
    // The row of one's own name takes no ignore from an icon click.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.Cell("me", Model::IconColumn));
    EXPECT_FALSE(f.users.Ignore().IsIgnored("me"));
    // A click on a name only selects its row.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.Cell("cam", Model::NameColumn));
    // Cam keeps the webcam icon, so the name click toggled nothing.
    EXPECT_EQ(f.users.UserIcon("cam"), Model::IconWebcam);
    EXPECT_EQ(f.view.currentIndex().row(), f.users.Model().RowOf("cam"));
}

// Two double-clicks, on Bob and on one's own row, must yield exactly one PmRequested.
TEST(UserListView, DoubleClickAsksForAPrivateMessageExceptOnOnesOwnRow)
{
    ViewFixture f;
    QSignalSpy pm(&f.view, &UserListView::PmRequested);
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.Cell("bob", Model::NameColumn));
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.Cell("me", Model::NameColumn));
    ASSERT_EQ(pm.count(), 1);
    // The signal carries the name as listed ("Bob"), not the lower-case key.
    EXPECT_EQ(pm.front().front().toByteArray(), "Bob");
}

TEST(UserListView, RightClickOpensTheUserMenu)
{
    ViewFixture f;
    QTest::mouseClick(f.view.viewport(), Qt::RightButton, {}, f.Cell("cam", Model::NameColumn));
    // The menu is looked for among the view's children, so it must be parented to the view. The
    // final wait needs it to leave those children after close.
    auto* menu = f.view.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    QStringList captions;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            captions.append(action->text());
    }
    // Separators are skipped when collecting captions, so the first caption is the first real
    // entry.
    EXPECT_EQ(captions.first(), QStringLiteral("send PM to Cam"));
    EXPECT_TRUE(captions.contains(QStringLiteral("hug at Cam")));
    EXPECT_TRUE(captions.contains(QStringLiteral("View Webcam")));
    // Triggering the entry by its caption runs the same path as choosing it, and the test then
    // expects Cam's icon to turn to ignored.
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Ignore Cam"))
            action->trigger();
    }
    EXPECT_EQ(f.users.UserIcon("cam"), Model::IconIgnored);
    menu->close();
    EXPECT_TRUE(fake::WaitUntil([&f] { return !f.view.findChild<QMenu*>(); }));
}

TEST(UserListView, EveryIconIsDrawn)
{
    // Icons 1 to IconWebcam are each rendered at 16 by 16; an icon passes when at least one pixel
    // has non-zero alpha.
    for (int i = 1; i <= Model::IconWebcam; ++i) {
        const QImage image = UserListView::Icon(i).pixmap(16, 16).toImage();
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(painted) << i;
    }
}

// The list's icons are drawn once: repainting the list again and again (a busy room) leaves the
// pictures kept in Qt's pixmap cache, such as smileys and avatars, where they are.
TEST(UserListView, RepaintsLeaveThePixmapCacheToThePictures)
{
    ViewFixture f;
    // The process-wide limit is saved and put back, since other tests share the cache; EXPECT
    // failures do not return early, so the restore always runs.
    const int limit = QPixmapCache::cacheLimit();
    // The 64 by 64 picture takes 64 × 64 × 4 = 16 KB, leaving 240 KB, about 240 pixmaps of 16 × 16
    // at 4 bytes per pixel.
    QPixmapCache::setCacheLimit(256); // KB: room for the picture and a few hundred icons
    QPixmap picture(64, 64);
    picture.fill(Qt::red);
    const QPixmapCache::Key kept = QPixmapCache::insert(picture);
    // If each repaint put fresh pixmaps into the cache, 300 repaints would overflow the 256 KB and
    // push the picture out.
    for (int paint = 0; paint < 300; ++paint)
        f.view.grab();
    QPixmap found;
    // Lookup by key fails once the entry has been evicted.
    EXPECT_TRUE(QPixmapCache::find(kept, &found));
    QPixmapCache::setCacheLimit(limit);
}

// The list is filled in one call with names joined by \x01, while the view is already shown.
TEST(UserListView, TenThousandUsersShowAtOnce)
{
    UsersFixture f;
    UserListView view(f.users);
    view.resize(220, 400);
    view.show();
    QByteArrayList names;
    for (int i = 0; i < 10000; ++i)
        names.append("User" + QByteArray::number(i));
    f.users.PopulateUserList(names.join('\x01'));
    EXPECT_EQ(view.model()->rowCount(), 10000);
    view.scrollToBottom();
    // After scrolling to the bottom, a point 40 pixels in and 2 above the viewport's lower edge
    // lies on the last row; its key is the lower-case "user9999".
    EXPECT_EQ(view.indexAt(QPoint(40, view.viewport()->height() - 2)).data(Model::KeyRole).toByteArray(), "user9999");
}

// People coming and going in every turn of the event loop: the list holds its repaints while the
// churn lasts, draws again once a pace has passed, and then shows the list as it is.
TEST(UserListView, AChurningRoomDrawsAgainOnceAPaceHasPassed)
{
    // Each turn adds GuestN, removes Guest(N-1) and runs the event loop once, so the view sees a
    // change on every turn.
    ViewFixture f;
    constexpr int kTurns = 40;
    for (int turn = 0; turn < kTurns; ++turn) {
        f.users.AddUserName("Guest" + QByteArray::number(turn));
        if (turn > 0)
            f.users.RemoveUserFromRoom("Guest" + QByteArray::number(turn - 1));
        QApplication::processEvents();
    }
    // Both the view and its viewport must have updates enabled again before the grab.
    EXPECT_TRUE(fake::WaitUntil([&] { return f.view.updatesEnabled() && f.view.viewport()->updatesEnabled(); }));
    const QImage shown = f.view.grab().toImage();
    EXPECT_FALSE(shown.isNull());
    // Of the guests only Guest39 is left: turn 39 removed Guest38.
    const int row = f.users.Model().RowOf("guest39");
    ASSERT_NE(row, -1);
    EXPECT_EQ(f.users.Model().RowOf("guest38"), -1);
    // The row must lie inside the viewport, so the last change to the list is on screen.
    EXPECT_TRUE(f.view.viewport()->rect().intersects(f.view.visualRect(f.users.Model().index(row, Model::NameColumn))));
}

// A picture of a dozen users for looking at: written when VOVU_SCREENSHOT_DIR names a folder.
TEST(UserListView, Screenshot)
{
    UsersFixture f;
    // The Nicknames setting is turned on before the list is filled.
    f.client.Context().Settings().Write(Setting::Nicknames, "1");
    f.users.PopulateUserList(QByteArray("Me\x01"
                                        "Bob\x01"
                                        "Cam\x02"
                                        "x\x01"
                                        "Pest\x01"
                                        "Zoe\x01"
                                        "Quiet\x01"
                                        "Lunch\x01"
                                        "Phone\x01"
                                        "Away\x01"
                                        "Home"));
    // Two users added with the same second argument, "Starry".
    f.users.AddUserName("Star1", "Starry");
    f.users.AddUserName("Star2", "Starry");
    // A name holding a control byte and 80 trailing letters, wider than the 200-pixel view.
    f.users.AddUserName(QByteArray("Ctl\x07"
                                   "Name") +
        QByteArray(80, 'z'));
    f.users.SetIgnore("pest", true);
    f.users.SetUserIcon("lunch", Model::IconLunch);
    f.users.SetUserIcon("phone", Model::IconPhone);
    f.users.SetUserIcon("away", Model::IconAway);
    f.users.SetUserIcon("home", Model::IconHome);
    // The clock moves 61 seconds before four users are marked active, so the others have gone that
    // long without activity when the idle names are reset.
    f.Advance(61);
    for (const char* active : {"me", "bob", "zoe", "star1"})
        f.users.MarkUserActive(active);
    f.users.ResetIdleNames();

    UserListView view(f.users);
    view.resize(200, 16 * 20);
    view.show();
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/userlist.png")));
    }
}

// Opening the window sends "SendData 200 " at once and marks a who request as pending.
TEST(OnlineUsersWindow, AsksOnOpeningAndActsOnTheSelectedName)
{
    UsersFixture f("VCHT");
    OnlineUsersWindow window(f.users.Online());
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Chatters Online"));
    EXPECT_EQ(f.actions.calls, QByteArrayList{"SendData 200 "});
    EXPECT_TRUE(f.client.Context().Session().WhoRequestPending);
    // The names arrive as one comma list; row 1 holds "bob", which matches Amy, bob, zed in
    // case-insensitive order.
    f.users.Online().Fill("zed,Amy,bob");
    ASSERT_EQ(window.List()->model()->rowCount(), 3);
    window.List()->setCurrentIndex(window.List()->model()->index(1, 0));
    // Every button except Cancel is clicked in findChildren order, and each acts on the selected
    // "bob", giving the five calls expected below.
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (b->text() != QStringLiteral("Cancel"))
            b->click();
    }
    EXPECT_EQ(
        f.actions.calls, (QByteArrayList{"SendData 200 ", "Goto bob", "SendData 23 bob", "Profile bob", "Pm bob"}));

    // Under the iVovu protocol the invite button is not shown.
    UsersFixture ichat("iVovu");
    OnlineUsersWindow ichatWindow(ichat.users.Online());
    ichatWindow.show();
    EXPECT_FALSE(ichatWindow.InviteButton()->isVisible());
}

} // namespace
