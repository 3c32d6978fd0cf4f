#pragma once
// Rooms of the server and the names that may appear on it.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <optional>

class Member;

// A user name: letters, digits, '_', '-' and '.', starting with a letter or digit. Clients split
// user lists at "," and entries at 0x01 and 0x02, so none of those can be part of a name.
bool ValidUserName(QByteArrayView name, int maxLength);

// What a join asks for: "Base:N" names one room; a bare "Base" lets the server pick a number.
struct RoomRequest {
    QByteArray base;
    int number = 0; // 1 to 9999; 0 when the server picks
    QByteArray Name() const { return base + ':' + QByteArray::number(number); }
    bool operator==(const RoomRequest&) const = default;
};

// Nothing for a name that cannot be a room: an empty or over-long base, a control byte, the field
// separator 0xC0 0x80, a comma or a colon in the base, or a number outside 1 to 9999. The client finds the number only in the
// last five characters, so it has at most four digits.
std::optional<RoomRequest> ParseRoomRequest(QByteArrayView text);

inline constexpr int MaxRoomBase = 40;
inline constexpr int MaxRoomNumber = 9999;

struct Room {
    QByteArray name;            // "Base:N" as first written
    QByteArray topic;           // never empty: clients take an entry without a topic for someone else's
    QByteArray owner;           // lower-case user name; empty when nobody owns the room
    bool preset = false;        // from the room list file: kept when it empties
    int category = 0;           // the room list category it is listed under; 0 for none
    bool openedEmpty = false;   // opened from the web and not entered yet: kept while empty
    qint64 closeUnusedAtMs = 0; // while openedEmpty: when it closes unless entered
    QByteArray id;              // a number of its own, the messenger's room-space id
    QList<Member*> members;     // in order of arrival
    QSet<QByteArray> banned;    // lower-case user names

    static QByteArray DefaultTopic(const QByteArray& name) { return "Welcome to " + name; }
};
