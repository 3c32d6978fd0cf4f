#pragma once
// The other ways into a room besides the room list: favourites, the five-place history, going to
// a user, inviting and being invited, creating a room, and the server's own room table
// ("VCHT" and iVovu). Everything ends in a command through SendData or a web request; windows
// show what the signals report.

#include "rooms/Invitations.h"
#include "rooms/RoomHistory.h"
#include "rooms/ServerRoomList.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class SessionContext;
class RoomUserList;
class RoomListPages;
class Groups;
class HttpDownload;

// What the create-room dialog asks for.
struct NewRoom {
    QByteArray title;
    QByteArray welcome;
    QByteArray categoryTag; // the selected tree node's tag
    bool privateAccess = false;
    bool secured = false;
};

class Rooms : public QObject {
    Q_OBJECT
public:
    Rooms(SessionContext& client, RoomUserList& users, QObject* parent = nullptr);
    ~Rooms() override;

    // Whether a name is on the buddy list (letter case aside); the buddy list plugs itself in.
    using BuddyCheck = std::function<bool(const QByteArray& name)>;
    void SetBuddyCheck(BuddyCheck check) { isBuddy_ = std::move(check); }

    // Start-up: the stored history places.
    void LoadHistory();
    const QList<QByteArray>& History() const { return history_.Places(); }
    void AddRoomtoHistory(const QByteArray& room);
    void ClearHistory();

    QList<QByteArray> Favourites() const;
    // The current room into the favourites and "favrooms.dat"; false when it was there already
    // (nothing written) or there is no current room.
    bool AddCurrentRoom();
    bool AddFavourite(const QByteArray& room);
    bool RemoveFavourite(const QByteArray& room);

    // Joins a room of a menu, the room list or an invitation.
    void Join(const QByteArray& room);
    // Nothing is sent for an empty name.
    void GotoUser(const QByteArray& name);
    void Invite(const QByteArray& name);

    // An invitation that arrived: dropped by "InviteState" or the ignore list, shown in the
    // inviter's window, or told in a line when too many windows are open.
    void ProcessInvite(const Invitation& invitation);
    void InvitationClosed(const QByteArray& inviter);
    void Accept(const Invitation& invitation);
    InviteWindows& InviteWindowList() { return inviteWindows_; }

    // Creating a room, per server kind.
    void CreateRoom(const NewRoom& room);
    // The web request that creates a room on the "YCHT" service.
    QUrl CreateRoomUrl(const NewRoom& room) const;

    // The server's room table: asked for ("VCHT": command 201 with the current room), replaced by
    // an answer that holds rows.
    void RequestServerRooms();
    void SetServerRooms(const QList<ServerRoom>& rows);
    const QList<ServerRoom>& ServerRooms() const { return serverRooms_; }

    // The two room-list pages of the "YCHT" service.
    RoomListPages& Pages() { return *pages_; }
    // The user's groups of the "YCHT" service.
    Groups& GroupList() { return *groups_; }

signals:
    void HistoryChanged();
    void FavouritesChanged();
    // newWindow false: the inviter's window is open and shows this invitation instead.
    void InvitationWanted(const Invitation& invitation, bool newWindow);
    void ServerRoomsChanged();

private:
    SessionContext& client_;
    RoomUserList& users_;
    RoomHistory history_;
    InviteWindows inviteWindows_;
    BuddyCheck isBuddy_;
    QList<ServerRoom> serverRooms_;
    std::unique_ptr<RoomListPages> pages_;
    std::unique_ptr<Groups> groups_;
    std::unique_ptr<HttpDownload> web_;
};
