// Groups pages: any bytes parse to rows without reading past the page; every row's link gives a
// path on the groups host or nothing, and a chat page gives a group's room or nothing.
#include "rooms/GroupPages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView page(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto read = ParseGroupsPage(page)) {
        for (const GroupRow& row : read->rows) {
            if (row.name.isEmpty())
                std::abort();
            if (const auto path = GroupRoomPath(row.linkTag); path && !path->startsWith('/'))
                std::abort();
        }
        GroupCountLabel(3, read->total.value_or(0));
    }
    if (const auto room = GroupRoomText(page); room && !room->startsWith("*g."))
        std::abort();
    return 0;
}
