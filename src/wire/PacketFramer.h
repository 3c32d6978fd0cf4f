#pragma once
// Cutting a received byte stream into packets that start with a marker (a four-byte tag and 0x00)
// and carry a 16-bit body length in their header. The room-chat ("YCHT"/"VCHT") and messenger
// ("YMSG") connections share it; only the header layout differs.
//
// A packet is as long as its length word says. The bytes after it must be the next marker; if
// they are something else the stream is out of step, the packet is dropped, and framing starts
// again at the first marker after its start, so packets that a lying length word swallowed are
// found again. A packet that ends exactly where the received bytes end is taken at once: waiting
// for the next marker could hold it back for ever. A length word above the layout's largest body
// is not a header at all: framing goes on at once from the next marker.
//
// While the stream is in step a body is never searched, so a body that carries the marker, or a
// whole packet typed into a talk line, is delivered as the one packet it is. Only a partial packet
// that has stalled (no byte arrived for a while, see DropStalledPacket) is searched for a marker
// and given up for it. Every byte pending at a stall is stale, so the caller gives up partial
// packets in turn until none is left with a marker inside: a burst of lying length words then
// costs one stall, not the stream and not one stall per header.
//
// The work per received byte is constant: a partial packet is never searched again, only its
// size is checked, and bytes without a marker are searched once.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

struct FrameLayout {
    QByteArrayView marker;    // tag + 0x00, five bytes
    qsizetype headerSize;     // bytes before the body
    qsizetype lengthOffset;   // offset of the big-endian body length
    quint16 maxBody = 0xFFFF; // a larger length word marks no header
};

// Received bytes not yet taken: the start of a partial packet, or up to four bytes that may be
// the start of a split marker. Taking bytes from the front only moves an offset; the bytes taken
// are dropped at the next append or clear (so a view of them stays good until then), and an
// arrival with nothing pending is kept without a copy.
class PendingBytes {
public:
    bool isEmpty() const { return start_ == bytes_.size(); }
    qsizetype size() const { return bytes_.size() - start_; }
    QByteArrayView view() const { return QByteArrayView(bytes_).sliced(start_); }
    void append(QByteArray chunk);
    void clear()
    {
        bytes_.clear();
        start_ = 0;
    }
    // Takes n bytes from the front.
    void consume(qsizetype n) { start_ += n; }
    bool operator==(QByteArrayView other) const { return view() == other; }

private:
    QByteArray bytes_;
    qsizetype start_ = 0;
};

// Takes the next complete packet from the front of the pending bytes, or nothing when more bytes
// are needed. Call it until it returns nothing after each arrival. The state stays consistent
// between calls, so a packet handler may receive more bytes (from a nested event loop) or reset
// the pending bytes (a new connection) before the next call.
std::optional<QByteArray> NextPacket(PendingBytes& pending, const FrameLayout& layout);
// The same without a copy: the packet is a view of the pending bytes, good until they are next
// appended to or cleared. For receive paths that copy what they keep before a handler runs.
std::optional<QByteArrayView> NextPacketView(PendingBytes& pending, const FrameLayout& layout);

// For a partial packet that has waited with no byte arriving: when a marker stands inside the
// bytes it holds so far, the packet is given up and the pending bytes start at that marker; call
// NextPacket again then, and this again while it gives up packets. True when it gave up a
// packet. Searches the pending bytes up to the marker it finds, so a whole round is linear in
// them; the caller decides what "waited" means (the chat connection: about a second).
bool DropStalledPacket(PendingBytes& pending, const FrameLayout& layout);

// The first two bytes as a big-endian word, unsigned: length words of 0x8000 and above are
// bodies of 32768 bytes and more, not negative numbers.
inline quint16 ReadWord16(QByteArrayView two)
{
    return static_cast<quint16>(static_cast<quint8>(two[0]) << 8 | static_cast<quint8>(two[1]));
}

inline QByteArray BigEndian16(quint16 n)
{
    const char bytes[2] = {static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
    return QByteArray(bytes, 2);
}

// Two bytes: the big-endian byte count of the text (at most 65535; longer bodies are refused
// before they are encoded).
QByteArray EncodeLength16(QByteArrayView text);
