/*
 * Reads the tag dialect into chat markup in one left-to-right pass per nesting level. Reader::Read
 * finds each bracketed tag: alt and fade tags, with the text up to their end tag, go to a nested
 * Read and a colour helper, and every other tag goes to Replacement, which looks it up in kFixed
 * or reads its colour, link or font form. Font av= values gather in one buffer shared by all
 * levels, which ReadIchatTags adds after the whole text.
 */
#include "ichat/IchatTags.h"

#include "display/MarkupColors.h"
#include "display/TextEffects.h"
#include <QList>
#include <algorithm>

namespace {

QByteArray Esc(QByteArrayView body)
{
    return "\x1b[" + body.toByteArray() + 'm';
}

struct NamedCode {
    const char* name;
    const char* code;
};

// Fixed tags, compared in upper case.
constexpr NamedCode kFixed[] = {
    {"BR", "\n"},
    {"B", "\x1b[1m"},
    {"/B", "\x1b[x1m"},
    {"I", "\x1b[2m"},
    {"TT", "\x1b[2m"},
    {"/I", "\x1b[x2m"},
    {"/TT", "\x1b[x2m"},
    {"U", "\x1b[4m"},
    {"/U", "\x1b[x4m"},
    {"CENTER", ""},
    {"/CENTER", ""},
    {"/FONT", ""},
    {"/A", ""},
    {"SUP", "\x1b[^^m"},
    {"/SUP", "\x1b[!^^m"},
    {"URL", "\x1b[lm"},
    {"/URL", "\x1b[xlm"},
    {"BLACK", "\x1b[30m"},
    {"BLUE", "\x1b[31m"},
    {"GREEN", "\x1b[34m"},
    {"AQUA", "\x1b[32m"},
    {"RED", "\x1b[38m"},
    {"PINK", "\x1b[36m"},
    {"YELLOW", "\x1b[39m"},
    {"LBLACK", "\x1b[33m"},
    {"ORANGE", "\x1b[37m"},
    {"LPINK", "\x1b[35m"},
    {"PURPLE", "\x1b[#FF00FFm"},
    {"GREY", "\x1b[#C0C0C0m"},
    {"CYAN", "\x1b[#0000FFm"},
    {"LGREEN", "\x1b[#00FF00m"},
    {"LAQUA", "\x1b[#00FFFFm"},
    {"LYELLOW", "\x1b[#FFFF00m"},
    {"WHITE", "\x1b[#FFFFFFm"},
};

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool StartsNoCase(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// "#RRGGBB" items of a colour list; iVovu colour names are taken as their colours.
QList<QByteArray> ColorItems(QByteArrayView list)
{
    QList<QByteArray> items;
    QByteArray text = list.toByteArray();
    // Blanks count as separators too, so "#ff0000 #00ff00" and "#ff0000,#00ff00" give the same
    // list; runs of separators leave empty items, which are skipped.
    text.replace(' ', ',');
    for (const QByteArray& raw : text.split(',')) {
        const QByteArray item = raw.trimmed();
        if (item.isEmpty())
            continue;
        // A name IchatNameColor knows becomes its "#RRGGBB" form; anything else is kept
        // upper-cased, so "#00ff00" gives "#00FF00".
        if (const auto named = IchatNameColor(item))
            items.append('#' + ColorToHex(*named));
        else
            items.append(item.toUpper());
    }
    return items;
}

// The value of name= in a tag's attributes: quoted ("..." or '...') or up to the next blank.
QByteArray Attribute(QByteArrayView attributes, QByteArrayView name)
{
    // The key is searched in a lower-cased copy so "FACE=" matches, while the value is cut from
    // the original bytes and keeps its case; both have the same length, so the offsets carry over.
    const QByteArray lower = attributes.toByteArray().toLower();
    const QByteArray key = name.toByteArray() + '=';
    qsizetype at = -1;
    for (qsizetype i = lower.indexOf(key); i >= 0; i = lower.indexOf(key, i + 1)) {
        if (i == 0 || lower[i - 1] == ' ') {
            at = i + key.size();
            break;
        }
    }
    if (at < 0)
        return {};
    // A quoted value runs to the same quote character or, if unclosed, to the end: in face="Arial
    // Black" size=3, face gives "Arial Black" and size gives "3". A key at the very end gives an
    // empty value.
    if (at < attributes.size() && (attributes[at] == '"' || attributes[at] == '\'')) {
        const qsizetype close = attributes.indexOf(attributes[at], at + 1);
        return attributes.sliced(at + 1, (close < 0 ? attributes.size() : close) - at - 1).toByteArray();
    }
    const qsizetype blank = attributes.indexOf(' ', at);
    return attributes.sliced(at, (blank < 0 ? attributes.size() : blank) - at).toByteArray();
}

class Reader {
public:
    Reader(const IchatTagOptions& options, QByteArray& avatars) : options_(options), avatars_(avatars) { }

    QByteArray Read(QByteArrayView text, int depth)
    {
        QByteArray out;
        out.reserve(text.size());
        const QByteArray lower = text.toByteArray().toLower(); // end tags are searched without case
        qsizetype from = 0;
        // An end tag looked for and missing from some place on is missing from every later place.
        qsizetype noAltEndFrom = -1;
        qsizetype noFadeEndFrom = -1;
        while (from < text.size()) {
            qsizetype open = text.indexOf('<', from);
            if (open < 0)
                break;
            const qsizetype close = text.indexOf('>', open);
            if (close < 0)
                break; // an unbalanced bracket: the rest stays as it is
            // Moves the start to the last "<" before this ">", so in "a < b <b>x" the tag read is
            // "<b>" and "a < b " is copied as text.
            open = text.first(close).lastIndexOf('<');
            out.append(text.sliced(from, open - from));
            const QByteArrayView tag = text.sliced(open + 1, close - open - 1);
            const QByteArrayView whole = text.sliced(open, close - open + 1);
            from = close + 1;

            // Alt and fade need a blank after the name, so a bare "<alt>" goes on to Replacement
            // and, matching nothing there, stays as written.
            const bool alt = StartsNoCase(tag, "alt ");
            const bool fade = StartsNoCase(tag, "fade ");
            if (alt || fade) {
                const QByteArrayView endTag = alt ? QByteArrayView("</alt>") : QByteArrayView("</fade>");
                qsizetype& noEnd = alt ? noAltEndFrom : noFadeEndFrom;
                // The end tag is looked for in the lower-cased copy, from just past the opening
                // tag. The search is skipped at the depth limit, or when an earlier search from
                // this point or before it already failed, which keeps each level linear.
                const qsizetype end =
                    depth >= kMaxIchatTagDepth || (noEnd >= 0 && from >= noEnd) ? -1 : lower.indexOf(endTag, from);
                if (end < 0) {
                    if (depth < kMaxIchatTagDepth)
                        noEnd = from;
                    out.append(whole);
                    continue;
                }
                // The first end tag closes this one even when the enclosed text opens another of
                // the same kind: in "<alt a><alt b>x</alt>y</alt>", the outer tag encloses "<alt
                // b>x", which stays as written at the next level, and "y</alt>" follows as text.
                const QByteArray inner = Read(text.sliced(from, end - from), depth + 1);
                const QList<QByteArray> colors = ColorItems(tag.sliced(alt ? 4 : 5));
                if (alt) {
                    QList<QByteArray> escapes;
                    for (const QByteArray& c : colors)
                        escapes.append(Esc(c));
                    out.append(ApplyAlternatingColors(escapes, inner));
                } else {
                    out.append(ApplyBlend(inner, colors.join(',')));
                }
                from = end + endTag.size();
                continue;
            }
            out.append(Replacement(tag, whole));
        }
        out.append(text.sliced(from));
        return out;
    }

private:
    // Turns one tag (the bytes between the brackets) into markup. The fixed table is checked
    // first, so an exact name such as "B" wins over the prefix forms below. A tag that matches
    // nothing comes back whole, brackets included.
    QByteArray Replacement(QByteArrayView tag, QByteArrayView whole)
    {
        const QByteArray upper = tag.toByteArray().toUpper();
        for (const NamedCode& row : kFixed)
            if (upper == row.name)
                return row.code;
        if (upper.startsWith("A HREF"))
            return {};
        if (upper.startsWith("URL="))
            return ' ' + tag.sliced(4).toByteArray();
        // Only "#" and exactly six hex digits, such as "#00ff00", becomes a colour escape;
        // "#00ff0" or "#00ff00x" is left as written.
        if (tag.size() == 7 && tag[0] == '#' && std::all_of(tag.begin() + 1, tag.end(), IsHex))
            return Esc(tag);
        if (upper.startsWith("FONT ")) {
            const QByteArrayView attributes = tag.sliced(5);
            // The av value is collected even when fonts are ignored; it goes to the shared buffer
            // after a two-byte marker, not into the text at this point.
            const QByteArray avatar = Attribute(attributes, "av");
            if (!avatar.isEmpty())
                avatars_.append(QByteArray("\xC0\x80", 2) + avatar);
            if (options_.ignoreFonts)
                return {};
            return "\x1b[#^" + Attribute(attributes, "face") + ';' + Attribute(attributes, "size") + ";m";
        }
        return whole.toByteArray();
    }

    const IchatTagOptions& options_;
    QByteArray& avatars_;
};

} // namespace

QByteArray ReadIchatTags(QByteArrayView text, const IchatTagOptions& options)
{
    QByteArray source = text.toByteArray();
    // Only "<br>" and "<BR>" become CRLF here; other casings such as "<Br>" reach the table's BR
    // row and become a lone newline.
    source.replace("<br>", "\r\n").replace("<BR>", "\r\n");
    QByteArray avatars;
    QByteArray out = Reader(options, avatars).Read(source, 0);
    return out + avatars;
}
