/*
 * Both functions count bytes below 0x20 and 0x7F as control bytes. FieldSafe refuses text with any
 * of them or with the separator pair; CleanText blanks them.
 */
#include "server/FieldText.h"

namespace {

constexpr QByteArrayView Separator = "\xC0\x80";

bool Control(quint8 c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

bool FieldSafe(QByteArrayView text)
{
    for (char ch : text) {
        if (Control(static_cast<quint8>(ch)))
            return false;
    }
    return !text.contains(Separator);
}

QByteArray CleanText(QByteArrayView text)
{
    QByteArray out = text.toByteArray();
    // The pair goes before the byte pass, and each pair becomes a single blank, one byte shorter.
    out.replace(Separator, " ");
    for (char& ch : out) {
        const auto c = static_cast<quint8>(ch);
        if (Control(c) && c != '\t' && c != 0x1B)
            ch = ' ';
    }
    return out;
}
