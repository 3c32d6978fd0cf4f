/*
 * Percent-encodes text for form bodies and decodes percent escapes in two ways, both built on
 * EscapedByte. The lenient way drops stray percent signs and replaces three HTML entities. The
 * strict way rejects the whole text at the first malformed escape.
 */
#include "common/WebEncoding.h"

#include "common/Hex.h"

namespace {

// The byte a "%" at i and the two hex digits after it stand for; -1 when they are not there.
int EscapedByte(QByteArrayView text, qsizetype i)
{
    // i + 2 must still lie inside the text, so a "%" in either of the last two places has no full
    // escape.
    if (i + 2 >= text.size())
        return -1;
    const int hi = HexDigit(text[i + 1]);
    const int lo = HexDigit(text[i + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

} // namespace

QByteArray FormEncode(QByteArrayView text)
{
    QByteArray out;
    // Reserved for the worst case, where every byte becomes three.
    out.reserve(text.size() * 3);
    for (char c : text) {
        const auto b = static_cast<quint8>(c);
        if (c == ' ')
            out.append('+');
        else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
            out.append(c);
        else
            AppendPercentByte(out, b);
    }
    return out;
}

QByteArray PercentDecode(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.append(text[i]);
        } else if (const int b = EscapedByte(text, i); b >= 0) {
            out.append(char(b));
            i += 2;
        } else {
            // A "%" without two hex digits goes; what follows it stays.
            const QByteArrayView rest = text.sliced(i + 1, qMin<qsizetype>(2, text.size() - i - 1));
            out.append(rest);
            i += rest.size();
        }
    }
    // The entities are replaced after decoding, so an escaped "&" that spells one, as in
    // "%26quot;", also becomes a quote.
    out.replace("&quot;", "\"").replace("&nbsp;", " ").replace("&copy;", "\xa9");
    return out;
}

std::optional<QByteArray> PercentDecodeStrict(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.append(text[i]);
            continue;
        }
        const int b = EscapedByte(text, i);
        // The strict form gives up at the first bad escape and keeps no partial result.
        if (b < 0)
            return std::nullopt;
        out.append(char(b));
        i += 2;
    }
    return out;
}
