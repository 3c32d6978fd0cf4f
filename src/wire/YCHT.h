#pragma once
// The room-chat packet format of "YCHT" and "VCHT": a 16-byte header (tag, version, type byte,
// status word, body length) and a body of fields. Here: building and splitting packets, the framing
// layout, and the packet of the moderated-event connection ("YAUD"). The receive path of the chat
// connection is in session/Receive.h.

#include "common/Fields.h"
#include "wire/PacketFramer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Separates the fields of a body here and keys and values in "YMSG" bodies.
inline constexpr QByteArrayView FieldSeparator{"\xC0\x80", 2};

// One received packet as the dispatcher gets it.
struct VovuPacket {
    quint8 type = 0;
    qint16 status = 0; // 0 and 1 are normal; packets with any other status never reach the dispatcher
    Fields fields;
    bool operator==(const VovuPacket&) const = default;
};

// The header version for the "Version" value of "vset.ini": a value that reads as 0 gives 352.
quint16 YchtVersionFromSetting(const QByteArray& value);

// What a room-chat header carries besides the type and the length.
struct RoomChatHeader {
    bool vcht = false;       // the "VCHT" tag and its fixed version; else "YCHT"
    quint16 ychtVersion = 0; // the version word of "YCHT" headers
};

inline constexpr qsizetype kRoomChatHeaderSize = 16;
// How the framer finds room-chat packets of the kind in a stream.
FrameLayout RoomChatLayout(bool vcht);

// Header, then the body. Nothing for a body over 65535 bytes.
std::optional<QByteArray> BuildVovuPacket(const RoomChatHeader& header, quint8 type, QByteArrayView body);

// A complete packet as the framer cut it: type, status and fields.
VovuPacket ReadVovuPacket(QByteArrayView packet);
// The same into a packet already there, reusing its buffers.
void ReadVovuPacketInto(QByteArrayView packet, VovuPacket& into);

// The one packet the client sends on the moderated-event connection.
QByteArray BuildEventPacket(const QByteArray& eventCookie);

// The fields of a body; an empty body has none.
Fields SplitVovuFields(QByteArrayView body);
// The same into fields already there, reusing their buffers (see Fields::Storage).
void SplitVovuFieldsInto(QByteArrayView body, Fields& fields);
