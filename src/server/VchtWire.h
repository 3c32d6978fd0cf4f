#pragma once
// The server's side of the room-chat packet layout under the tag "VCHT": the packet types it
// reads and writes, its framing layout and the packet writer. Header and field rules are the
// client's own (session/YCHT.h, session/PacketFramer.h); only the kind is fixed here.

#include "common/Fields.h"
#include "wire/PacketFramer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <initializer_list>

namespace Vcht {

enum Type : quint8 {
    Login = 0x01,        // in: name 0x01 password; out: name, filter words
    LoggedOut = 0x02,    // out: a message, then the connection closes
    Join = 0x11,         // in: room name (empty: leave); out: own entry or an arrival
    Leave = 0x12,        // out: room, name
    Invite = 0x17,       // in: invitee; out: text, room, inviter
    Away = 0x21,         // in: room, status, message; out: name, room, status, message
    Talk = 0x41,         // in: room 0x01 text [, avatar]; out: room, sender, text [, avatar]
    Emote = 0x43,        // as talk
    Private = 0x45,      // in: from 0x01 to 0x01 text [, extra...]; out: sender, sender, text [, extra...]
    Ping = 0x62,         // in: empty; out: empty, the idle probe (clients show nothing)
    Buddies = 0x68,      // out: "1" arrivals or "0" departures, then name, code pairs
    Command = 0x71,      // in: a text command line ("goto NAME", "join ROOM")
    UserList = 0xC8,     // in: room; out: room, "", names separated by ","
    RoomList = 0xC9,     // in: current room; out: room, "", the list text
    RoomCommand = 0xCB,  // in: word 0x02 argument
    SystemCommand = 0xD2,
    Notice = 0xDC,       // out: a line of server text
};

inline constexpr FrameLayout Layout{QByteArrayView("VCHT\0", 5), 16, 14};
inline constexpr qsizetype HeaderSize = 16;
inline constexpr qsizetype MaxBody = 0xFFFF;

// A whole packet under the "VCHT" tag, or (vcht false) the "YCHT" tag.
QByteArray TaggedPacket(bool vcht, quint8 type, const QList<QByteArray>& fields);

// A whole packet from its fields. The caller keeps the body within MaxBody.
QByteArray Packet(quint8 type, std::initializer_list<QByteArrayView> fields);
QByteArray Packet(quint8 type, const QList<QByteArray>& fields);

// The type byte and the fields of a packet cut by NextPacket.
quint8 TypeOf(QByteArrayView packet);
Fields FieldsOf(QByteArrayView packet);

}  // namespace Vcht
