#pragma once
// The buddy list of one client: the window's table kept in step with the online-buddy table,
// the lists of the messenger (service 85), of the account web host ("YCHT" and the "DHTML"
// logon) and the room-chat buddy notices (0x68); adding and removing buddies on each server type;
// buddy requests, at most one window per requester and kMaxRequestWindows at once.
//
// Names, groups, codes and pages come from the network: any bytes, never a path and never
// markup of their own in a window (the windows show them as plain text). Web answers are read
// for a few fixed sentences only.

#include "people/BuddyTable.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <memory>
#include <utility>

class SessionContext;
class DisplayPipeline;
class RoomUserList;
class Composer;
class IchatSession;
class HttpDownload;
class Logon;

inline constexpr QByteArrayView kDefaultBuddyGroup = "Vovu Friends";
inline constexpr int kMaxRequestWindows = 5;

class BuddyList : public QObject {
    Q_OBJECT
public:
    BuddyList(SessionContext& client, DisplayPipeline& display, RoomUserList& users, Composer& composer,
        IchatSession& ichat, QObject* parent = nullptr);
    ~BuddyList() override;

    const BuddyTable& Table() const { return table_; }

    // ---- what the dispatchers hand over
    void LoadYahooBuddies(const QList<BuddyGroup>& groups, bool refresh = true);
    void AddToGroup(const QByteArray& group, const QByteArray& buddy);
    void Clear();
    void RefreshOnlineList();
    // A room-chat buddy notice: flag "1" arrivals, "0" departures; rows of name and state code.
    void ParseBuddyList(const QByteArray& flag, const QList<std::pair<QByteArray, QByteArray>>& rows);
    // Someone added the user. Opens a request window (RequestWanted), or brings the open one of
    // that name up; with kMaxRequestWindows open, or nobody to open one, it is a line in the
    // main view.
    void BuddyRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message);
    // The request window of that name has closed.
    void RequestClosed(const QByteArray& alias);
    int OpenRequests() const { return int(openRequests_.size()); }

    // ---- what the user asks
    // "Add" and the user menu's "Add as a Friend": by server type.
    void AddBuddy(const QByteArray& name);
    // "Delete this Friend": by server type; the messenger asks first (RemoveDialogWanted).
    void DeleteBuddy(const QByteArray& name, const QByteArray& group);
    // The "Remove Buddy" dialog's Yes: the remove command for a buddy of the list.
    bool RemoveBuddy(const QByteArray& name, const QByteArray& group);
    // Turns down someone's request to add the user, with a message.
    void Deny(const QByteArray& name, const QByteArray& message);
    void Invite(const QByteArray& name);
    void Goto(const QByteArray& name);
    // The account page that edits the list ("YCHT" only; invalid elsewhere). It never carries
    // the password: the page asks for it.
    QUrl EditAddress() const;
    // Whether the server type invites buddies to the room.
    bool CanInvite() const;

    // ---- the web host's list ("YCHT"): fetched when the web login succeeds
    void Follow(Logon& logon);
    void FetchBuddyList();
    void ToggleGroup(qsizetype row);

signals:
    void TableChanged();
    void BuddyCameOnline(const QByteArray& name);
    void RequestWanted(const QByteArray& alias, const QByteArray& caption, const QByteArray& message);
    void RemoveDialogWanted(const QByteArray& name, const QByteArray& group);

private:
    bool IsOnline(const QByteArray& name) const;
    BuddyTable::IsOnline OnlineTest() const;
    void Changed(const QList<QByteArray>& came = {});
    void WebRequest(const QByteArray& tag, const QByteArray& group, const QByteArray& name, QByteArrayView query);
    void WebAnswer(const QByteArray& page, int id);
    void Notice(const QByteArray& markup);
    void IchatBuddyCommand(const QByteArray& command);

    SessionContext& client_;
    DisplayPipeline& display_;
    RoomUserList& users_;
    Composer& composer_;
    IchatSession& ichat_;
    BuddyTable table_;
    std::unique_ptr<HttpDownload> web_;
    QHash<int, std::pair<QByteArray, QByteArray>> pending_; // request id -> group, name
    QSet<QByteArray> openRequests_;                         // lower-case requesters
};
