#pragma once
// The messenger service dispatcher: what each received "YMSG" packet does to the logon state, the
// buddies' presence, the room and its users, and the chat view.
//
// Packets come from the network: every field read is optional (a missing one is empty), numbers
// are read with a check, lists are walked in one pass, and a packet that makes no sense does
// nothing and leaves the next one to be handled as usual. Nothing here throws or waits.

#include "messenger/BuddyListText.h"

#include <QByteArray>
#include <QHash>
#include <QList>

struct YmsgPacket;
struct VovuSession;
class SessionContext;
class DisplayPipeline;
class RoomUserList;
class MessengerHandoffs;

// The messenger session's own state, next to the session record.
struct MessengerState {
    bool loggedOn = false;               // the service accepted the logon (services 30, 85)
    bool vovuOnline = false;             // chat entry confirmed (service 150)
    bool vovuLogonSent = false;          // the request to enter chat went out
    bool answeredChallenge = false;      // the password was put to the test
    bool handshakeSent = false;          // the handshake went out, with the second challenge request
    bool refused = false;                // the server refused the logon: no reconnect
    QByteArray buddyListText;            // key 87 of service 85, collected until a key 88
    QHash<QByteArray, bool> buddyOnline; // lower-case name -> online
    QList<BuddyGroup> buddies;           // the buddy list as last loaded
    QByteArray roomKey61;
    QByteArray roomCategory; // key 128

    // A logon starts: everything of the last session goes.
    void Reset() { *this = MessengerState{}; }

    // Bounds on what a server's packets can make these hold: a buddy list far longer than any
    // account's, and more names than a buddy list holds.
    static constexpr qsizetype kMaxBuddyListText = 1024 * 1024;
    static constexpr qsizetype kMaxBuddyPresence = 4096;
};

struct MessengerRoad {
    SessionContext& session;
    DisplayPipeline& display;
    RoomUserList& users;
    MessengerHandoffs& handoffs;
    MessengerState& state;
};

void DispatchYmsgPacket(const MessengerRoad& road, const YmsgPacket& packet);

// The one place where a buddy's presence changes: state 0 online, -1 offline, 1 to 9 the fixed
// away states, any other an away state with its own text.
void UpdateBuddyPresence(const MessengerRoad& road, const QByteArray& name, int state, const QByteArray& text);
// The notice text of a state: " is online", " is away (Busy)" ...
QByteArray PresenceNotice(int state, const QByteArray& text);
// "Your buddy NAME" and the notice text as a system line, unless "BuddyMovement" keeps buddies quiet.
void ShowBuddyNotice(
    SessionContext& client, DisplayPipeline& display, const QByteArray& name, const QByteArray& notice);

// A system notice for an error code of the service (key 114).
void ShowYmsgError(const MessengerRoad& road, int code);
QByteArray YmsgErrorText(int code);

// "host:port" of the chat connection, for messages.
QByteArray ServerName(const VovuSession& s);
// A logon that cannot go on: the reason as a red line and in a box, the connection closed (no
// reconnect), and the logon dialog back.
void EndLogon(const MessengerRoad& road, const QByteArray& reason);

// Before a room user's capabilities change: the webcam icon of the row and its "webcam" attribute.
void UpdateWebcamMark(SessionContext& session, RoomUserList& users, const QByteArray& name, qint32 capabilities);

// The buddy list text of service 85 or the web is loaded: the list is emptied, then filled.
void LoadYahooBuddies(const MessengerRoad& road, const QByteArray& text);
