#pragma once
// The words of presence: the room-chat buddy notices (packet 0x68, by state code) and the away
// notices of room users (packet 0x21, by away type) with the user-list icon each sets. The
// messenger's own state texts are PresenceNotice of the messenger dispatcher.
//
// Codes and types come from the network: any number gives a value, an unknown one the plainest.

#include "display/MarkupColors.h"

#include <QByteArray>

struct BuddyNoticeText {
    QByteArray arrival;     // " is in chat" ...
    QByteArray departure;   // " leaves chat" ...
    bool highlight = false; // the name is marked in the room user list while present
    bool operator==(const BuddyNoticeText&) const = default;
};

// Codes 1 to 6; any other code reads as 3, plain online and offline.
BuddyNoticeText BuddyNoticeFor(int code);

// Icons of the room user list that away notices set.
inline constexpr int kAwayIconCustom = 11;

struct AwayNotice {
    int icon = 0;    // 0: the row keeps its resting icon (type 0), -1: unknown type, no change
    QByteArray text; // markup shown as the user's own line
    bool operator==(const AwayNotice&) const = default;
};

// Types 0 to 11 of an away packet: "is back." for 0, "is away" and the state for the others, in
// the window-text colour; the message itself only for type 10. An unknown type shows nothing.
AwayNotice AwayNoticeFor(int type, const QByteArray& message, ColorNumber windowText);
