/*
 * Packs bytes into 5-bit groups, highest bits first, written as characters of kAlphabet, and
 * unpacks them again. The decoder takes either case and reads L as K.
 */
#include "wire/Base32.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKMNPQRSTUVWXYZ23456789";

// Value of a character for the decoder, or -1. "l" reads as "k" (10), so a mistyped alias still decodes.
int DecodeValue(quint8 c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<quint8>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'k')
        return c - 'a';
    if (c == 'l')
        return 10;
    if (c == 'm' || c == 'n')
        return c - 'm' + 11;
    if (c >= 'p' && c <= 'z')
        return c - 'p' + 13;
    if (c >= '2' && c <= '9')
        return c - '2' + 24;
    return -1;
}

} // namespace

QByteArray Base32Encode(QByteArrayView text)
{
    QByteArray out;
    out.reserve((text.size() * 8 + 4) / 5);
    quint32 bits = 0;
    int held = 0;
    for (char ch : text) {
        bits = (bits << 8) | static_cast<quint8>(ch);
        held += 8;
        while (held >= 5) {
            held -= 5;
            out.append(kAlphabet[(bits >> held) & 0x1F]);
        }
    }
    if (held > 0)
        out.append(kAlphabet[(bits << (5 - held)) & 0x1F]);
    return out;
}

QByteArray Base32Decode(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() * 5 / 8);
    quint32 bits = 0;
    int held = 0;
    for (char ch : text) {
        const int v = DecodeValue(static_cast<quint8>(ch));
        if (v < 0)
            return {};
        bits = (bits << 5) | static_cast<quint32>(v);
        held += 5;
        if (held >= 8) {
            held -= 8;
            out.append(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    // Fewer than eight leftover bits are that padding and are dropped, so "IE" decodes back to
    // 0x41.
    return out;
}
