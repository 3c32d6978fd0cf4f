#include "wire/PacketFramer.h"

#include <algorithm>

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

}  // namespace

std::optional<QByteArray> NextPacket(PendingBytes& pending, const FrameLayout& layout)
{
    const QByteArrayView marker = layout.marker;
    for (;;) {
        const QByteArrayView bytes = pending.view();
        if (!bytes.startsWith(marker)) {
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
        const qsizetype end = layout.headerSize + ReadWord16(bytes.sliced(layout.lengthOffset));
        if (bytes.size() < end)
            return std::nullopt;
        const QByteArrayView after = bytes.sliced(end).first(std::min(marker.size(), bytes.size() - end));
        if (marker.startsWith(after)) {  // the next marker, the start of one, or nothing yet
            QByteArray packet = bytes.first(end).toByteArray();
            pending.consume(end);
            return packet;
        }
        // The length word does not lead to the next marker: drop this packet and look again from
        // the byte after its start.
        pending.consume(1);
    }
}
