/*
 * Gathers a session's room actions: the room history and favourites, joining, going to a user,
 * inviting, answering invitations, creating rooms and the server's room list. It owns the history,
 * the room-list pages, the groups and an HttpDownload for room creation. Favourites, settings,
 * cookies and the session state come from the SessionContext. Changes to shown data go out as
 * signals (HistoryChanged, FavouritesChanged, InvitationWanted, ServerRoomsChanged). CreateRoom
 * picks how a room is made by the session's protocol kind.
 */
#include "rooms/Rooms.h"

#include "common/WebEncoding.h"
#include "display/DisplayPipeline.h"
#include "rooms/Categories.h"
#include "rooms/Groups.h"
#include "rooms/RoomListPages.h"
#include "session/HttpDownload.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "session/VovuCookieJar.h"
#include "users/RoomUserList.h"

#include <QMetaMethod>
#include <QNetworkCookie>

Rooms::Rooms(SessionContext& client, RoomUserList& users, QObject* parent)
    : QObject(parent), client_(client), users_(users), history_(client.UserStore()),
      pages_(std::make_unique<RoomListPages>(client)), groups_(std::make_unique<Groups>(client)),
      web_(std::make_unique<HttpDownload>(client.Network(), client.Settings()))
{ }

Rooms::~Rooms() = default;

void Rooms::LoadHistory()
{
    history_.Load();
    // HistoryChanged goes out even when no stored place was found.
    emit HistoryChanged();
}

void Rooms::AddRoomtoHistory(const QByteArray& room)
{
    // A signal only when the places changed; a repeated room changes nothing shown.
    if (history_.Add(room))
        emit HistoryChanged();
}

void Rooms::ClearHistory()
{
    // The session's current room becomes place 0, or the default room when none is set.
    history_.Clear(client_.Session().RoomName);
    emit HistoryChanged();
}

QList<QByteArray> Rooms::Favourites() const
{
    return client_.FavouriteRooms().Keys();
}

bool Rooms::AddCurrentRoom()
{
    return AddFavourite(client_.Session().RoomName);
}

bool Rooms::AddFavourite(const QByteArray& room)
{
    KeyedCollection& favourites = client_.FavouriteRooms();
    // When Add refuses the room, nothing is saved and no signal goes out.
    if (room.isEmpty() || !favourites.Add(room, room))
        return false;
    const QString file = client_.Paths().ProgramFile(QStringLiteral("favrooms.dat"));
    // The whole collection is written to favrooms.dat after each change, and the result of the
    // write is handed to Saves().Note with the file name.
    client_.Saves().Note(favourites.SaveToFile(file, 0), file);
    emit FavouritesChanged();
    return true;
}

bool Rooms::RemoveFavourite(const QByteArray& room)
{
    KeyedCollection& favourites = client_.FavouriteRooms();
    // Removing a room not held writes nothing and returns false.
    if (!favourites.Remove(room))
        return false;
    const QString file = client_.Paths().ProgramFile(QStringLiteral("favrooms.dat"));
    client_.Saves().Note(favourites.SaveToFile(file, 0), file);
    emit FavouritesChanged();
    return true;
}

void Rooms::Join(const QByteArray& room)
{
    if (!room.isEmpty())
        JoinRoom(client_, room);
}

void Rooms::GotoUser(const QByteArray& name)
{
    // The trimmed name is sent, and a name of blanks alone is ignored.
    if (!name.trimmed().isEmpty())
        SendData(client_, name.trimmed(), Command::GotoUser);
}

void Rooms::Invite(const QByteArray& name)
{
    if (!name.trimmed().isEmpty())
        SendData(client_, name.trimmed(), Command::Invite);
}

void Rooms::ProcessInvite(const Invitation& invitation)
{
    const QByteArray& inviter = invitation.inviter;
    // The ignore list is looked up with the lower-cased inviter name.
    const bool ignored = users_.Ignore().Value(inviter.toLower()) == UserIgnore::kIgnored;
    // Without an isBuddy_ callback no inviter counts as a buddy, so an InviteState of 2 refuses
    // every invitation.
    const bool buddy = isBuddy_ && isBuddy_(inviter);
    if (!AcceptsInvitation(client_.Settings().ReadInt(Setting::InviteState), buddy, ignored))
        return;
    // Without windows (or with too many open) the invitation is a line of the main view.
    const bool windows = isSignalConnected(QMetaMethod::fromSignal(&Rooms::InvitationWanted));
    // With nothing connected, Admit is not called, so no inviter is recorded as having a window.
    switch (windows ? inviteWindows_.Admit(inviter) : InviteWindows::Place::Full) {
    case InviteWindows::Place::NewWindow:
        emit InvitationWanted(invitation, true);
        break;
    case InviteWindows::Place::SameWindow:
        emit InvitationWanted(invitation, false);
        break;
    case InviteWindows::Place::Full:
        // The line reads "*** <inviter> invites you to <room>" in the main view.
        users_.Display().DisplayText({}, "*** " + inviter + " invites you to " + invitation.room, MsgKind::Plain);
        break;
    }
}

void Rooms::InvitationClosed(const QByteArray& inviter)
{
    // Each closed window has to be reported here, or its inviter keeps counting toward the four
    // open windows.
    inviteWindows_.Closed(inviter);
}

void Rooms::Accept(const Invitation& invitation)
{
    if (!invitation.room.isEmpty())
        SendData(client_, invitation.room, Command::Join, QByteArray("0"));
}

QUrl Rooms::CreateRoomUrl(const NewRoom& room) const
{
    QByteArray welcome = room.welcome;
    // CR LF pairs become blanks, so the welcome text stays on one line.
    welcome.replace("\r\n", " ");
    const CategoryNode node{room.categoryTag, {}, {}};
    const QByteArray category = node.RequestId();
    QByteArray query = "?name=" + FormEncode(room.title) + "&topic=" + FormEncode(welcome);
    if (room.secured)
        query += "&private=y";
    if (room.privateAccess)
        query += "&secret=y";
    // The id is the category number plus 5: category "1600" gives id 1605, and a category that is
    // not a number gives 5, since toLongLong then returns 0.
    query += "&category=" + category + "&id=" + QByteArray::number(category.toLongLong() + 5);
    // ChatHost is used here as it is stored, with no scheme added.
    return QUrl::fromEncoded(client_.VerInfo(Setting::ChatHost).trimmed() + "/vovu/create" + query);
}

void Rooms::CreateRoom(const NewRoom& room)
{
    const VovuSession& s = client_.Session();
    if (room.title.trimmed().isEmpty())
        return;
    switch (s.Kind) {
    case ProtocolKind::Vcht:
        SendData(client_, room.title, Command::Join);
        break;
    case ProtocolKind::Ymsg: {
        QByteArray welcome = room.welcome;
        welcome.replace("\r\n", " ");
        const QByteArray category = CategoryNode{room.categoryTag, {}, {}}.RequestId();
        // A secured room gives 4 whatever privateAccess says; private alone gives 2, and neither
        // gives 0.
        const int access = room.secured ? 4 : room.privateAccess ? 2 : 0;
        SendData(client_, room.title, Command::CreateRoom,
            QList<QByteArray>{{}, category, category, welcome, QByteArray::number(access), "2"});
        break;
    }
    case ProtocolKind::Ycht: {
        // The service knows the creator by this cookie of its own domain.
        const QByteArray domain = client_.VerInfo(Setting::CookieDomain);
        // The cookie's value is "chid=" with the login id and an empty "face". Path "/" sends it
        // with every request to that domain.
        QNetworkCookie cookie("CHT", "chid=" + s.LoginId + "&face=");
        cookie.setDomain(QString::fromLatin1(domain));
        cookie.setPath(QStringLiteral("/"));
        client_.Cookies().insertCookie(cookie);
        const int id = web_->CreateRequest("CreateRoom");
        web_->StartRequest(id, CreateRoomUrl(room));
        break;
    }
    case ProtocolKind::Ivovu:
        SendData(client_, room.title, Command::CreateRoom);
        break;
    // Other protocol kinds do nothing.
    default:
        break;
    }
}

void Rooms::RequestServerRooms()
{
    const VovuSession& s = client_.Session();
    // Only a Vcht session asks, and it names the room as base, colon and number, such as
    // "Lobby:3".
    if (s.Is(ProtocolKind::Vcht))
        SendData(client_, s.RoomBase + ':' + QByteArray::number(s.RoomNumber), Command::RoomList);
}

void Rooms::SetServerRooms(const QList<ServerRoom>& rows)
{
    // An empty result keeps the list that was shown before.
    if (rows.isEmpty())
        return;
    serverRooms_ = rows;
    emit ServerRoomsChanged();
}
