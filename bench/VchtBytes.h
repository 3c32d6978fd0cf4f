#pragma once
// Room-chat (VCHT) packets as a server or a client puts them on the wire, built by hand for the
// flood and soak runs (never with the client's own code, so a run cannot share its mistakes):
// the tag, version, type, status and body length, then the fields joined by C0 80.
#include <QByteArray>
#include <QList>

namespace VchtBytes {

inline QByteArray Packet(quint8 type, const QList<QByteArray>& fields)
{
    const QByteArray body = fields.join(QByteArray("\xC0\x80"));
    const auto word = [](qsizetype n) {
        const char bytes[2] = {static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
        return QByteArray(bytes, 2);
    };
    return QByteArray("VCHT\0\0\x01\x66\0\0\0", 11) + static_cast<char>(type) + word(0) + word(body.size()) + body;
}

// A whole packet at the front of bytes: its type and fields, removed from bytes; false while the
// packet is not all there.
inline bool Take(QByteArray& bytes, quint8* type, QList<QByteArray>* fields)
{
    if (bytes.size() < 16)
        return false;
    const qsizetype length = (quint8(bytes[14]) << 8) | quint8(bytes[15]);
    if (bytes.size() < 16 + length)
        return false;
    *type = quint8(bytes[11]);
    fields->clear();
    const QByteArray body = bytes.mid(16, length);
    for (qsizetype from = 0;;) {
        const qsizetype cut = body.indexOf("\xC0\x80", from);
        fields->append(body.mid(from, cut < 0 ? -1 : cut - from));
        if (cut < 0)
            break;
        from = cut + 2;
    }
    bytes.remove(0, 16 + length);
    return true;
}

// Packet types this side uses.
inline constexpr quint8 kLogin = 0x01, kJoin = 0x11, kLeave = 0x12, kAway = 0x21, kTalk = 0x41, kEmote = 0x43,
                        kPrivate = 0x45;

} // namespace VchtBytes
