/*
 * Builds the room-chat packets of "YCHT" and "VCHT" and the one "YAUD" event packet, and runs the
 * receive path of the chat connection. Received bytes collect in the session's pending buffer, and
 * ReceiveVovuData cuts whole packets from it with the framer. DeliverVovuPacket drops repeats,
 * splits the body into fields, and either hands the packet on as a signal or turns an error status
 * into a status line. The session's kind and header version choose the header that is written.
 */
#include "session/YCHT.h"

#include "session/PacketFramer.h"
#include "session/VovuClient.h"
#include "session/VovuSession.h"

#include <QVarLengthArray>
#include <cstring>

namespace {

constexpr qsizetype kHeaderSize = 16;
// The length field is 16 bits wide, so 65535 is the largest body a header can state.
constexpr qsizetype kMaxBody = 0xFFFF;

QByteArrayView MarkerOf(const VovuSession& s)
{
    // The five bytes include the zero byte that starts the version, so the framer looks for the
    // tag followed by that byte.
    return s.Is("VCHT") ? QByteArrayView("VCHT\0", 5) : QByteArrayView("YCHT\0", 5);
}

// Bodies of 0x8000 bytes and more are beyond what the receive path reads.
FrameLayout LayoutOf(const VovuSession& s)
{
    return FrameLayout{MarkerOf(s), kHeaderSize, 14, 0x7FFF};
}

// tag, version, 0x00 0x00 0x00 type, status 0x00 0x00, length, body.
QByteArray Header(QByteArrayView tagAndVersion, quint8 type, QByteArrayView body)
{
    QByteArray packet;
    packet.reserve(kHeaderSize + body.size());
    packet.append(tagAndVersion);
    // The 8 bytes of tag and version, 3 zero bytes, the type at offset 11, the 2 zero status bytes
    // and the 2-byte length make the 16-byte header.
    packet.append("\0\0\0", 3);
    packet.append(static_cast<char>(type));
    packet.append("\0\0", 2);
    packet.append(EncodeLength16(body));
    packet.append(body);
    return packet;
}

void DeliverVovuPacket(VovuClient& client, QByteArrayView packet)
{
    VovuSession& s = client.Session();
    const auto type = static_cast<quint8>(packet[11]);
    // A byte-for-byte repeat of the previous packet is dropped before parsing; the comparison runs
    // before LastPacket is overwritten below.
    if (packet == s.LastPacket && type != 0x11 && type != 0xC8)
        return;
    // The status is the signed word at offset 12, so a header with its top bit set gives a
    // negative status, which VovuStatusErrorLine reports with the last room request.
    VovuPacket p{type, static_cast<qint16>(ReadWord16(packet.sliced(12))), SplitVovuFields(packet.sliced(kHeaderSize))};
    // The packet is a view of the pending bytes, which a handler may change: keep a copy now, in
    // the buffer of the last one.
    s.LastPacket.resize(packet.size());
    std::memcpy(s.LastPacket.data(), packet.data(), static_cast<size_t>(packet.size()));
    // LastPacket is already updated at this point, so a repeated error packet is dropped like any
    // other repeat.
    if (p.status != 0 && p.status != 1) {
        emit client.StatusLine(VovuStatusErrorLine(client, p.status));
        return;
    }
    emit client.VovuPacketReceived(p);
}

}  // namespace

quint16 YchtVersionFromSetting(const QByteArray& value)
{
    const int v = value.trimmed().toInt();
    return v == 0 ? 352 : static_cast<quint16>(v);
}

std::optional<QByteArray> BuildVovuPacket(const VovuSession& s, quint8 type, QByteArrayView body)
{
    if (body.size() > kMaxBody)
        return std::nullopt;
    // Both kinds give an 8-byte tag and version. YCHT adds two zero bytes and the session's
    // version big-endian (358 gives 01 66); VCHT adds a fixed four bytes.
    QByteArray tag = MarkerOf(s).first(4).toByteArray();
    if (s.Is("VCHT")) {
        tag.append("\0\0\0\x64", 4);
    } else {
        tag.append("\0\0", 2);
        tag.append(BigEndian16(s.YchtVersion));
    }
    return Header(tag, type, body);
}

QByteArray BuildEventPacket(const QByteArray& eventCookie)
{
    // Body: "2", separator, cookie, separator.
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
    // A C0 not followed by 80 moves on by one byte only, so in C0 C0 80 the separator at the
    // second byte is still found. A C0 as the very last byte ends the scan.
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
    // The text after the last separator is always a field: "a" C0 80 "b" gives two fields, and a
    // body ending in the separator gives an empty last field.
    fields.emplaceBack(begin + from, body.size() - from);
    return Fields(std::move(fields));
}

void ReceiveVovuData(VovuClient& client, QByteArray chunk)
{
    VovuSession& s = client.Session();
    // Bytes of an unfinished packet stay in PendingFragment until a later chunk completes it.
    s.PendingFragment.append(std::move(chunk));
    // A handler may change the connection (and so the kind) before the next packet is taken.
    while (s.IsRoomChat()) {
        const auto packet = NextPacketView(s.PendingFragment, LayoutOf(s));
        if (!packet)
            break;
        s.PacketSeen = true;
        DeliverVovuPacket(client, *packet);
    }
}

void GiveUpStalledVovuPacket(VovuClient& client)
{
    VovuSession& s = client.Session();
    // After a drop, an empty chunk reruns the receive loop over what remains in the buffer.
    if (s.IsRoomChat() && DropStalledPacket(s.PendingFragment, LayoutOf(s)))
        ReceiveVovuData(client, {});
}

QByteArray VovuStatusErrorLine(const VovuClient& client, qint16 status)
{
    const VovuSession& s = client.Session();
    // The key is "error" followed by the status, so status -3 looks up "error-3"; the general
    // error text is passed as the default.
    QByteArray text = client.VSet("YERR", "error" + QByteArray::number(status), "*** General Vovu Error");
    // A negative status names the room last asked for; any other status names the room the session
    // is in.
    text.replace("%1", status < 0 ? s.LastRoomRequest : s.RoomName);
    return "<font color=#FF0000>" + text;
}
