#pragma once
// One row of a server's room list answer, as VesperServ and iVovu servers write it: the room, a
// tab, two characters ("- "), then what the server says of the room's users.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

struct RoomListRow {
    QByteArray room;
    QByteArray users;

    bool operator==(const RoomListRow&) const = default;
};

// Nothing when the line has no tab, or a colour code before it (people's text, not a row).
std::optional<RoomListRow> ReadRoomListRow(QByteArrayView line);
