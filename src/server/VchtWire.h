#pragma once
// The server's side of the room-chat packet layout under the tag "VCHT": its framing layout and
// the packet writer. The packet types are the shared RoomPacket values of wire/ChatCodes.h. Header and field rules are the
// client's own (session/YCHT.h, session/PacketFramer.h); only the kind is fixed here.

#include "common/Fields.h"
#include "wire/ChatCodes.h"
#include "wire/PacketFramer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <initializer_list>

namespace Vcht {

inline constexpr FrameLayout Layout{QByteArrayView("VCHT\0", 5), 16, 14};
inline constexpr qsizetype HeaderSize = 16;
inline constexpr qsizetype MaxBody = 0xFFFF;

// A whole packet under the "VCHT" tag, or (vcht false) the "YCHT" tag.
QByteArray TaggedPacket(bool vcht, quint8 type, const QList<QByteArray>& fields);

// A whole packet from its fields. The caller keeps the body within MaxBody.
QByteArray Packet(quint8 type, std::initializer_list<QByteArrayView> fields);
QByteArray Packet(quint8 type, const QList<QByteArray>& fields);
inline QByteArray Packet(RoomPacket type, std::initializer_list<QByteArrayView> fields)
{
    return Packet(TypeByte(type), fields);
}
inline QByteArray Packet(RoomPacket type, const QList<QByteArray>& fields)
{
    return Packet(TypeByte(type), fields);
}

// The type byte and the fields of a packet cut by NextPacket.
quint8 TypeOf(QByteArrayView packet);
Fields FieldsOf(QByteArrayView packet);

} // namespace Vcht
