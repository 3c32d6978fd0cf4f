#include "wire/Utf8Latin.h"

QByteArray LatinToUtf8(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto b = static_cast<quint8>(ch);
        if (b >= 0xA1 && b <= 0xBF) {
            out.append(char(0xC2));
            out.append(ch);
        } else if (b >= 0xC0) {
            out.append(char(0xC3));
            out.append(static_cast<char>(b - 0x40));
        } else {
            out.append(ch);
        }
    }
    return out;
}

QByteArray Utf8ToLatin(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype run = 0; // bytes from here on stay as they are; copied whole at the next pair
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<quint8>(text[i]);
        if ((b == 0xC2 || b == 0xC3) && i + 1 < n) {
            const auto next = static_cast<quint8>(text[i + 1]);
            if (next == 0xC2) // "0xC2 0xC2" is not UTF-8: the text is someone's 8-bit text
                return text.toByteArray();
            // Only a continuation byte makes a pair; anything else leaves both bytes as they are.
            if (next >= 0x80 && next <= 0xBF) {
                out.append(text.sliced(run, i - run)).append(static_cast<char>(b == 0xC3 ? next + 0x40 : next));
                run = ++i + 1;
            }
        }
    }
    return out.append(text.sliced(run));
}
