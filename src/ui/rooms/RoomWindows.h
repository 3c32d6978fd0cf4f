#pragma once
// The rooms part's windows and menus: the room list ("YCHT" and "YMSG"), the server's rooms
// ("VCHT"), the groups window ("YCHT"), the create-room dialog, the goto and invite questions, one invitation window per
// inviter, and the Rooms menu with its favourites and history.

#include <QHash>
#include <QObject>
#include <QPointer>

class QMenu;
class ChatWindow;
class CreateRoomDialog;
class GroupsWindow;
class InviteDialog;
class LogonDialog;
class RoomListWindow;
class ServerRoomsWindow;
class VovuClient;
struct Invitation;

class RoomWindows : public QObject {
    Q_OBJECT
public:
    RoomWindows(VovuClient& client, ChatWindow& chat, LogonDialog& logon, QObject* parent = nullptr);
    ~RoomWindows() override;

    // "Change Room", "/roomlist" and the start-room button: the room list of the server kind.
    void ChangeRoom();
    void OpenRoomList();
    void OpenServerRooms();
    // The server's rooms as last read, without asking again (the iVovu answer opens it).
    void ShowServerRooms();
    void CreateRoom();
    void AskGotoUser();
    void AskInviteUser();
    // "My Y! Groups" ("YCHT" only): the groups window, its first page asked for when empty.
    void OpenGroups();
    // Rebuilds the Rooms menu (it is filled each time it opens).
    void FillRoomsMenu(QMenu* menu);

    RoomListWindow* RoomList() const { return roomList_; }
    ServerRoomsWindow* ServerRooms() const { return serverRooms_; }
    CreateRoomDialog* CreateDialog() const { return create_; }
    GroupsWindow* GroupsList() const { return groups_; }
    // The open invitation window of an inviter, if any.
    InviteDialog* InviteWindow(const QByteArray& inviter) const;

signals:
    // "Manage Favorite Rooms": the preferences dialog's page of favourites.
    void ManageFavouritesWanted();

private:
    void ShowInvitation(const Invitation& invitation, bool newWindow);
    void RoomChosen(const QByteArray& argument);

    VovuClient& client_;
    ChatWindow& chat_;
    LogonDialog& logon_;
    RoomListWindow* roomList_ = nullptr;
    ServerRoomsWindow* serverRooms_ = nullptr;
    CreateRoomDialog* create_ = nullptr;
    GroupsWindow* groups_ = nullptr;
    QHash<QByteArray, QPointer<InviteDialog>> invites_; // by lower-case inviter
};
