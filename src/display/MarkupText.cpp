/*
 * Removes or translates chat markup without rendering it. Escape codes run from ESC "[" to the
 * next "m", and RemoveEscapeCodes drops them. It is the last step of StripMarkup, which first
 * removes the bold and italic tags. It is also the last step of MarkupToIchatTags, which first
 * replaces each escape whose every item has a translation, so an escape left untranslated is
 * removed rather than shown.
 */
#include "display/MarkupText.h"

#include "display/MarkupColors.h"

#include <QList>
#include <optional>

namespace {

// Needles are lower case; letters of the text compare without regard to case.
QByteArray RemoveAllNoCase(QByteArrayView text, QByteArrayView needle)
{
    // Lower-casing keeps the length, so a match in the lowered copy sits at the same place in the
    // original, whose bytes are what get copied out; with needle "<b>", "<B>hi" becomes "hi".
    const QByteArray lower = text.toByteArray().toLower();
    QByteArray out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at; (at = lower.indexOf(needle, from)) >= 0; from = at + needle.size())
        out.append(text.sliced(from, at - from));
    out.append(text.sliced(from));
    return out;
}

// Translation of one upper-cased escape item, or nothing when it has none.
std::optional<QByteArray> IchatItem(QByteArrayView item)
{
    struct Style {
        QByteArrayView item;
        QByteArrayView tag;
    };
    static constexpr Style kStyles[] = {
        {"1", "<b>"},
        {"X1", "</b>"},
        {"2", "<i>"},
        {"X2", "</i>"},
        {"4", "<u>"},
        {"X4", "</u>"},
        {"L", ""},
        {"XL", ""},
    };
    for (const auto& s : kStyles)
        if (s.item == item)
            return s.tag.toByteArray();
    const QByteArrayView name = IchatNameForItem(item);
    if (!name.isEmpty())
        return '<' + name.toByteArray() + '>';
    return std::nullopt;
}

} // namespace

QByteArray RemoveEscapeCodes(QByteArrayView t)
{
    // An escape removed can join an ESC before it with a "[" after it; such a pair starts a new
    // escape, as it would for a search that starts again from the beginning.
    QByteArray out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Testing what has been written rather than t[i-1] lets an ESC stranded by a removal start
        // a new escape: ESC ESC "[1m[2mX" comes out as "X".
        if (t[i] == '[' && out.endsWith(kEsc)) {
            const qsizetype m = t.indexOf('m', i + 1);
            // With no "m" left, the rest goes out unchanged and an ESC already written stays.
            if (m < 0) {
                out.append(t.sliced(i));
                return out;
            }
            out.chop(1);
            i = m;
            continue;
        }
        out.append(t[i]);
    }
    return out;
}

QByteArray StripMarkup(QByteArrayView markup)
{
    QByteArray text = markup.toByteArray();
    for (const char* tag : {"<b>", "<i>", "</b>", "</i>"})
        text = RemoveAllNoCase(text, tag);
    return RemoveEscapeCodes(text);
}

QByteArray StripFontCodes(QByteArrayView t)
{
    QByteArray out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        // The same joining as RemoveEscapeCodes, for ESC "[#" before a "^"; i lands on the "m" of
        // ";m" and the loop steps past it.
        if (t[i] == '^' && out.endsWith("\x1b[#")) {
            const qsizetype end = t.indexOf(";m", i + 1);
            if (end < 0) {
                out.append(t.sliced(i));
                return out;
            }
            out.chop(3);
            i = end + 1;
            continue;
        }
        out.append(t[i]);
    }
    return out;
}

QByteArray MarkupToIchatTags(QByteArrayView t)
{
    QByteArray out;
    out.reserve(t.size());
    qsizetype scan = 0;
    for (;;) {
        const qsizetype esc = t.indexOf("\x1b[", scan);
        const qsizetype m = esc < 0 ? -1 : t.indexOf('m', esc + 2);
        // Without an ESC "[" that has an "m" somewhere after it, the rest is copied as it is.
        if (m < 0)
            break;
        out.append(t.sliced(scan, esc - scan));
        QByteArray translated;
        bool known = true;
        for (const QByteArray& item : t.sliced(esc + 2, m - esc - 2).toByteArray().split(';')) {
            // Items are trimmed and upper-cased, so ESC "[1; x2m" becomes "<b></i>"; one item
            // without a translation keeps the whole escape as written, and the final
            // RemoveEscapeCodes then drops it.
            const auto tag = IchatItem(item.trimmed().toUpper());
            if (!tag) {
                known = false;
                break;
            }
            translated += *tag;
        }
        out.append(known ? QByteArrayView(translated) : t.sliced(esc, m + 1 - esc));
        scan = m + 1;
    }
    out.append(t.sliced(scan));
    return RemoveEscapeCodes(out);
}
