#pragma once
// What one line from an iVovu server is: a control line with a tag, a list answer, or a line of
// people's text recognised by the colour codes the server announced for its elements.
//
// Contract: any bytes in, one small value out; nothing is changed, nothing fails. Tags and list
// markers are recognised only at the start of a line (after leading blanks, control bytes and
// colour codes), where only the server writes: a user's text always follows the user's name, so
// text such as "<error> Invalid Logon" inside it is never taken for the server's. When a line holds
// the markers of several kinds of text, the one that comes first decides, since the server's
// marker precedes the user's text. The work is linear in the line.

#include "wire/RoomListRow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <iosfwd>
#include <optional>

// The elements whose colours the server's user preferences announce, in their order.
inline constexpr const char* kIchatElements[] = {
    "say-message",
    "tell-message",
    "emote-message",
    "shout-message",
    "usage",
    "info-message",
    "room-description",
    "room-exits",
    "enter-message",
    "leave-message",
    "attention",
    "username",
};

// Element name -> style: the ANSI colour code of the element, preceded by "<b>" and/or "<i>".
struct IchatStyles {
    bool ready = false; // the element list is set up (the first "<userprefs>")
    QHash<QByteArray, QByteArray> byElement;

    QByteArray Of(QByteArrayView element) const { return byElement.value(element.toByteArray()); }
};

enum class IchatLineKind {
    Nothing,       // a tag with nothing to do, or a line too short
    ServerVersion, // text: the version
    ServerName,    // text: the name
    NewRoom,       // text: what follows the tag (the room, when the server names it)
    InvalidLogon,
    UserPrefs,
    ElementColor,    // name: element, text: the colour name
    ElementEffect,   // name: element, text: the effects
    Following,       // name
    Ignoring,        // name
    StoppedIgnoring, // name
    User,            // name: a user of the room
    Enter,           // name: enters the room (tag line)
    Leave,           // name: leaves the room (tag line)
    Entry,           // name: enters (coloured line)
    Departure,       // name: leaves (coloured line)
    Say,             // name, text
    Tell,            // name, text
    Emote,           // name, text
    Shout,           // name: the shouter, text: the whole line to show
    BuddyOnline,     // name
    BuddyOffline,    // name
    Dropped,         // a server action line without an emote
    Notice,          // text: the line to show
    RoomListHead,    // the room list answer begins; its rows follow
    UsersAnswer,     // text: the names
    BuddyListAnswer, // text: the names (empty: they follow on the next line)
};

struct IchatLine {
    IchatLineKind kind = IchatLineKind::Nothing;
    QByteArray name;
    QByteArray text;

    bool operator==(const IchatLine&) const = default;
};

void PrintTo(const IchatLine& line, std::ostream* os);

// What the reading of a line depends on.
struct IchatLineContext {
    const IchatStyles& styles;
    QByteArrayView alias;         // the user's own name, for "You say, "
    bool listPending = false;     // a room or user list was asked for
    bool buddyPending = false;    // the buddy list was asked for
    QByteArrayView userNameColor; // "ColorUserName" and "ColorEmote" as six hex digits, for server
    QByteArrayView emoteColor;    // action lines
};

IchatLine ReadIchatLine(QByteArrayView line, const IchatLineContext& context);

// Where a line's text begins: after leading blanks, control bytes and complete escape codes.
qsizetype IchatLineHead(QByteArrayView line);

// One row of the room list answer (ReadRoomListRow): the row every server writes.
using IchatRoomRow = RoomListRow;

// "a, b, c and d" as names.
QList<QByteArray> ReadIchatNameList(QByteArrayView text);
