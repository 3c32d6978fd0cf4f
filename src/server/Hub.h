#pragma once
// The one room model of vesperserv: who is signed in, the rooms and their members, away states,
// buddy lists and the private messages waiting for users who were offline. Every front door
// (room chat under either tag, messenger, web) works on this model through a Member of its own,
// so users of different doors in one room see each other's lines, arrivals, departures and away
// states, and buddies and private messages cross doors.
//
// The model never takes a sender's name from a packet: every operation is made by a signed-in
// Member and goes out under that member's name. Every text a member gives it is cleaned of field
// separators and control bytes as it enters (FieldText.h), whatever door it came through.

#include "server/Member.h"
#include "server/Room.h"
#include "server/StateStore.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

struct ServerConfig;

class Hub {
public:
    Hub(const ServerConfig& config, StateStore& store);

    // Names: lower case keys. A name counts as known when accounts are on and it has one, or
    // when accounts are off and it is a valid name.
    bool KnownName(QByteArrayView name) const;

    enum class SignInResult { Ok, NameInUse };
    // replace: a member already signed in under the name is told and closed first (used when
    // the sign-in proved the password).
    SignInResult SignIn(Member* m, bool replace);
    // After the door has answered the sign-in: buddies are told, waiting messages delivered.
    void Welcome(Member* m);
    // Leaves the room, tells buddies; safe to call for a member that never signed in.
    void SignOut(Member* m);
    // Takes the member out without telling anyone: for a door that is shutting down.
    void Forget(Member* m);
    Member* Find(QByteArrayView name) const;
    qsizetype MemberCount() const { return byName_.size(); }

    // "Base:N" or a bare "Base"; tells the member what happened.
    void Join(Member* m, QByteArrayView request, int category = 0);
    void Leave(Member* m);
    void Say(Member* m, const QByteArray& text, bool emote, const QByteArray& avatar = {});
    void SetAway(Member* m, const AwayState& state);
    // Delivered at once, or stored for a known name that is offline; a notice to the sender
    // otherwise.
    void Private(Member* from, QByteArrayView to, const QByteArray& text, const QList<QByteArray>& extra = {});
    void Invite(Member* from, QByteArrayView to, const QByteArray& text = {});
    void Goto(Member* m, QByteArrayView user);
    // "room", "kill", "ban" and "unban" of a room's owner.
    void RoomCommand(Member* m, const QByteArray& word, const QByteArray& argument);

    // Buddies, by the owner's key. The other user is told of the request at once, or at its next
    // sign-in; the owner, when signed in by any door (the web page adds too), is told of the
    // buddy's presence.
    enum class BuddyResult { Added, Unknown, Full, Self, ServerFull };
    BuddyResult AddBuddy(
        const QByteArray& ownerKey, const QByteArray& buddy, const QByteArray& group, const QByteArray& message = {});
    bool RemoveBuddy(const QByteArray& ownerKey, QByteArrayView buddy);
    // The member refuses to be on the requester's list.
    void RefuseBuddy(Member* m, QByteArrayView requester, const QByteArray& reason);
    QList<BuddyEntry> Buddies(const QByteArray& ownerKey) const { return store_.Buddies(ownerKey); }
    // Online buddies of the owner with their states.
    QList<const Member*> OnlineBuddies(const QByteArray& ownerKey) const;

    // Rooms, sorted by lower-case name.
    const std::map<QByteArray, std::unique_ptr<Room>>& Rooms() const { return rooms_; }
    const Room* FindRoom(QByteArrayView name) const { return ExistingRoom(name); }
    // A room a user opened from the web or the messenger: created empty, closed when nobody has
    // entered it within the grace time, and like any room once it has been entered and left.
    // Nothing, with the reason, when the name is taken or not a room name, the topic cannot stand
    // in a field, the user has opened too many, or the server is full.
    const Room* CreateUserRoom(
        const QByteArray& name, const QByteArray& topic, const QByteArray& ownerKey, int category, QByteArray* why);

    // Web sign-in cookies. A cookie signs in while it is unexpired and, with accounts, while the
    // account is there with the password it was issued under; a revoked one is dropped.
    std::optional<QByteArray> CookieUser(QByteArrayView cookieHeader);
    // A new cookie token for the user; nothing, with the reason, when the store refuses one.
    std::optional<QByteArray> NewCookie(const QByteArray& key, QByteArray* why);
    // Drops what has expired from the store.
    void Purge();
    // Seconds since 1970.
    qint64 Now() const;

private:
    Room* ExistingRoom(QByteArrayView name) const;
    Room* CreateRoom(
        const QByteArray& name, const QByteArray& topic, const QByteArray& owner, bool preset, int category);
    void Enter(Member* m, Room& room);
    void TellWatchers(const Member* m, bool online);
    void CloseUnusedRooms();
    void Log(const QByteArray& text) const;

    const ServerConfig& config_;
    StateStore& store_;
    quint64 nextRoomId_ = 1;
    QHash<QByteArray, Member*> byName_;                 // signed-in members by key
    std::map<QByteArray, std::unique_ptr<Room>> rooms_; // by lower-case name, so the list is sorted
    QTimer unusedRooms_;                                // closes user rooms nobody entered in time
    QElapsedTimer clock_;
};
