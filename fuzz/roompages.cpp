// Room-list pages: any bytes parse to rows without reading past the page, and a list line always
// gives its row's name back.
#include "rooms/RoomPages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView page(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArrayView text : {MainRoomsText(page), UserRoomsText(page).value_or(QByteArrayView())}) {
        for (const RoomRow& row : ParseRoomTable(text)) {
            if (NameOfListLine(RoomListLine(row)) != row.name && !row.name.isEmpty())
                std::abort();
            RoomArgument(row);
        }
    }
    return 0;
}
