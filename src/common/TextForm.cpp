/*
 * Sorts received bytes into a reading and converts them. Utf8SequenceAt checks one strict UTF-8
 * sequence, IsValidUtf8 walks a whole text with it, and FormOf picks one reading for the whole
 * text. Decode, ToUtf8 and ToShown turn the bytes into Unicode or UTF-8 through that reading.
 */
#include "common/TextForm.h"

#include "common/Text1252.h"

#include <algorithm>

namespace TextForms {

qsizetype Utf8SequenceAt(QByteArrayView bytes, qsizetype i)
{
    const qsizetype n = bytes.size();
    if (i < 0 || i >= n)
        return 0;
    const auto at = [&](qsizetype k) { return static_cast<quint8>(bytes[k]); };
    const quint8 b = at(i);
    if (b < 0x80)
        return 1;
    // The range the second byte may take rules out overlong forms, surrogates and values above
    // U+10FFFF; the bytes after it are plain continuations.
    qsizetype length = 0;
    // low and high bound only the second byte. For example, F4 sets high to 8F, so F4 90 80 80,
    // which would lie above U+10FFFF, fails at its second byte.
    quint8 low = 0x80;
    quint8 high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        // C0, C1, F5 to FF and lone continuation bytes (80 to BF) start no valid sequence.
        return 0;
    }
    if (i + length > n)
        return 0;
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    }
    return length;
}

bool IsValidUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = Utf8SequenceAt(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

TextForm FormOf(QByteArrayView bytes)
{
    qsizetype i = 0;
    // The leading ASCII bytes cannot change the verdict, so they are skipped; a text that is all
    // ASCII ends here as Windows1252.
    while (i < bytes.size() && static_cast<quint8>(bytes[i]) < 0x80)
        ++i;
    if (i == bytes.size())
        return TextForm::Windows1252;
    return IsValidUtf8(bytes.sliced(i)) ? TextForm::Utf8 : TextForm::Windows1252;
}

QString Decode(QByteArrayView bytes, TextForm form)
{
    return form == TextForm::Utf8 ? QString::fromUtf8(bytes) : Text1252::ToUnicode(bytes);
}

QByteArray ToUtf8(QByteArrayView bytes, TextForm form)
{
    // ASCII, and valid UTF-8 read as UTF-8, are their own UTF-8: most lines take no decoding.
    const bool same = form == TextForm::Utf8
        ? IsValidUtf8(bytes)
        : std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<quint8>(c) < 0x80; });
    // Example: "caf" followed by byte E9, read as Windows1252, fails the ASCII test and is decoded
    // and re-encoded as UTF-8; "cafe" is returned as it is.
    return same ? bytes.toByteArray() : Decode(bytes, form).toUtf8();
}

QString ToShown(QByteArrayView bytes)
{
    return Decode(bytes, FormOf(bytes));
}

} // namespace TextForms
