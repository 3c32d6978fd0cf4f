#pragma once
// A signed-in user as the room model sees it, whatever front door the user came through. The model
// tells a member what happened in the member's own words (a line said, a user arriving, a buddy
// coming online); each door turns that into the packets of its protocol. The name given to other
// members is always the one the member signed in with.

#include <QByteArray>
#include <QList>

struct Room;

// A user's own state: 0 available, 1 to 9 the fixed away states, 10 with a text of the user's own,
// 11 auto-away, 12 invisible.
inline constexpr int Invisible = 12;

struct AwayState {
    int status = 0;
    QByteArray text;
    bool operator==(const AwayState&) const = default;
};

class Member {
public:
    virtual ~Member() = default;

    QByteArray name; // as the user wrote it at sign-in
    QByteArray key;  // lower case: the name's identity
    Room* room = nullptr;
    AwayState away;

    // The member entered a room; its members (the new one last) are in room.members.
    virtual void RoomEntered(const Room& room) = 0;
    // The room of that base name has no place left.
    virtual void RoomFull(const QByteArray& asked) = 0;
    virtual void UserArrived(const Room& room, const Member& who) = 0;
    virtual void UserLeft(const Room& room, const Member& who) = 0;
    // The member itself left its room (or was removed from it).
    virtual void LeftRoom() { }
    // The room's owner put the member out of the room.
    virtual void RemovedFrom(const Room& room, const QByteArray& by) = 0;
    // Room talk or an emote; the speaker gets its own line too, and a door whose client shows its
    // own lines by itself leaves it out.
    virtual void Line(
        const Room& room, const Member& from, const QByteArray& text, bool emote, const QByteArray& avatar) = 0;
    virtual void UserAway(const Room& room, const Member& who) = 0;
    // extra: fields after the text that room-chat clients send along (secure-channel data).
    virtual void PrivateMessage(
        const QByteArray& from, const QByteArray& text, const QList<QByteArray>& extra, qint64 sentAt) = 0;
    virtual void Invitation(const QByteArray& from, const Room& room, const QByteArray& text) = 0;
    virtual void InviteSent(const QByteArray& to) = 0;
    virtual void Notice(const QByteArray& text) = 0;
    // A buddy signed in or changed state (online), or signed out.
    virtual void BuddyPresence(const QByteArray& buddy, bool online, const AwayState& state) = 0;
    // Someone put the member on their buddy list.
    virtual void BuddyRequest(const QByteArray& from, const QByteArray& message) = 0;
    // The member's request was refused; the buddy is off the member's list.
    virtual void BuddyRefused(const QByteArray& by, const QByteArray& reason) = 0;
    // Another sign-in with the right password took the name: tell the user and close.
    virtual void Replaced() = 0;
};
