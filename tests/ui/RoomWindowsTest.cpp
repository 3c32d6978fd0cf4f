// The room windows offscreen: hostile room names as plain list text, a click on a line, the
// parental warning decided by the category's id, the rooms menu and one invitation window per
// inviter.
#include "support/FakeDesktop.h"
#include "rooms/RoomListPages.h"
#include "rooms/Rooms.h"
#include "ui/InviteDialog.h"
#include "ui/RoomListWindow.h"
#include "ui/RoomWindows.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

TEST(RoomListWindow, HostileNamesAreOneLineOfTextAndAClickHandsTheRoomOn)
{
    TestClient t;
    t.InstallDataFile(QStringLiteral("catlist.dat"));
    RoomListWindow window(t.client);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.Tree()->topLevelItemCount(), 13);
    t.client.Rooms().Pages().TakePage(
        RoomListPages::List::Public,
        "<a href=\"/vovu/cmd?cmd=join&args=%3Cb%3EBold%3A1\"><b>&lt;b&gt;Bold&lt;/b&gt;\r\n<br>x</b></a> <i>(2)</i>"
        "<a href=\"/vovu/cmd?cmd=join&args=Plain%3A7\"><b>Plain</b></a> <i>(1)</i>");
    QListWidget* list = window.PublicList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("<b>Bold</b>   (2)           "));
    QSignalSpy chosen(&window, &RoomListWindow::RoomChosen);
    window.RoomNumber()->setText(QStringLiteral("5"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(0).toByteArray(), "<b>Bold:5");
    EXPECT_FALSE(window.isVisible());
}

TEST(RoomListWindow, TheRestrictedCategoryAsksFirstWhateverItsName)
{
    TestClient t;
    t.WriteProgramFile(QStringLiteral("catlist.dat"),
                       "x\r\n%START%\r\n0;5100608;Friendly Rooms\r\n1;777;Quiet Corner\r\n0;2715972;Adult Vovu\r\n");
    // The pages are asked of a closed port on this machine.
    t.WriteProgramFile(QStringLiteral("vverinfo.ini"), "[YCHT]\r\nRoomServer=127.0.0.1:9\r\n");
    RoomListWindow window(t.client);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto boxes = [&] { return window.findChildren<QMessageBox*>().size(); };
    window.OpenCategory(window.Tree()->topLevelItem(1));  // named "Adult Vovu", but not the restricted id
    EXPECT_EQ(boxes(), 0);
    window.OpenCategory(window.Tree()->topLevelItem(0)->child(0));  // a child of the restricted id
    ASSERT_EQ(boxes(), 1);
    auto* box = window.findChildren<QMessageBox*>().first();
    box->checkBox()->setChecked(true);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_EQ(t.client.Settings().ReadInt(Setting::RestrictedBypass), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.OpenCategory(window.Tree()->topLevelItem(0));
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 0);
}

TEST(RoomWindows, AFloodOfInvitationsKeepsOneWindowPerInviter)
{
    TestClient t;
    LogOnSession(t.client.Session(), ProtocolKind::Vcht, "me", "me", "Den:4");
    Windows w(t.client);
    RoomWindows& rooms = w.RoomDialogs();
    for (int i = 0; i < 200; ++i)
        t.client.Rooms().ProcessInvite(Invitation{i % 2 ? "Ann" : "Bob", "Room:" + QByteArray::number(i), {}, {}});
    const auto open = [] {
        int n = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            n += qobject_cast<InviteDialog*>(top) != nullptr && top->isVisible();
        return n;
    };
    EXPECT_EQ(open(), 2);
    ASSERT_NE(rooms.InviteWindow("ann"), nullptr);
    EXPECT_EQ(rooms.InviteWindow("ann")->Current().room, "Room:199");
    rooms.InviteWindow("ann")->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rooms.InviteWindow("ann"), nullptr);
    EXPECT_EQ(t.client.Rooms().InviteWindowList().OpenCount(), 1);
}

TEST(RoomWindows, TheRoomsMenuListsFavouritesAndHistory)
{
    TestClient t;
    LogOnSession(t.client.Session(), ProtocolKind::Vcht, "me", "me", "Den:4");
    Windows w(t.client);
    QMenu* menu = w.Chat().RoomsMenu();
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
    EXPECT_EQ(entries(QStringLiteral("Favorite Rooms")), QStringList{QStringLiteral("No Favorite Rooms (off)")});
    t.client.Rooms().AddCurrentRoom();
    t.client.Rooms().AddRoomtoHistory("Den:4");
    EXPECT_EQ(entries(QStringLiteral("Favorite Rooms")), QStringList{QStringLiteral("Den:4 (off)")});  // not connected
    EXPECT_EQ(entries(QStringLiteral("Room History")),
              (QStringList{QStringLiteral("Computers Lobby:1 (off)"), QStringLiteral("Den:4 (off)")}));
}

}  // namespace
