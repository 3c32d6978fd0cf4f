/*
 * Reads the HTML of a groups page and of a group's room page. ParseGroupsPage takes the total
 * count and, from the table after the "Group Name" heading, one row per distinct name with its
 * link tag. GroupRoomPath turns such a tag's href into an escaped path ending "/vovu", and
 * GroupRoomText takes the room text from a page's ROOM parameter. Searches run in bounded ranges,
 * so a row's parts never come from the next row.
 */
#include "rooms/GroupPages.h"

#include "display/TagParser.h"
#include "rooms/RoomPages.h"

#include <QSet>
#include <algorithm>

namespace {

// Positions within [from, to) only; -1 when absent there.
qsizetype FindIn(QByteArrayView text, QByteArrayView what, qsizetype from, qsizetype to)
{
    if (from < 0 || from > to)
        return -1;
    // Cutting the view at "to" also rejects a match that starts inside the range but ends beyond
    // it.
    return text.first(to).indexOf(what, from);
}

// The first of two positions that were found; -1 when neither was.
qsizetype FirstFound(qsizetype a, qsizetype b)
{
    if (a < 0)
        return b;
    return b < 0 ? a : std::min(a, b);
}

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v';
}

// The total follows "> 1 - " and ends at the next "<" or "|"; its last blank-separated word is the
// number: "> 1 - 20 of 57 <" gives 57.
std::optional<qint64> TotalOf(QByteArrayView page, QByteArrayView lower)
{
    constexpr QByteArrayView kMark = "> 1 - ";
    const qsizetype mark = lower.indexOf(kMark);
    if (mark < 0)
        return std::nullopt;
    const qsizetype from = mark + kMark.size();
    const qsizetype end = FirstFound(page.indexOf('<', from), page.indexOf('|', from));
    const QByteArrayView text = page.sliced(from, (end < 0 ? page.size() : end) - from).trimmed();
    qsizetype word = text.size();
    while (word > 0 && !IsBlank(text[word - 1]))
        --word;
    bool ok = false;
    const qint64 total = text.sliced(word).toLongLong(&ok);
    if (!ok || total < 0)
        return std::nullopt;
    return total;
}

} // namespace

std::optional<GroupsPage> ParseGroupsPage(QByteArrayView page)
{
    if (!page.contains("My Groups"))
        return std::nullopt;
    // Tags in any letter case: the searches run on a lower-case copy (ASCII only, so positions
    // stay the page's).
    const QByteArray lowered = page.toByteArray().toLower();
    const QByteArrayView lower(lowered);
    GroupsPage out;
    // A page without a total still parses, with the total left empty.
    out.total = TotalOf(page, lower);

    const qsizetype head = page.indexOf("Group Name");
    if (head < 0)
        return out;
    const qsizetype tableEnd = [&] {
        const qsizetype at = lower.indexOf("</table>", head);
        return at < 0 ? page.size() : at;
    }();
    QSet<QByteArray> seen;
    // Rows start at "<tr " with a blank, so a bare "<tr>" is not a row start.
    qsizetype row = FindIn(lower, "<tr ", head, tableEnd);
    while (row >= 0) {
        // A row's link and name are looked for in that row only.
        const qsizetype next = FindIn(lower, "<tr ", row + 4, tableEnd);
        const qsizetype rowEnd = next < 0 ? tableEnd : next;
        const qsizetype link = FindIn(lower, "<a href", row, rowEnd);
        const qsizetype tagEnd = link < 0 ? -1 : FindIn(page, ">", link, rowEnd);
        const qsizetype close = tagEnd < 0 ? -1 : FindIn(lower, "</a>", tagEnd + 1, rowEnd);
        if (close >= 0) {
            QByteArray name = DecodeEntities(page.sliced(tagEnd + 1, close - tagEnd - 1)).trimmed();
            // Names are decoded and trimmed; empty and repeated names are skipped, keeping the
            // first link of each name.
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                // The stored link is the whole opening tag, from "<a href" through ">".
                out.rows.append(GroupRow{std::move(name), page.sliced(link, tagEnd + 1 - link).toByteArray()});
            }
        }
        row = next;
    }
    return out;
}

std::optional<QByteArray> GroupRoomPath(QByteArrayView linkTag)
{
    QList<QByteArray> attributes;
    TagParser::ParseTag(linkTag, attributes);
    QByteArray href;
    if (!TagParser::TagAttribute("href", attributes, &href) || href.isEmpty())
        return std::nullopt;
    const qsizetype query = href.indexOf('?');
    if (query >= 0)
        href.truncate(query);
    if (const qsizetype scheme = href.indexOf("://"); scheme >= 0) {
        const qsizetype path = href.indexOf('/', scheme + 3);
        href = path < 0 ? QByteArray() : href.mid(path);
    }
    if (href.isEmpty())
        return std::nullopt;
    if (!href.startsWith('/'))
        href.prepend('/');
    // Bytes a path may hold as they are; every other one escaped.
    static constexpr QByteArrayView kKept = "-._~!$&'()*+,;=:@/%";
    QByteArray path;
    for (const char ch : href) {
        const auto c = static_cast<quint8>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kKept.contains(ch))
            path += ch;
        else
            path += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
    }
    return path + "/vovu";
}

std::optional<QByteArray> GroupRoomText(QByteArrayView page)
{
    constexpr QByteArrayView kValue = "value=";
    const qsizetype param = page.indexOf("param name=ROOM");
    const qsizetype value = param < 0 ? -1 : page.indexOf(kValue, param);
    // The room text starts after the value's opening quote.
    const qsizetype from = value < 0 ? -1 : value + kValue.size() + 1;
    if (from < 0 || from > page.size())
        return std::nullopt;
    const qsizetype quote = page.indexOf('"', from);
    if (quote < 0)
        return std::nullopt;
    QByteArray room = DecodeEntities(page.sliced(from, quote - from));
    // Only text starting "*g." is accepted.
    if (!room.startsWith("*g."))
        return std::nullopt;
    return room;
}

QByteArray GroupCountLabel(int page, qint64 total)
{
    // Page p reads p·n−(n−1) to min(p·n, total), with n per page; if n were 20, page 3 of 45 would
    // read "41 - 45 of 45".
    const qint64 last = std::min<qint64>(qint64(page) * kGroupsPerPage, total);
    return QByteArray::number(qint64(page) * kGroupsPerPage - (kGroupsPerPage - 1)) + " - " + QByteArray::number(last) +
        " of " + QByteArray::number(total);
}
