/*
 * Owns the room-related windows and builds the Rooms menu of the chat window. It also routes each
 * choice to a join or another request on the client's Rooms object. Most windows are created on
 * first use, parented to the chat window, and reused after that. Invitation dialogs are top-level
 * and hash to their inviter under a lower-case key, and that hash entry is removed when a dialog
 * is destroyed. The session's protocol kind decides which room window "Change Room" opens and
 * which create-room path is used. The menu is rebuilt from the current connection, session and
 * Rooms state each time it is about to show.
 */
#include "ui/rooms/RoomWindows.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "display/DisplayPipeline.h"
#include "ichat/IchatSession.h"
#include "rooms/Groups.h"
#include "rooms/Rooms.h"
#include "session/Connection.h"
#include "session/Prompter.h"
#include "ui/chat/ChatWindow.h"
#include "ui/logon/LogonDialog.h"
#include "ui/rooms/CreateRoomDialog.h"
#include "ui/rooms/GroupsWindow.h"
#include "ui/rooms/InviteDialog.h"
#include "ui/rooms/RoomListWindow.h"
#include "ui/rooms/ServerRoomsWindow.h"

#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <utility>

RoomWindows::RoomWindows(VovuClient& client, ChatWindow& chat, LogonDialog& logon, QObject* parent)
    : QObject(parent), client_(client), chat_(chat), logon_(logon)
{
    Rooms& rooms = client.Rooms();
    connect(&rooms, &Rooms::InvitationWanted, this, &RoomWindows::ShowInvitation);
    // A server's room list (asked for, or the iVovu answer) shows in its window.
    connect(&rooms, &Rooms::ServerRoomsChanged, this, &RoomWindows::ShowServerRooms);
    // The logon dialog's start-room button opens the same room list. RoomChosen then fills in the
    // start room instead of joining.
    connect(logon.StartRoomButton(), &QPushButton::clicked, this, &RoomWindows::OpenRoomList);
    connect(chat.RoomsMenu(), &QMenu::aboutToShow, this, [this] { FillRoomsMenu(chat_.RoomsMenu()); });
    // The first fill gives the menu its entries before it has ever been opened.
    FillRoomsMenu(chat.RoomsMenu());
}

RoomWindows::~RoomWindows()
{
    // The hash is emptied before the dialogs are deleted. Each dialog's destroyed handler removes
    // its key and reports the close, and it must not change the hash while this loop walks over
    // it. QPointer entries whose dialogs are already gone are null, and deleting null does
    // nothing.
    const auto windows = std::exchange(invites_, {});
    for (const auto& window : windows)
        delete window.data();
}

void RoomWindows::ChangeRoom()
{
    const VovuSession& s = client_.Context().Session();
    // VCHT asks the server and shows the server's room window. iVovu only asks, and its answer
    // arrives as ServerRoomsChanged, which opens that window. Every other kind opens the category
    // room list.
    if (s.Is(ProtocolKind::Vcht))
        OpenServerRooms();
    else if (s.Is(ProtocolKind::Ivovu))
        client_.Ichat().RequestRoomList();
    else
        OpenRoomList();
}

void RoomWindows::OpenRoomList()
{
    if (!roomList_) {
        // The window is parented to the chat window, so it is created once and destroyed with it.
        // The name that RoomChosen also carries is not used here.
        roomList_ = new RoomListWindow(client_, &chat_);
        connect(roomList_, &RoomListWindow::RoomChosen, this,
            [this](const QByteArray& argument, const QByteArray&) { RoomChosen(argument); });
    }
    roomList_->show();
    roomList_->raise();
    roomList_->activateWindow();
}

void RoomWindows::RoomChosen(const QByteArray& argument)
{
    // While the logon dialog is showing, the chosen room becomes the start room and nothing is
    // joined.
    if (logon_.isVisible()) {
        logon_.SetStartRoom(argument);
        return;
    }
    client_.Rooms().Join(argument);
}

void RoomWindows::OpenServerRooms()
{
    // The request is sent first, and the window then opens at once with the rooms as last read.
    // ServerRoomsWindow refills itself when the answer changes the list.
    client_.Rooms().RequestServerRooms();
    ShowServerRooms();
}

void RoomWindows::ShowServerRooms()
{
    if (!serverRooms_)
        serverRooms_ = new ServerRoomsWindow(client_.Rooms(), &chat_);
    serverRooms_->show();
    serverRooms_->raise();
}

void RoomWindows::CreateRoom()
{
    const VovuSession& s = client_.Context().Session();
    // YCHT and YMSG reuse one create dialog and Prepare it each time it is shown. Other kinds only
    // ask for a name. That name is offered as the alias plus "'s Private Room", so the alias "bob"
    // gives "bob's Private Room".
    if (s.Is(ProtocolKind::Ycht) || s.Is(ProtocolKind::Ymsg)) {
        if (!create_)
            create_ = new CreateRoomDialog(client_, &chat_);
        create_->Prepare();
        create_->show();
        create_->raise();
        return;
    }
    client_.Context().Ui().AskText(tr("Create Private Room"), tr("Name of Room"),
        Text1252::ToUnicode(s.Alias + "'s Private Room"), [this](const QString& name) {
            client_.Rooms().CreateRoom(NewRoom{Text1252::FromUnicode(name), {}, {}, false, false});
        });
}

void RoomWindows::AskGotoUser()
{
    // The typed name is converted to Windows-1252 bytes before Rooms gets it. Cancelling sends
    // nothing.
    client_.Context().Ui().AskText(tr("Goto User:"), tr("Goto.."), {},
        [this](const QString& name) { client_.Rooms().GotoUser(Text1252::FromUnicode(name)); });
}

void RoomWindows::AskInviteUser()
{
    client_.Context().Ui().AskText(tr("Invite User:"), tr("Invite"), {},
        [this](const QString& name) { client_.Rooms().Invite(Text1252::FromUnicode(name)); });
}

void RoomWindows::OpenGroups()
{
    if (!groups_)
        groups_ = new GroupsWindow(client_.Rooms().GroupList(), &chat_);
    groups_->show();
    groups_->raise();
    // Open runs on every call, after the window is shown, whether the window is new or reused.
    client_.Rooms().GroupList().Open();
}

void RoomWindows::FillRoomsMenu(QMenu* menu)
{
    // The menu is rebuilt from scratch each time, so each enabled state and tooltip reflects the
    // moment it opens.
    menu->clear();
    Rooms& rooms = client_.Rooms();
    const bool connected = client_.Context().Connection().IsConnected();
    // An action that needs the server is disabled while offline and says why in its tooltip.
    // Change Room is left out, so the room list can still be used to pick a start room.
    const auto needsConnection = [connected](QAction* action) {
        action->setEnabled(connected);
        if (!connected)
            action->setToolTip(QStringLiteral("Log on first"));
    };
    menu->setToolTipsVisible(true);
    menu->addAction(QStringLiteral("Change Room"), this, &RoomWindows::ChangeRoom);
    needsConnection(menu->addAction(QStringLiteral("Create Room..."), this, &RoomWindows::CreateRoom));
    needsConnection(menu->addAction(QStringLiteral("Goto User..."), this, &RoomWindows::AskGotoUser));
    needsConnection(menu->addAction(QStringLiteral("Invite User..."), this, &RoomWindows::AskInviteUser));
    QAction* groups = menu->addAction(QStringLiteral("My Y! Groups"), this, &RoomWindows::OpenGroups);
    groups->setEnabled(client_.Context().Session().Is(ProtocolKind::Ycht));
    if (!groups->isEnabled())
        groups->setToolTip(
            QStringLiteral("Groups are rooms of the Yahoo! chat service: log on there with the Java protocol"));
    menu->addSeparator();

    QMenu* favourites = menu->addMenu(QStringLiteral("Favorite Rooms"));
    const QList<QByteArray> favourite = rooms.Favourites();
    favourites->setToolTipsVisible(true);
    if (favourite.isEmpty()) {
        QAction* none = favourites->addAction(QStringLiteral("No Favorite Rooms"));
        none->setEnabled(false);
        none->setToolTip(QStringLiteral("Enter a room and choose \"Add Current Room\" to keep it here"));
    }
    for (const QByteArray& room : favourite)
        needsConnection(favourites->addAction(ShownName(room), this, [this, room] { client_.Rooms().Join(room); }));
    favourites->addSeparator();
    favourites->addAction(QStringLiteral("Manage Favorite Rooms"), this, &RoomWindows::ManageFavouritesWanted);
    QAction* add =
        menu->addAction(QStringLiteral("Add Current Room"), this, [this] { client_.Rooms().AddCurrentRoom(); });
    // Adding needs a current room, which is a non-empty RoomName in the session.
    add->setEnabled(!client_.Context().Session().RoomName.isEmpty());
    if (!add->isEnabled())
        add->setToolTip(QStringLiteral("Enter a room first"));
    QMenu* remove = menu->addMenu(QStringLiteral("Remove Favorite Room"));
    // The submenu is disabled when there are no favourites. Its tooltip sits on the submenu's own
    // action, because the submenu has no entries to carry one.
    remove->setEnabled(!favourite.isEmpty());
    if (favourite.isEmpty())
        remove->menuAction()->setToolTip(QStringLiteral("There are no favorite rooms to remove"));
    for (const QByteArray& room : favourite)
        remove->addAction(ShownName(room), this, [this, room] { client_.Rooms().RemoveFavourite(room); });
    menu->addSeparator();

    QMenu* history = menu->addMenu(QStringLiteral("Room History"));
    history->setToolTipsVisible(true);
    if (rooms.History().isEmpty()) {
        QAction* none = history->addAction(QStringLiteral("No Room History"));
        none->setEnabled(false);
        none->setToolTip(QStringLiteral("The last five rooms entered show here"));
    }
    for (const QByteArray& room : rooms.History())
        needsConnection(history->addAction(ShownName(room), this, [this, room] { client_.Rooms().Join(room); }));
    QAction* clear = menu->addAction(QStringLiteral("Clear Room History"), this, [this] {
        client_.Rooms().ClearHistory();
        client_.Display().PrintText(
            "*** The room history now lists only the room you are in.", client_.Display().Colors().speech);
    });
    // Clearing keeps the room one is in: with nothing else listed there is nothing to clear.
    const QByteArray& current = client_.Context().Session().RoomName;
    const QList<QByteArray> others = rooms.History();
    // For example, a history of only the current room disables Clear, and a history of the current
    // room plus "lobby" enables it. When no room has been entered, current is empty, so any
    // non-empty history enables Clear.
    clear->setEnabled(std::any_of(others.begin(), others.end(), [&](const QByteArray& r) { return r != current; }));
    if (!clear->isEnabled())
        clear->setToolTip(QStringLiteral("The room history lists no other room than this one"));
}

InviteDialog* RoomWindows::InviteWindow(const QByteArray& inviter) const
{
    // The key is lower-cased, so "Bob" and "bob" find the same window. The QPointer turns null
    // once the dialog is deleted, so a closed window gives nullptr.
    return invites_.value(inviter.toLower()).data();
}

void RoomWindows::ShowInvitation(const Invitation& invitation, bool newWindow)
{
    const QByteArray key = invitation.inviter.toLower();
    InviteDialog* window = invites_.value(key).data();
    // Without newWindow, a live dialog for the same inviter is reused and shows the newer
    // invitation. With newWindow, a new dialog is made, and insert points the key at it.
    if (!newWindow && window) {
        window->Show(invitation);
        return;
    }
    // The dialog has no parent. It is a separate top-level window that lives until it is closed,
    // and WA_DeleteOnClose then deletes it.
    window = new InviteDialog(invitation);
    invites_.insert(key, window);
    connect(window, &InviteDialog::Accepted, this,
        [this](const Invitation& accepted) { client_.Rooms().Accept(accepted); });
    connect(window, &InviteDialog::PmWanted, &chat_, &ChatWindow::StartPrivateMessage);
    // The inviter is captured in its original case for Rooms, while the hash uses the lower-case
    // key.
    connect(window, &QObject::destroyed, this, [this, key, inviter = invitation.inviter] {
        invites_.remove(key);
        client_.Rooms().InvitationClosed(inviter);
    });
    window->show();
    window->raise();
}
