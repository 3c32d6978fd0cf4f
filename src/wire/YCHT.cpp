#include "wire/YCHT.h"

#include <QVarLengthArray>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

using Cuts = QVarLengthArray<qsizetype, 64>;

// Where each separator of a body starts, in order. Sixteen bytes a step: bodies are mostly short
// fields (messenger keys and values), where a memchr call per field costs more than the search.
void FindSeparators(QByteArrayView body, Cuts& cuts)
{
    const auto* const bytes = reinterpret_cast<const quint8*>(body.data());
    const qsizetype size = body.size();
    qsizetype next = 0; // separators do not overlap: "\xC0\xC0\x80" has one, at 1
    const auto consider = [&](qsizetype at) {
        if (at >= next && at + 1 < size && bytes[at + 1] == 0x80) {
            cuts.append(at);
            next = at + 2;
        }
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lead = _mm_set1_epi8(static_cast<char>(0xC0));
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lead))); mask != 0;
             mask &= mask - 1)
            consider(i + std::countr_zero(mask));
    }
#endif
    for (; i < size; ++i) {
        if (bytes[i] == 0xC0)
            consider(i);
    }
}

} // namespace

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
    VovuPacket p;
    ReadVovuPacketInto(packet, p);
    return p;
}

void ReadVovuPacketInto(QByteArrayView packet, VovuPacket& into)
{
    into.type = static_cast<quint8>(packet[11]);
    into.status = static_cast<qint16>(ReadWord16(packet.sliced(12)));
    SplitVovuFieldsInto(packet.sliced(kHeaderSize), into.fields);
}

QByteArray BuildEventPacket(const QByteArray& eventCookie)
{
    QByteArray body = "2";
    body.append(FieldSeparator).append(eventCookie).append(FieldSeparator);
    return Header(QByteArrayView("YAUD\0\0\1\0", 8), 0x0A, body);
}

Fields SplitVovuFields(QByteArrayView body)
{
    Fields fields;
    SplitVovuFieldsInto(body, fields);
    return fields;
}

void SplitVovuFieldsInto(QByteArrayView body, Fields& into)
{
    QList<QByteArray>& fields = into.Storage();
    if (body.isEmpty()) {
        fields.clear();
        return;
    }
    // Where each separator starts, then the fields between them: one allocation for the list.
    Cuts cuts;
    FindSeparators(body, cuts);
    const char* const begin = body.data();
    const qsizetype count = cuts.size() + 1;
    fields.reserve(count);
    if (fields.size() > count)
        fields.resize(count);
    const qsizetype kept = fields.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype to = i < cuts.size() ? cuts[i] : body.size();
        if (i < kept) {
            // Filled in place: no allocation unless a handler still shares the old field.
            QByteArray& field = fields[i];
            if (field.size() != to - from || !field.isDetached())
                field.resize(to - from);
            std::memcpy(field.data(), begin + from, static_cast<size_t>(to - from));
        } else {
            fields.emplaceBack(begin + from, to - from);
        }
        from = to + 2;
    }
}
