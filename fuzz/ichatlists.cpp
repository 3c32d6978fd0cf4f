// The lists an iVovu server sends: room-list rows, "a, b and c" name lists, and whole lines read
// while a room list or the buddy list is awaited. Any bytes give a value without reading past them.
#include "ichat/IchatLine.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    static const IchatStyles styles;
    const IchatLineContext context{styles, "me", (data[0] & 1) != 0, (data[0] & 2) != 0, "FF0000", "0000FF"};
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        if (const auto row = ReadRoomListRow(line); row && row->room.contains('\t'))
            std::abort();
        ReadIchatLine(line, context);
    }
    for (const QByteArray& name : ReadIchatNameList(text)) {
        if (name.size() > text.size())
            std::abort();
    }
    return 0;
}
