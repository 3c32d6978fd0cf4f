// The room windows offscreen: hostile room names as plain list text, a click on a line, the
// parental warning decided by the category's id, the rooms menu and one invitation window per
// inviter.
#include "ui/rooms/RoomWindows.h"
#include "rooms/Groups.h"
#include "rooms/RoomListPages.h"
#include "rooms/Rooms.h"
#include "storage/KeyedCollection.h"
#include "support/FakeDesktop.h"
#include "ui/common/Windows.h"
#include "ui/preferences/FavouriteRoomsPage.h"
#include "ui/preferences/PreferenceRows.h"
#include "ui/preferences/PreferencesDialog.h"
#include "ui/rooms/GroupsWindow.h"
#include "ui/rooms/InviteDialog.h"
#include "ui/rooms/RoomListWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The page fed below names one room with escaped tags and a line break in its link text; the
// expected row shows the tags as literal characters, drops the break and what follows it, and pads
// the user count with spaces, so the list never renders markup or spans two lines.
TEST(RoomListWindow, HostileNamesAreOneLineOfTextAndAClickHandsTheRoomOn)
{
    TestClient t;
    t.InstallDataFile(QStringLiteral("catlist.dat"));
    RoomListWindow window(t.client);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.Tree()->topLevelItemCount(), 13);
    EXPECT_EQ(window.StatusPanel()->text(), QStringLiteral("Pick a category on the left to see its rooms."));
    // TakePage parses a page of the public room list as if it had been fetched; each of its two
    // join links becomes one row, in page order.
    t.client.Rooms().Pages().TakePage(RoomListPages::List::Public,
        "<a href=\"/vovu/cmd?cmd=join&args=%3Cb%3EBold%3A1\"><b>&lt;b&gt;Bold&lt;/b&gt;\r\n<br>x</b></a> <i>(2)</i>"
        "<a href=\"/vovu/cmd?cmd=join&args=Plain%3A7\"><b>Plain</b></a> <i>(1)</i>");
    QListWidget* list = window.PublicList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("<b>Bold</b>   (2)           "));
    QSignalSpy chosen(&window, &RoomListWindow::RoomChosen);
    // The number typed here replaces the one in the link: the args decode from %3Cb%3EBold%3A1 to
    // "<b>Bold:1", and the room handed on is "<b>Bold:5".
    window.RoomNumber()->setText(QStringLiteral("5"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(0).toByteArray(), "<b>Bold:5");
    EXPECT_FALSE(window.isVisible());
}

TEST(RoomListWindow, TheRestrictedCategoryAsksFirstWhateverItsName)
{
    TestClient t;
    // The leading field sets the depth: Quiet Corner, marked 1, becomes child 0 of Friendly Rooms,
    // and Adult Vovu is the second top-level item.
    t.WriteProgramFile(QStringLiteral("catlist.dat"),
        "x\r\n%START%\r\n0;5100608;Friendly Rooms\r\n1;777;Quiet Corner\r\n0;2715972;Adult Vovu\r\n");
    // The pages are asked of a closed port on this machine.
    t.WriteProgramFile(QStringLiteral("vverinfo.ini"), "[YCHT]\r\nRoomServer=127.0.0.1:9\r\n");
    RoomListWindow window(t.client);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto boxes = [&] { return window.findChildren<QMessageBox*>().size(); };
    window.OpenCategory(window.Tree()->topLevelItem(1)); // named "Adult Vovu", but not the restricted id
    EXPECT_EQ(boxes(), 0);
    window.OpenCategory(window.Tree()->topLevelItem(0)->child(0)); // a child of the restricted id
    ASSERT_EQ(boxes(), 1);
    auto* box = window.findChildren<QMessageBox*>().first();
    // Ticking the box and pressing OK stores RestrictedBypass as 1 in the settings.
    box->checkBox()->setChecked(true);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_EQ(t.client.Context().Settings().ReadInt(Setting::RestrictedBypass), 1);
    // Destroys objects queued with deleteLater, so a closed box no longer counts among the
    // window's children below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With the bypass stored, even the restricted category itself opens without asking.
    window.OpenCategory(window.Tree()->topLevelItem(0));
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 0);
}

TEST(RoomWindows, AFloodOfInvitationsKeepsOneWindowPerInviter)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Den:4");
    Windows w(t.client);
    RoomWindows& rooms = w.RoomDialogs();
    // Even i goes to Bob and odd i to Ann, 100 each; Ann's last is i = 199, so her one window must
    // show Room:199, the newest invitation in place of the older ones.
    for (int i = 0; i < 200; ++i)
        t.client.Rooms().ProcessInvite(Invitation{i % 2 ? "Ann" : "Bob", "Room:" + QByteArray::number(i), {}, {}});
    const auto open = [] {
        int n = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            n += qobject_cast<InviteDialog*>(top) != nullptr && top->isVisible();
        return n;
    };
    EXPECT_EQ(open(), 2);
    // The window is looked up as "ann" although the invitations came from "Ann".
    ASSERT_NE(rooms.InviteWindow("ann"), nullptr);
    EXPECT_EQ(rooms.InviteWindow("ann")->Current().room, "Room:199");
    rooms.InviteWindow("ann")->close();
    // Closing queues the deletion; once it runs, Ann's entry is gone and only Bob's window stays
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rooms.InviteWindow("ann"), nullptr);
    EXPECT_EQ(t.client.Rooms().InviteWindowList().OpenCount(), 1);
}

TEST(RoomWindows, TheRoomsMenuListsFavouritesAndHistory)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Den:4");
    Windows w(t.client);
    QMenu* menu = w.Chat().RoomsMenu();
    // FillRoomsMenu rebuilds the menu on every call, so each lookup sees the current state;
    // disabled entries get " (off)" and a separator shows as an empty string.
    const auto entries = [&](const QString& submenu) {
        w.RoomDialogs().FillRoomsMenu(menu);
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (a->text() == submenu) {
                for (QAction* item : a->menu()->actions())
                    out.append(item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (off)")));
            }
        }
        return out;
    };
    const QString manage = QStringLiteral("Manage Favorite Rooms");
    EXPECT_EQ(entries(QStringLiteral("Favorite Rooms")),
        (QStringList{QStringLiteral("No Favorite Rooms (off)"), {}, manage}));
    // Den:4 is the current room from the log-on above; it becomes a favourite and joins the
    // history after the entry already there.
    t.client.Rooms().AddCurrentRoom();
    t.client.Rooms().AddRoomtoHistory("Den:4");
    EXPECT_EQ(entries(QStringLiteral("Favorite Rooms")),
        (QStringList{QStringLiteral("Den:4 (off)"), {}, manage})); // not connected
    EXPECT_EQ(entries(QStringLiteral("Room History")),
        (QStringList{QStringLiteral("Computers Lobby:1 (off)"), QStringLiteral("Den:4 (off)")}));
}

// "Manage Favorite Rooms": the preferences open at the page of favourites, whose "Add" and
// "Delete" change the list, "favrooms.dat" and the menu at once.
TEST(RoomWindows, ManageFavoriteRoomsOpensThePageOfFavourites)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Den:4");
    Windows w(t.client);
    QMenu* menu = w.Chat().RoomsMenu();
    const auto entry = [&](const QString& submenu, const QString& text) -> QAction* {
        w.RoomDialogs().FillRoomsMenu(menu);
        for (QAction* a : menu->actions()) {
            if (a->text() != submenu)
                continue;
            for (QAction* item : a->menu()->actions()) {
                if (item->text() == text)
                    return item;
            }
        }
        return nullptr;
    };
    // The entry is found by its text in the refilled menu; triggering it must show the preferences
    // dialog with the favourites page visible.
    QAction* manage = entry(QStringLiteral("Favorite Rooms"), QStringLiteral("Manage Favorite Rooms"));
    ASSERT_NE(manage, nullptr);
    manage->trigger();
    PreferencesDialog& prefs = w.Preferences();
    ASSERT_TRUE(prefs.isVisible());
    auto* page =
        qobject_cast<FavouriteRoomsPage*>(prefs.Page(QString::fromLatin1(PreferenceRows::kFavouriteRoomsPage)));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());

    Rooms& rooms = t.client.Rooms();
    QSignalSpy changed(&rooms, &Rooms::FavouritesChanged);
    const auto add = [&](const QString& room) {
        page->RoomBox()->setText(room);
        QTest::mouseClick(page->AddButton(), Qt::LeftButton);
    };
    add(QStringLiteral("Lobby:1"));
    add(QStringLiteral("  "));      // empty: nothing
    add(QStringLiteral("Lobby:1")); // there already: nothing
    add(QStringLiteral("Caf\u00e9 <b>:2"));
    add(QStringLiteral("Den:4"));
    // Only Lobby:1, Café <b>:2 and Den:4 change the list, so the blank entry and the repeat emit
    // no FavouritesChanged: 3 signals for 5 clicks.
    EXPECT_EQ(changed.count(), 3);
    // Names are kept as bytes, with é stored as the single byte 0xE9, and the tag stays literal
    // text in the list and the menu.
    EXPECT_EQ(rooms.Favourites(), (QList<QByteArray>{"Lobby:1", "Caf\xe9 <b>:2", "Den:4"}));
    ASSERT_EQ(page->List()->count(), 3);
    EXPECT_EQ(page->List()->item(1)->text(), QStringLiteral("Caf\u00e9 <b>:2"));
    EXPECT_NE(entry(QStringLiteral("Favorite Rooms"), QStringLiteral("Caf\u00e9 <b>:2")), nullptr);
    if (const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR"); !dir.isEmpty()) {
        prefs.resize(640, 420);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prefs.grab().save(dir + QStringLiteral("/favourites-page.png")));
    }

    // Deleting the selected first row removes Lobby:1 from the favourites, the page and the
    // rebuilt menu together.
    page->List()->setCurrentRow(0);
    QTest::mouseClick(page->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(rooms.Favourites(), (QList<QByteArray>{"Caf\xe9 <b>:2", "Den:4"}));
    EXPECT_EQ(page->List()->count(), 2);
    EXPECT_EQ(entry(QStringLiteral("Favorite Rooms"), QStringLiteral("Lobby:1")), nullptr);
    // Reading favrooms.dat back from disk shows the deletion is already written, with the
    // remaining keys in order.
    KeyedCollection saved;
    ASSERT_EQ(
        saved.LoadFromFile(t.ProgramFile(QStringLiteral("favrooms.dat")), 0), KeyedCollection::LoadResult::Loaded);
    EXPECT_EQ(saved.Keys(), (QList<QByteArray>{"Caf\xe9 <b>:2", "Den:4"}));
}

// "My Y! Groups" is there for the "YCHT" service only; elsewhere it says why not.
TEST(RoomWindows, GroupsAreForTheJavaServiceOnly)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Den:4");
    Windows w(t.client);
    QMenu* menu = w.Chat().RoomsMenu();
    // The menu is refilled on each call, so a change of the session kind shows at the next lookup.
    const auto groups = [&]() -> QAction* {
        w.RoomDialogs().FillRoomsMenu(menu);
        for (QAction* a : menu->actions()) {
            if (a->text() == QStringLiteral("My Y! Groups"))
                return a;
        }
        return nullptr;
    };
    ASSERT_NE(groups(), nullptr);
    // Under Vcht the entry is present but disabled, with a tooltip giving the reason.
    EXPECT_FALSE(groups()->isEnabled());
    EXPECT_FALSE(groups()->toolTip().isEmpty());
    // Switching the kind to Ycht, without logging on again, is enough to enable it.
    t.client.Context().Session().Kind = ProtocolKind::Ycht;
    EXPECT_TRUE(groups()->isEnabled());
}

// The groups window: names of any bytes as one line of text, the count and the page buttons.
TEST(GroupsWindow, APageOfGroups)
{
    TestClient t;
    GroupsWindow window(t.client.Rooms().GroupList());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Yahoo! Groups"));
    // Join stays disabled until a page has put rows in the list.
    EXPECT_FALSE(window.JoinButton()->isEnabled());
    // One row carries escaped tags and a CR LF in its name; the loop adds four more, G42 to G45,
    // for five in all.
    QByteArray page = "My Groups <b> 1 - 20 of 45 </b> Group Name<tr a><a href=\"/x\">&lt;b&gt;Bold\r\nline</a>";
    for (int i = 2; i <= 5; ++i)
        page += "<tr g><a href=\"/g\">G" + QByteArray::number(40 + i) + "</a>";
    t.client.Rooms().GroupList().TakePage(page, 3);
    ASSERT_EQ(window.List()->count(), 5);
    // Entities come out as literal characters and the CR and LF each become a space, hence the two
    // spaces before "line".
    EXPECT_EQ(window.List()->item(0)->text(), QStringLiteral("<b>Bold  line"));
    // The label shows 41 - 45 rather than the page's own 1 - 20, matching page 3 at 20 a page
    // holding five rows; as 45 is the total, Next is hidden and Previous shown.
    EXPECT_EQ(window.CountLabel()->text(), QStringLiteral("41 - 45 of 45"));
    EXPECT_FALSE(window.NextButton()->isVisible());
    EXPECT_TRUE(window.PreviousButton()->isVisible());
    EXPECT_TRUE(window.JoinButton()->isEnabled());
}

} // namespace
