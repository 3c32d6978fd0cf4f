#pragma once
// The server's answer to a room-list request ("VCHT" 0xC9): a title line, then one row a line,
// CR LF between them. Any bytes in, the rows out; lines that are no rows are passed over. The work
// is linear in the text.

#include "wire/RoomListRow.h"

#include <QByteArrayView>
#include <QList>

// One row of the server's room table: the room and what the server says of its users.
using ServerRoom = RoomListRow;

QList<ServerRoom> ParseServerRoomList(QByteArrayView text);
