// End to end with vesperserv and real windows on the "YCHT" door: a client of this process signs
// in on the web door and the room-chat door, creates a room with the create-room dialog (a web
// request with its cookies) and finds it in the room list; another opens its groups, pages
// through them and joins a group's room from the groups window.

#include "Programs.h"

// The windows exist only in a build with widgets, as the programs do.
#ifndef VOVU_NO_PROGRAMS

#include "client/VovuClient.h"
#include "rooms/Groups.h"
#include "rooms/Rooms.h"
#include "session/LogonUrl.h"
#include "support/FakeDesktop.h"
#include "ui/common/Windows.h"
#include "ui/rooms/CreateRoomDialog.h"
#include "ui/rooms/GroupsWindow.h"
#include "ui/rooms/RoomListWindow.h"
#include "ui/rooms/RoomWindows.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

// The server's groups: rooms named "*g." and the group's name.
const QList<QByteArray> kGroups = {
    "Knitters",
    "Amateur Astronomers",
    "Bread Bakers",
    "Chess Club",
    "Classic Cars",
    "Cyclists",
    "Folk Dancers",
    "Garden Swap",
    "Hill Walkers",
    "Jazz Records",
    "Model Railways",
    "Origami",
    "Photo Walks",
    "Poetry Circle",
    "Pottery",
    "Quiz Night",
    "Rock Climbing",
    "Sailing",
    "Sci-Fi Books",
    "Sourdough",
    "Stamp Trading",
    "Table Tennis",
    "Watercolours",
    "Woodworking",
};

QString RoomsFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(u"rooms"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QByteArray& group : kGroups)
        file.write("*g." + group + ":1\tThe room of " + group + "\n");
    return path;
}

// A vesperserv with its YCHT room-chat door and its web door, and the groups' rooms.
struct YchtServer {
    QTemporaryDir data;
    Program program;
    quint16 ycht = 0;
    quint16 web = 0;

    YchtServer()
        : program(QStringLiteral(VESPERSERV_PROGRAM),
              {u"--address"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s, u"--messenger-port"_s, u"off"_s, u"--ycht-port"_s,
                  u"0"_s, u"--ivovu-port"_s, u"off"_s, u"--web-port"_s, u"0"_s, u"--data-dir"_s, data.path(),
                  u"--rooms"_s, RoomsFile(data)})
    { }
    bool Started()
    {
        const QRegularExpression room(u"YCHT door on 127\\.0\\.0\\.1:(\\d+)"_s);
        const QRegularExpression door(u"web door on 127\\.0\\.0\\.1:(\\d+)"_s);
        return fake::WaitUntil(
            [&] {
                const QString log = QString::fromLatin1(program.output);
                ycht = static_cast<quint16>(room.match(log).captured(1).toUInt());
                web = static_cast<quint16>(door.match(log).captured(1).toUInt());
                return ycht != 0 && web != 0;
            },
            kTimeoutMs);
    }
};

// A client with its windows in this process, every web page of its profile at the server's web
// door, logged on at the YCHT door ("Java" on the Yahoo! tab).
struct YchtClient {
    TestClient t;
    Windows windows{t.client};

    YchtClient(const YchtServer& server, const QString& user)
    {
        windows.Start();
        const QString info = t.ProgramFile(u"vverinfo.ini"_s);
        const QByteArray door = "http://127.0.0.1:" + QByteArray::number(server.web);
        for (const char* host : {"LoginHost", "ChatHost", "GroupsHost"})
            EXPECT_TRUE(WriteIniValue("WebHosts", host, door, info));
        EXPECT_TRUE(WriteIniValue("WebHosts", "CookieDomain", "127.0.0.1", info));
        EXPECT_TRUE(WriteIniValue("YCHT", "RoomServer", "127.0.0.1:" + QByteArray::number(server.web), info));
        const QString address = u"ycht://%1:pw@127.0.0.1:%2/Lobby:1"_s.arg(user).arg(server.ycht);
        windows.Logon().LogOnWith(std::get<LogonUrl>(ParseLogonUrl(address)));
    }
    VovuClient& Client() { return t.client; }
    bool InRoom(const QByteArray& room)
    {
        return fake::WaitUntil([&] { return t.client.Context().Session().RoomName == room; }, kTimeoutMs);
    }
    QString Trace() const { return QString::fromLatin1(t.lines.join('\n')) + u'\n' + t.Boxes().join(u'\n'); }
};

void Shot(QWidget& widget, const QString& name)
{
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull());
    if (const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(image.save(dir + u'/' + name));
    }
}

void ClickItem(QAbstractItemView* view, const QRect& rect)
{
    view->scrollTo(view->indexAt(rect.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

QListWidgetItem* FindLine(QListWidget* list, const QString& start)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().startsWith(start))
            return list->item(i);
    }
    return nullptr;
}

QAction* MenuEntry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

TEST(YchtRoomsEndToEnd, ARoomCreatedWithTheDialogIsOpenOnTheServer)
{
    YchtServer server;
    ASSERT_TRUE(server.Started()) << server.program.output.toStdString();
    YchtClient ann(server, u"ann"_s);
    ASSERT_TRUE(ann.InRoom("Lobby:1")) << ann.Trace().toStdString() << server.program.output.toStdString();
    RoomWindows& rooms = ann.windows.RoomDialogs();

    rooms.CreateRoom();
    CreateRoomDialog* dialog = rooms.CreateDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->Title()->text(), u"ann's Private Room"_s);
    dialog->Title()->setText(u"Ann's Den"_s);
    const auto general = dialog->Categories()->findItems(u"General Vovu"_s, Qt::MatchExactly);
    ASSERT_EQ(general.size(), 1);
    dialog->Categories()->setCurrentItem(general.first());
    QPushButton* create = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == u"Create my &Room"_s)
            create = b;
    }
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(fake::WaitUntil([&] { return server.program.Said("ann opened Ann's Den:1 from the web"); }, kTimeoutMs))
        << server.program.output.toStdString();

    // The room is open on the server before anyone is in it: the room list shows it among the
    // rooms users opened in its category, and a click enters it.
    rooms.OpenRoomList();
    RoomListWindow* list = rooms.RoomList();
    ASSERT_NE(list, nullptr);
    const auto category = list->Tree()->findItems(u"General Vovu"_s, Qt::MatchExactly);
    ASSERT_EQ(category.size(), 1);
    list->OpenCategory(category.first());
    ASSERT_TRUE(
        fake::WaitUntil([&] { return FindLine(list->UserList(), u"Ann's Den:1 (0)"_s) != nullptr; }, kTimeoutMs))
        << list->StatusPanel()->text().toStdString();
    ClickItem(list->UserList(), list->UserList()->visualItemRect(FindLine(list->UserList(), u"Ann's Den:1 (0)"_s)));
    ASSERT_TRUE(ann.InRoom("Ann's Den:1"));
}

TEST(YchtRoomsEndToEnd, TheGroupsWindowPagesAndJoinsAGroupRoom)
{
    YchtServer server;
    ASSERT_TRUE(server.Started()) << server.program.output.toStdString();
    YchtClient bea(server, u"bea"_s);
    ASSERT_TRUE(bea.InRoom("Lobby:1")) << bea.Trace().toStdString() << server.program.output.toStdString();
    RoomWindows& rooms = bea.windows.RoomDialogs();

    // "My Y! Groups" of the Rooms menu, open on this service.
    QMenu* menu = bea.windows.Chat().RoomsMenu();
    rooms.FillRoomsMenu(menu);
    QAction* groupsEntry = MenuEntry(menu, u"My Y! Groups"_s);
    ASSERT_NE(groupsEntry, nullptr);
    ASSERT_TRUE(groupsEntry->isEnabled());
    groupsEntry->trigger();
    GroupsWindow* window = rooms.GroupsList();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), u"Yahoo! Groups"_s);
    QListWidget* list = window->List();
    ASSERT_TRUE(fake::WaitUntil([&] { return list->count() == 20; }, kTimeoutMs))
        << window->StatusLabel()->text().toStdString();
    EXPECT_EQ(window->CountLabel()->text(), u"1 - 20 of 24"_s);
    EXPECT_TRUE(window->NextButton()->isVisible());
    EXPECT_FALSE(window->PreviousButton()->isVisible());
    Shot(*window, u"groups.png"_s);

    QTest::mouseClick(window->NextButton(), Qt::LeftButton);
    ASSERT_TRUE(fake::WaitUntil([&] { return list->count() == 4; }, kTimeoutMs))
        << window->StatusLabel()->text().toStdString();
    EXPECT_EQ(window->CountLabel()->text(), u"21 - 24 of 24"_s);
    EXPECT_FALSE(window->NextButton()->isVisible());
    EXPECT_TRUE(window->PreviousButton()->isVisible());
    QTest::mouseClick(window->PreviousButton(), Qt::LeftButton);
    ASSERT_TRUE(fake::WaitUntil([&] { return list->count() == 20; }, kTimeoutMs));

    const auto knitters = list->findItems(u"Knitters"_s, Qt::MatchExactly);
    ASSERT_EQ(knitters.size(), 1);
    list->setCurrentItem(knitters.first());
    QTest::mouseClick(window->JoinButton(), Qt::LeftButton);
    ASSERT_TRUE(bea.InRoom("*g.Knitters:1")) << window->StatusLabel()->text().toStdString();
    EXPECT_FALSE(window->isVisible());
}

} // namespace

#endif
