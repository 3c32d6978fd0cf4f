/*
 * Builds messenger packets with a 20-byte header and reads received ones back. Body splitting goes
 * to the room-chat field splitter, because both formats separate fields with the same two bytes.
 * The readers index header offsets without checking the length, so they expect whole packets as
 * the framer cuts them with YmsgLayout.
 */
#include "wire/YMSG.h"

#include "wire/YCHT.h"

#include <cstring>

namespace {

constexpr qsizetype kHeaderSize = 20;
constexpr QByteArrayView kMarker{"YMSG\0", 5};

} // namespace

QByteArray BuildVersionBytes(bool messengerMode, quint16 dhtmlVersion)
{
    if (messengerMode)
        return QByteArray("\x0A\0\0\0", 4);
    return QByteArray(2, '\0') + BigEndian16(dhtmlVersion);
}

FrameLayout YmsgLayout()
{
    // Bodies of 0x8000 bytes and more are beyond what the receive path reads.
    return FrameLayout{kMarker, kHeaderSize, 8, 0x7FFF};
}

std::optional<QByteArray> BuildYmsgPacket(const YmsgHeader& header, quint8 service, QByteArrayView body)
{
    if (body.size() > 0xFFFF)
        return std::nullopt;
    QByteArray packet;
    packet.reserve(kHeaderSize + body.size());
    packet.append("YMSG");
    // leftJustified with truncation pads with zero bytes or cuts, so this slot and the session id
    // slot are always four bytes, whatever the caller passed.
    packet.append(header.versionBytes.leftJustified(4, '\0', true));
    packet.append(EncodeLength16(body));
    packet.append('\0');
    packet.append(static_cast<char>(service));
    packet.append("\x5A\x55\xAA\x55");
    packet.append(header.sessionId.leftJustified(4, '\0', true));
    packet.append(body);
    return packet;
}

Fields ReadYmsgFields(QByteArrayView packet)
{
    return packet.size() > kHeaderSize ? SplitVovuFields(packet.sliced(kHeaderSize)) : Fields();
}

YmsgPacket ReadYmsgPacket(QByteArrayView packet)
{
    YmsgPacket p;
    ReadYmsgPacketInto(packet, p);
    return p;
}

void ReadYmsgPacketInto(QByteArrayView packet, YmsgPacket& p)
{
    p.service = static_cast<quint8>(packet[11]);
    // The words at offsets 12 and 14 are joined with the first as the high half: 0x0001 and 0x0002
    // give 0x00010002.
    p.status = static_cast<quint32>(ReadWord16(packet.sliced(12))) << 16 | ReadWord16(packet.sliced(14));
    p.sessionId.resize(4);
    std::memcpy(p.sessionId.data(), packet.data() + 16, 4);
    // A header-only packet gives an empty body, which clears the reused fields.
    SplitVovuFieldsInto(packet.size() > kHeaderSize ? packet.sliced(kHeaderSize) : QByteArrayView(), p.fields);
}

QByteArray FindYmsgField(int key, const Fields& fields, qsizetype start, int stopKey)
{
    // Keys sit at every second element from start + 2; the default start of -2 makes fields[0] the
    // first key.
    for (qsizetype i = start + 2; i < fields.size(); i += 2) {
        bool ok = false;
        const int k = fields[i].toInt(&ok);
        if (!ok)
            return {};
        if (k == key)
            return fields[i + 1];
        if (stopKey >= 0 && k == stopKey)
            return {};
    }
    return {};
}
