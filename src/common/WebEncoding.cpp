#include "common/WebEncoding.h"

namespace {

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

QByteArray FormEncode(QByteArrayView text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        const auto b = static_cast<quint8>(c);
        if (c == ' ')
            out.append('+');
        else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
            out.append(c);
        else
            out.append('%').append(digits[b >> 4]).append(digits[b & 0xF]);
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
            continue;
        }
        const QByteArrayView pair = text.sliced(i + 1, qMin<qsizetype>(2, text.size() - i - 1));
        if (pair.size() == 2 && IsHex(pair[0]) && IsHex(pair[1]))
            out.append(char(pair.toByteArray().toInt(nullptr, 16)));
        else
            out.append(pair);
        i += pair.size();
    }
    out.replace("&quot;", "\"").replace("&nbsp;", " ").replace("&copy;", "\xa9");
    return out;
}
