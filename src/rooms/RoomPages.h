#pragma once
// The room-list web pages of the service, cut apart with fixed text markers: the page of the
// service's rooms of a category ("MainRooms") and the page of the rooms users opened there
// ("UserRooms"). Bytes in, rows out; nothing here fetches or shows anything.
//
// What the parser guarantees, for a page of any bytes and any length: it ends (every entry moves
// past its own join link), it never reads outside the page, and each byte is looked at a bounded
// number of times, so the work grows with the page's size and no more. An entry's searches stop at
// the next entry's join link: an entry that lacks a marker leaves its columns empty and never takes
// text from the entry after it. Names and notes are the page's text with its entities decoded;
// they are text for a list, never markup.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

struct RoomRow {
    QByteArray name;         // the entry's display name: a room or a sub-category
    QByteArray note;         // the text in the first <i> after the name (the number of users)
    QByteArray subLink;      // the sub-category link, when the entry is one
    QByteArray joinArgument; // the text after "args=" in the join link, still encoded
    bool subCategory = false;
    QByteArray subId; // the ".rmcat=" value of the sub-category link

    bool operator==(const RoomRow&) const = default;
};

// The few entities of the service's pages (&lt; &gt; &quot; &nbsp; &#39; &amp;) as the characters
// they stand for; the rest of the text as it is.
QByteArray DecodeEntities(QByteArrayView text);

// The part of a "MainRooms" page that holds the rooms: from the second "</center>" after the
// first "<small>" (or the first one after it, or the first of the page); the whole page without
// any "</center>".
QByteArrayView MainRoomsText(QByteArrayView page);
// The part of a "UserRooms" page that holds the rooms: from the first "<a href=" after the first
// "<small>". Nothing without a "<small>" (the list then stays unusable); empty when no link follows.
std::optional<QByteArrayView> UserRoomsText(QByteArrayView page);
// Every entry with a join link, in page order.
QList<RoomRow> ParseRoomTable(QByteArrayView text);

// The list line of a row: the name, a blank, the note padded with blanks to 14 characters. A
// longer note is cut to 14, so the last 15 characters of a line are always the blank and the note.
QByteArray RoomListLine(const RoomRow& row);
// The name of a list line: the line without its last 15 characters.
QByteArray NameOfListLine(QByteArrayView line);
// The first row of that name (exact match); nothing when none.
const RoomRow* FindRoomRow(const QList<RoomRow>& rows, QByteArrayView name);
// What a join sends: the join argument with "+" as a blank and "%" escapes decoded.
QByteArray RoomArgument(const RoomRow& row);
