/*
 * Splits the answer at CR LF, drops the title line and keeps each later line that ReadRoomListRow
 * accepts as a row.
 */
#include "rooms/ServerRoomList.h"

QList<ServerRoom> ParseServerRoomList(QByteArrayView text)
{
    QList<ServerRoom> rows;
    // The first line is the title.
    qsizetype from = text.indexOf("\r\n");
    while (from >= 0) {
        from += 2;
        const qsizetype end = text.indexOf("\r\n", from);
        if (const auto row = ReadRoomListRow(text.sliced(from, (end < 0 ? text.size() : end) - from)))
            rows.append(*row);
        // An end of -1 means no CR LF follows, so the loop stops after the last line.
        from = end;
    }
    return rows;
}
