// End to end with vesperserv and real windows: two vchat programs sit in their rooms; a client in
// this process finds those rooms in the server's room list and in the room-list pages of the web
// door and joins by clicking, invites a second client of this process, which accepts and lands
// in the room, and logs off and on again without a restart.

#include "Programs.h"

// The windows exist only in a build with widgets, as the programs do.
#ifndef VOVU_NO_PROGRAMS

#include "client/VovuClient.h"
#include "display/DisplayPipeline.h"
#include "rooms/Rooms.h"
#include "session/Connection.h"
#include "session/LogonUrl.h"
#include "support/FakeDesktop.h"
#include "ui/common/Windows.h"
#include "ui/rooms/InviteDialog.h"
#include "ui/rooms/RoomListWindow.h"
#include "ui/rooms/RoomWindows.h"
#include "ui/rooms/ServerRoomsWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

// A vesperserv with its room-chat and web doors.
struct RoomServer {
    QTemporaryDir data;
    Program program;
    quint16 vcht = 0;
    quint16 web = 0;

    RoomServer()
        : program(QStringLiteral(VESPERSERV_PROGRAM),
              {u"--address"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s, u"--messenger-port"_s, u"off"_s, u"--ycht-port"_s,
                  u"off"_s, u"--ivovu-port"_s, u"off"_s, u"--web-port"_s, u"0"_s, u"--data-dir"_s, data.path()})
    { }
    bool Started()
    {
        const QRegularExpression room(u"listening on 127\\.0\\.0\\.1:(\\d+)"_s);
        const QRegularExpression door(u"web door on 127\\.0\\.0\\.1:(\\d+)"_s);
        return fake::WaitUntil(
            [&] {
                const QString log = QString::fromLatin1(program.output);
                vcht = static_cast<quint16>(room.match(log).captured(1).toUInt());
                web = static_cast<quint16>(door.match(log).captured(1).toUInt());
                return vcht != 0 && web != 0;
            },
            kTimeoutMs);
    }
    QString Address(const QString& user, const QString& room) const
    {
        return u"vcht://%1@127.0.0.1:%2/%3"_s.arg(user).arg(vcht).arg(room);
    }
};

// A client with its windows in this process, its profile pointed at the server.
struct WindowedClient {
    TestClient t;
    Windows windows{t.client};

    WindowedClient(const RoomServer& server, const QString& user, const QString& room)
    {
        windows.Start();
        const QString info = t.ProgramFile(u"vverinfo.ini"_s);
        EXPECT_TRUE(WriteIniValue("YCHT", "RoomServer", "127.0.0.1:" + QByteArray::number(server.web), info));
        EXPECT_TRUE(WriteIniValue("Server-VesperServ", "127.0.0.1", QByteArray::number(server.vcht), info));
        windows.Logon().LogOnWith(std::get<LogonUrl>(ParseLogonUrl(server.Address(user, room))));
    }
    VovuClient& Client() { return t.client; }
    bool InRoom(const QByteArray& room)
    {
        return fake::WaitUntil([&] { return t.client.Context().Session().RoomName == room; }, kTimeoutMs);
    }
};

void Shot(QWidget& widget, const QString& name)
{
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(image.save(dir + u'/' + name));
    }
}

QTreeWidgetItem* FindRow(QTreeWidget* list, const QString& room)
{
    const auto found = list->findItems(room, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

QListWidgetItem* FindLine(QListWidget* list, const QString& start)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().startsWith(start))
            return list->item(i);
    }
    return nullptr;
}

void Click(QAbstractItemView* view, const QRect& rect, bool twice = false)
{
    view->scrollTo(view->indexAt(rect.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

TEST(RoomsEndToEnd, FindRoomsInviteAndLogOnAgain)
{
    RoomServer server;
    ASSERT_TRUE(server.Started()) << server.program.output.toStdString();
    QTemporaryDir dirB, dirC;
    Program bea(
        QStringLiteral(VCHAT_PROGRAM), {u"--profile"_s, MakeProfile(dirB), server.Address(u"Bea"_s, u"Music:1"_s)});
    Program cid(
        QStringLiteral(VCHAT_PROGRAM), {u"--profile"_s, MakeProfile(dirC), server.Address(u"Cid"_s, u"Sports:2"_s)});

    WindowedClient ann(server, u"Ann"_s, u"Lobby:1"_s);
    ASSERT_TRUE(ann.InRoom("Lobby:1"));
    RoomWindows& rooms = ann.windows.RoomDialogs();

    // "Change Room" on VesperServ: the server's rooms with their users; asked again until both
    // other clients are in.
    ann.windows.Chat().ChangeRoomAction()->trigger();
    ServerRoomsWindow* serverRooms = rooms.ServerRooms();
    ASSERT_NE(serverRooms, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(serverRooms));
    ASSERT_TRUE(fake::WaitUntil(
        [&] {
            const QTreeWidgetItem* music = FindRow(serverRooms->List(), u"Music:1"_s);
            const QTreeWidgetItem* sports = FindRow(serverRooms->List(), u"Sports:2"_s);
            if (music && sports)
                return music->text(1) == u"1: Bea"_s && sports->text(1) == u"1: Cid"_s;
            ann.Client().Rooms().RequestServerRooms();
            return false;
        },
        kTimeoutMs))
        << bea.output.toStdString() << cid.output.toStdString();
    Click(serverRooms->List(), serverRooms->List()->visualItemRect(FindRow(serverRooms->List(), u"Music:1"_s)), true);
    ASSERT_TRUE(ann.InRoom("Music:1"));
    EXPECT_FALSE(serverRooms->isVisible());

    // The room-list pages of the web door: the rooms users opened are under "General Vovu".
    rooms.OpenRoomList();
    RoomListWindow* list = rooms.RoomList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    const auto general = list->Tree()->findItems(u"General Vovu"_s, Qt::MatchExactly);
    ASSERT_EQ(general.size(), 1);
    Click(list->Tree(), list->Tree()->visualItemRect(general.first()));
    ASSERT_TRUE(fake::WaitUntil([&] { return FindLine(list->UserList(), u"Sports:2 (1)"_s) != nullptr; }, kTimeoutMs))
        << list->StatusPanel()->text().toStdString();
    EXPECT_EQ(list->ServerPanel()->text(), u"Server: 127.0.0.1:"_s + QString::number(server.web));
    Shot(*list, u"roomlist.png"_s);
    Click(list->UserList(), list->UserList()->visualItemRect(FindLine(list->UserList(), u"Sports:2 (1)"_s)));
    ASSERT_TRUE(ann.InRoom("Sports:2"));
    EXPECT_FALSE(list->isVisible());

    // An invitation: Dee accepts it in its window and lands in Ann's room.
    WindowedClient dee(server, u"Dee"_s, u"Lobby:1"_s);
    ASSERT_TRUE(dee.InRoom("Lobby:1"));
    ann.Client().Rooms().Invite("Dee");
    InviteDialog* invite = nullptr;
    ASSERT_TRUE(fake::WaitUntil(
        [&] { return (invite = dee.windows.RoomDialogs().InviteWindow("Ann")) != nullptr; }, kTimeoutMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(invite));
    EXPECT_EQ(invite->windowTitle(), u"Invite Request"_s);
    EXPECT_TRUE(invite->Text()->text().contains(u"Sports:2"_s)) << invite->Text()->text().toStdString();
    Shot(*invite, u"invitation.png"_s);
    QTest::mouseClick(invite->AcceptButton(), Qt::LeftButton);
    ASSERT_TRUE(dee.InRoom("Sports:2"));

    // The Rooms menu keeps the rooms Ann went through, and her favourite.
    ann.Client().Rooms().AddCurrentRoom();
    ann.Client().Rooms().AddFavourite("Music:1");
    QMenu* menu = ann.windows.Chat().RoomsMenu();
    rooms.FillRoomsMenu(menu);
    QStringList history;
    for (QAction* action : menu->actions()) {
        if (action->text() == u"Room History"_s) {
            for (QAction* place : action->menu()->actions())
                history.append(place->text());
        }
    }
    EXPECT_EQ(history, (QStringList{u"Computers Lobby:1"_s, u"Lobby:1"_s, u"Music:1"_s, u"Sports:2"_s}));
    // One picture: the menu with its favourites and its history open beside it.
    menu->popup(QPoint(0, 0));
    QList<std::pair<QImage, int>> parts = {{menu->grab().toImage(), 0}};
    for (QAction* action : menu->actions()) {
        if (action->text() == u"Room History"_s || action->text() == u"Favorite Rooms"_s) {
            action->menu()->popup(QPoint(0, 0));
            parts.append({action->menu()->grab().toImage(), menu->actionGeometry(action).top()});
            action->menu()->hide();
        }
    }
    menu->hide();
    QImage picture(parts[0].first.width() + 200, parts[0].first.height() + 120, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.drawImage(0, 0, parts[0].first);
        for (qsizetype i = 1; i < parts.size(); ++i)
            painter.drawImage(parts[0].first.width(), parts[i].second, parts[i].first);
    }
    if (const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(picture.save(dir + u"/roomsmenu.png"_s));
    }

    // Log off and on again in the same program: "Disconnect", then "Log On" and its button.
    ann.windows.Chat().DisconnectAction()->trigger();
    EXPECT_FALSE(ann.Client().Context().Connection().IsConnected());
    ann.windows.Chat().LogOnAction()->trigger();
    ASSERT_TRUE(ann.windows.Logon().isVisible());
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(ann.windows.Logon().LogOnButton()->isEnabled());
    QSignalSpy entered(&ann.Client().Display(), &DisplayPipeline::RoomCaptionChanged);
    QTest::mouseClick(ann.windows.Logon().LogOnButton(), Qt::LeftButton);
    ASSERT_TRUE(fake::WaitUntil(
        [&] {
            return !entered.isEmpty() && ann.Client().Context().Connection().IsConnected() &&
                ann.Client().Context().Session().RoomName == "Sports:2";
        },
        kTimeoutMs))
        << ann.t.Boxes().join(u'\n').toStdString() << "\n"
        << ann.t.lines.join('\n').toStdString() << server.program.output.toStdString();
    EXPECT_TRUE(ann.windows.Chat().isVisible());
    EXPECT_EQ(bea.process.state(), QProcess::Running);
    EXPECT_EQ(cid.process.state(), QProcess::Running);
}

} // namespace

#endif
