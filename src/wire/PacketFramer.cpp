#include "wire/PacketFramer.h"

#include <algorithm>
#include <cstring>

void PendingBytes::append(QByteArray chunk)
{
    if (isEmpty()) {
        bytes_ = std::move(chunk);
        start_ = 0;
        return;
    }
    // What is left is at most a partial packet and the bytes after it in the last arrival.
    bytes_.remove(0, start_);
    start_ = 0;
    bytes_.append(chunk);
}

QByteArray EncodeLength16(QByteArrayView text)
{
    return BigEndian16(static_cast<quint16>(text.size()));
}

namespace {

// Whether the bytes start with the marker. Markers are five bytes: compared in place, without a
// call per packet.
bool StartsWithMarker(QByteArrayView bytes, QByteArrayView marker)
{
    if (marker.size() != 5)
        return bytes.startsWith(marker);
    if (bytes.size() < 5)
        return false;
    quint32 a = 0;
    quint32 b = 0;
    std::memcpy(&a, bytes.data(), 4);
    std::memcpy(&b, marker.data(), 4);
    return a == b && bytes[4] == marker[4];
}

// Length of the longest end of the bytes that is the start of the marker cut short by the end
// of the arrival ("YMS" of "YMSG" 0x00).
qsizetype MarkerStartAtEnd(QByteArrayView bytes, QByteArrayView marker)
{
    for (qsizetype k = std::min(bytes.size(), marker.size() - 1); k > 0; --k) {
        if (marker.startsWith(bytes.last(k)))
            return k;
    }
    return 0;
}

} // namespace

std::optional<QByteArray> NextPacket(PendingBytes& pending, const FrameLayout& layout)
{
    const auto packet = NextPacketView(pending, layout);
    return packet ? std::optional<QByteArray>(packet->toByteArray()) : std::nullopt;
}

std::optional<QByteArrayView> NextPacketView(PendingBytes& pending, const FrameLayout& layout)
{
    const QByteArrayView marker = layout.marker;
    for (;;) {
        const QByteArrayView bytes = pending.view();
        if (!StartsWithMarker(bytes, marker)) {
            // Not at a packet start: skip to the next marker, keeping a marker cut in two.
            const qsizetype at = bytes.size() > marker.size() ? bytes.indexOf(marker, 1) : -1;
            if (at < 0) {
                pending.consume(bytes.size() - MarkerStartAtEnd(bytes, marker));
                return std::nullopt;
            }
            pending.consume(at);
            continue;
        }
        if (bytes.size() < layout.headerSize)
            return std::nullopt;
        const quint16 length = ReadWord16(bytes.sliced(layout.lengthOffset));
        if (length > layout.maxBody) {
            // No sender of this layout writes such a length: not a header, look on from the next byte.
            pending.consume(1);
            continue;
        }
        const qsizetype end = layout.headerSize + length;
        if (bytes.size() < end)
            return std::nullopt;
        const QByteArrayView after = bytes.sliced(end);
        // The next marker, the start of one, or nothing yet.
        if (after.size() >= marker.size() ? StartsWithMarker(after, marker) : marker.startsWith(after)) {
            pending.consume(end);
            return bytes.first(end);
        }
        // The length word does not lead to the next marker: drop this packet and look again from
        // the byte after its start.
        pending.consume(1);
    }
}

bool DropStalledPacket(PendingBytes& pending, const FrameLayout& layout)
{
    const QByteArrayView bytes = pending.view();
    // Pending bytes that do not start with a marker are at most the start of a split one.
    if (!bytes.startsWith(layout.marker))
        return false;
    // Everything pending lies inside the packet's claim: bytes past its end would have settled it.
    const qsizetype at = bytes.indexOf(layout.marker, 1);
    if (at < 0)
        return false;
    pending.consume(at);
    return true;
}
