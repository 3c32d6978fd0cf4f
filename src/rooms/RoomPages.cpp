/*
 * Cuts the room-list pages apart with plain byte searches and turns each join link into a RoomRow.
 * ParseRoomTable walks the join links in order, and each entry's searches are bounded by the next
 * join link through FindIn, which confines a search to a window. RoomListLine and NameOfListLine
 * undo each other over the fixed 14-column note, which lets FindRoomRow recover a row from a shown
 * line. RoomArgument turns the stored join argument into what is sent.
 */
#include "rooms/RoomPages.h"

#include <algorithm>

namespace {

constexpr QByteArrayView kJoin = "/vovu/cmd?cmd=join";
constexpr QByteArrayView kSubCategory = "/c/roomlist/newlist.html";
constexpr qsizetype kNoteWidth = 14;

// Positions within [from, to) only; -1 when absent there.
qsizetype FindIn(QByteArrayView text, QByteArrayView what, qsizetype from, qsizetype to)
{
    if (from < 0 || from > to)
        return -1;
    // first(to) bounds the end and from bounds the start. Searching "abcabc" for "c" from 3 gives
    // 5 with to = 6, but -1 with to = 5, since first(5) is "abcab".
    const qsizetype at = text.first(to).indexOf(what, from);
    return at;
}

} // namespace

QByteArray DecodeEntities(QByteArrayView text)
{
    static constexpr struct {
        QByteArrayView entity;
        char ch;
    } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}, {"&#39;", '\''}, {"&amp;", '&'}};
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            bool replaced = false;
            for (const auto& e : kEntities) {
                if (text.sliced(i).startsWith(e.entity)) {
                    out += e.ch;
                    // One pass only, with i stepping to the entity's last byte before the loop's
                    // ++i. "&amp;lt;" becomes "&lt;", because scanning resumes after the decoded
                    // "&".
                    i += e.entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        // An "&" that starts none of the listed entities is copied as it is.
        out += text[i];
    }
    return out;
}

QByteArrayView MainRoomsText(QByteArrayView page)
{
    constexpr QByteArrayView kCenterEnd = "</center>";
    const qsizetype small = page.indexOf("<small>");
    qsizetype cut = -1;
    if (small >= 0) {
        cut = page.indexOf(kCenterEnd, small);
        if (cut >= 0) {
            // The cut moves to a second "</center>" after "<small>" only when one exists;
            // otherwise the first one after "<small>" stays.
            const qsizetype second = page.indexOf(kCenterEnd, cut + kCenterEnd.size());
            if (second >= 0)
                cut = second;
        }
    }
    // With no "<small>", or no "</center>" after it, the first "</center>" of the page is used.
    if (cut < 0)
        cut = page.indexOf(kCenterEnd);
    // The returned text starts at the "</center>" itself.
    return cut < 0 ? page : page.sliced(cut);
}

std::optional<QByteArrayView> UserRoomsText(QByteArrayView page)
{
    const qsizetype small = page.indexOf("<small>");
    if (small < 0)
        return std::nullopt;
    const qsizetype link = page.indexOf("<a href=", small);
    // A "<small>" with no link after it gives an empty view rather than nothing, so the list
    // becomes usable with no rows.
    return link < 0 ? QByteArrayView() : page.sliced(link);
}

QList<RoomRow> ParseRoomTable(QByteArrayView text)
{
    QList<RoomRow> rows;
    qsizetype pos = 0;
    qsizetype join = text.indexOf(kJoin);
    while (join >= 0) {
        // This entry's searches end where the next entry's join link begins.
        const qsizetype nextJoin = text.indexOf(kJoin, join + kJoin.size());
        const qsizetype end = nextJoin < 0 ? text.size() : nextJoin;
        RoomRow row;

        // The sub-category link is searched only between the previous entry's end (pos) and this
        // join link, so it belongs to this entry.
        const qsizetype sub = FindIn(text, kSubCategory, pos, join);
        if (sub >= 0) {
            row.subCategory = true;
            const qsizetype quote = FindIn(text, "\"", sub, join);
            row.subLink = text.sliced(sub, (quote < 0 ? join : quote) - sub).toByteArray();
            const qsizetype cat = row.subLink.indexOf(".rmcat=");
            if (cat >= 0)
                row.subId = row.subLink.mid(cat + 7);
        }

        const qsizetype quote = FindIn(text, "\"", join, end);
        const QByteArrayView link = text.sliced(join, (quote < 0 ? end : quote) - join);
        const qsizetype args = link.indexOf("args=");
        // 5 skips "args=", leaving the argument still encoded.
        if (args >= 0)
            row.joinArgument = link.sliced(args + 5).toByteArray();

        qsizetype next = join + kJoin.size();
        // The end of the "<b>" or "<i>" tag that opens the name.
        qsizetype tagEnd = -1;
        // The scan starts at join + 1, so text[i - 1] always lies inside the text.
        for (qsizetype i = join + 1; i < end; ++i) {
            if (text[i] == '>' && (text[i - 1] == 'i' || text[i - 1] == 'b')) {
                tagEnd = i;
                break;
            }
        }
        if (tagEnd >= 0) {
            const qsizetype open = FindIn(text, "<", tagEnd + 1, end);
            if (open > tagEnd) {
                row.name = DecodeEntities(text.sliced(tagEnd + 1, open - tagEnd - 1));
                const qsizetype italic = FindIn(text, "<i>", open, end);
                if (italic >= 0) {
                    const qsizetype close = FindIn(text, "</i>", italic + 3, end);
                    const qsizetype noteEnd = close < 0 ? end : close;
                    row.note = DecodeEntities(text.sliced(italic + 3, noteEnd - italic - 3));
                    // next moves past the note, so the next entry's sub-category search starts
                    // after it.
                    next = std::max(next, noteEnd);
                }
            }
        }
        rows.append(std::move(row));
        // pos never passes end, the next join link, so FindIn's from ≤ to holds for the next
        // entry's sub-category search.
        pos = std::min(next, end);
        join = nextJoin;
    }
    return rows;
}

QByteArray RoomListLine(const RoomRow& row)
{
    QByteArray note = row.note.left(kNoteWidth);
    // A note of 8 characters gets 6 blanks; a 20-character note was cut to 14 above, so nothing is
    // added.
    note.append(kNoteWidth - note.size(), ' ');
    return row.name + ' ' + note;
}

QByteArray NameOfListLine(QByteArrayView line)
{
    // A line of 15 characters or fewer gives an empty name.
    return line.size() <= kNoteWidth + 1 ? QByteArray() : line.first(line.size() - kNoteWidth - 1).toByteArray();
}

const RoomRow* FindRoomRow(const QList<RoomRow>& rows, QByteArrayView name)
{
    for (const RoomRow& row : rows) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

QByteArray RoomArgument(const RoomRow& row)
{
    QByteArray argument = row.joinArgument;
    // "+" is replaced before percent decoding, so an encoded plus stays a plus: "a+b%2Bc" gives "a
    // b+c".
    argument.replace('+', ' ');
    return QByteArray::fromPercentEncoding(argument);
}
