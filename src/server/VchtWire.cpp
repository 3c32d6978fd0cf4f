/*
 * Builds whole room-chat packets by joining fields with FieldSeparator into one body and framing
 * it with BuildVovuPacket under the VCHT tag or, when asked, the YCHT tag. It also reads a framed
 * packet back into its type byte and its fields.
 */
#include "server/VchtWire.h"

#include "wire/YCHT.h"

namespace Vcht {

namespace {

// The version word of "YCHT" headers; clients do not read it.
constexpr quint16 YchtVersion = 358;

// Separators go only between fields, so there is no trailing one, and an empty list gives an empty
// body. A body the framer refuses yields an empty QByteArray.
template <typename List> QByteArray Build(quint8 type, const List& fields, bool vcht = true)
{
    QByteArray body;
    bool first = true;
    for (QByteArrayView field : fields) {
        if (!first)
            body.append(FieldSeparator);
        body.append(field);
        first = false;
    }
    return BuildVovuPacket(RoomChatHeader{.vcht = vcht, .ychtVersion = YchtVersion}, type, body).value_or(QByteArray());
}

} // namespace

QByteArray Packet(quint8 type, std::initializer_list<QByteArrayView> fields)
{
    return Build(type, fields);
}

QByteArray TaggedPacket(bool vcht, quint8 type, const QList<QByteArray>& fields)
{
    return Build(type, fields, vcht);
}

QByteArray Packet(quint8 type, const QList<QByteArray>& fields)
{
    return Build(type, fields);
}

quint8 TypeOf(QByteArrayView packet)
{
    // The type byte is read at offset 11 within the header.
    return static_cast<quint8>(packet[11]);
}

Fields FieldsOf(QByteArrayView packet)
{
    // The fields start right after the 16-byte header.
    return SplitVovuFields(packet.sliced(HeaderSize));
}

} // namespace Vcht
