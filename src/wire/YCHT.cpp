#include "wire/YCHT.h"


#include <QVarLengthArray>
#include <cstring>

namespace {

constexpr qsizetype kHeaderSize = kRoomChatHeaderSize;
constexpr qsizetype kMaxBody = 0xFFFF;

// tag, version, 0x00 0x00 0x00 type, status 0x00 0x00, length, body.
QByteArray Header(QByteArrayView tagAndVersion, quint8 type, QByteArrayView body)
{
    QByteArray packet;
    packet.reserve(kHeaderSize + body.size());
    packet.append(tagAndVersion);
    packet.append("\0\0\0", 3);
    packet.append(static_cast<char>(type));
    packet.append("\0\0", 2);
    packet.append(EncodeLength16(body));
    packet.append(body);
    return packet;
}

}  // namespace

quint16 YchtVersionFromSetting(const QByteArray& value)
{
    const int v = value.trimmed().toInt();
    return v == 0 ? 352 : static_cast<quint16>(v);
}

FrameLayout RoomChatLayout(bool vcht)
{
    // Bodies of 0x8000 bytes and more are beyond what the receive path reads.
    return FrameLayout{vcht ? QByteArrayView("VCHT\0", 5) : QByteArrayView("YCHT\0", 5), kHeaderSize, 14, 0x7FFF};
}

std::optional<QByteArray> BuildVovuPacket(const RoomChatHeader& header, quint8 type, QByteArrayView body)
{
    if (body.size() > kMaxBody)
        return std::nullopt;
    QByteArray tag;
    if (header.vcht) {
        tag = QByteArray("VCHT\0\0\0\x64", 8);
    } else {
        tag = QByteArray("YCHT\0\0", 6);
        tag.append(BigEndian16(header.ychtVersion));
    }
    return Header(tag, type, body);
}

VovuPacket ReadVovuPacket(QByteArrayView packet)
{
    return VovuPacket{static_cast<quint8>(packet[11]), static_cast<qint16>(ReadWord16(packet.sliced(12))),
                      SplitVovuFields(packet.sliced(kHeaderSize))};
}

QByteArray BuildEventPacket(const QByteArray& eventCookie)
{
    QByteArray body = "2";
    body.append(FieldSeparator).append(eventCookie).append(FieldSeparator);
    return Header(QByteArrayView("YAUD\0\0\1\0", 8), 0x0A, body);
}

Fields SplitVovuFields(QByteArrayView body)
{
    if (body.isEmpty())
        return {};
    // Where each separator starts, then the fields between them: one allocation for the list.
    QVarLengthArray<qsizetype, 64> cuts;
    const char* const begin = body.data();
    const char* const end = begin + body.size();
    for (const char* p = begin; p < end;) {
        const auto* c = static_cast<const char*>(std::memchr(p, 0xC0, static_cast<size_t>(end - p)));
        if (!c || c + 1 == end)
            break;
        if (static_cast<quint8>(c[1]) == 0x80) {
            cuts.append(c - begin);
            p = c + 2;
        } else {
            p = c + 1;
        }
    }
    QList<QByteArray> fields;
    fields.reserve(cuts.size() + 1);
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        fields.emplaceBack(begin + from, cut - from);
        from = cut + 2;
    }
    fields.emplaceBack(begin + from, body.size() - from);
    return Fields(std::move(fields));
}
