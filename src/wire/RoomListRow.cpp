#include "wire/RoomListRow.h"

std::optional<RoomListRow> ReadRoomListRow(QByteArrayView line)
{
    const qsizetype tab = line.indexOf('\t');
    // People's text carries its colour code before anything they typed: a tab after one is
    // theirs, not a row's.
    if (tab < 0 || line.first(tab).contains('\x1b'))
        return std::nullopt;
    // The users column starts at the third character after the tab.
    const QByteArrayView users = tab + 3 <= line.size() ? line.sliced(tab + 3) : QByteArrayView();
    return RoomListRow{line.first(tab).trimmed().toByteArray(), users.trimmed().toByteArray()};
}
