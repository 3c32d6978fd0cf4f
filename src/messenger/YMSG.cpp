/*
 * Builds outbound "YMSG" packets, splits the bytes of the chat connection into packets through the
 * framer with kLayout, and reads fields out of a received packet. Incoming bytes pile up in the
 * session's pending fragment until the framer yields a whole packet.
 */
#include "messenger/YMSG.h"

#include "session/PacketFramer.h"
#include "session/VovuClient.h"
#include "session/VovuSession.h"
#include "session/YCHT.h"

#include <cstring>

namespace {

constexpr qsizetype kHeaderSize = 20;
constexpr QByteArrayView kMarker{"YMSG\0", 5};
// Bodies of 0x8000 bytes and more are beyond what the receive path reads.
constexpr FrameLayout kLayout{kMarker, kHeaderSize, 8, 0x7FFF};

}  // namespace

// Messenger mode sends four fixed bytes. Otherwise two zero bytes are followed by YmsgVersion in
// big-endian order.
QByteArray BuildVersionBytes(const VovuSession& s)
{
    if (s.MessengerMode)
        return QByteArray("\x0A\0\0\0", 4);
    return QByteArray(2, '\0') + BigEndian16(s.YmsgVersion);
}

// The header is "YMSG", four version bytes, the 16-bit body length, a zero byte, the service byte,
// four fixed bytes and the four-byte session id, which makes 20 bytes.
std::optional<QByteArray> BuildYmsgPacket(const VovuSession& s, quint8 service, QByteArrayView body)
{
    if (body.size() > 0xFFFF)
        return std::nullopt;
    QByteArray packet;
    packet.reserve(kHeaderSize + body.size());
    packet.append("YMSG");
    packet.append(BuildVersionBytes(s));
    packet.append(EncodeLength16(body));
    packet.append('\0');
    packet.append(static_cast<char>(service));
    packet.append("\x5A\x55\xAA\x55");
    // leftJustified with truncation pads a short id with zero bytes and cuts a long one to four
    // bytes.
    packet.append(s.MessengerSessionId.leftJustified(4, '\0', true));
    packet.append(body);
    return packet;
}

void SplitYmsgInput(VovuClient& client, QByteArray chunk)
{
    VovuSession& s = client.Session();
    s.PendingFragment.append(std::move(chunk));
    // One scratch packet is refilled for each packet, so its buffers are reused across the loop.
    YmsgPacket scratch;  // one for the packets of this arrival, refilled in place
    // A handler may change the connection (and so the kind) before the next packet is taken.
    while (s.Is("YMSG")) {
        const auto packet = NextPacketView(s.PendingFragment, kLayout);
        if (!packet)
            break;
        ReadYmsgPacketInto(*packet, scratch);
        emit client.YmsgPacketReceived(scratch);
    }
}

void GiveUpStalledYmsgPacket(VovuClient& client)
{
    VovuSession& s = client.Session();
    // When the framer drops the stalled part, the rest is split again with no new bytes.
    if (s.Is("YMSG") && DropStalledPacket(s.PendingFragment, kLayout))
        SplitYmsgInput(client, {});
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

// Reads byte 11 as the service, the status from two 16-bit words at offsets 12 and 14, and the
// session id from bytes 16 to 19; the packet must hold at least 20 bytes.
void ReadYmsgPacketInto(QByteArrayView packet, YmsgPacket& p)
{
    p.service = static_cast<quint8>(packet[11]);
    p.status = static_cast<quint32>(ReadWord16(packet.sliced(12))) << 16 | ReadWord16(packet.sliced(14));
    p.sessionId.resize(4);
    std::memcpy(p.sessionId.data(), packet.data() + 16, 4);
    SplitVovuFieldsInto(packet.size() > kHeaderSize ? packet.sliced(kHeaderSize) : QByteArrayView(), p.fields);
}

// For example, with fields "1","bob","109","x", key 109 and the defaults, the search checks "1"
// and then returns "x".
QByteArray FindYmsgField(int key, const Fields& fields, qsizetype start, int stopKey)
{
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
