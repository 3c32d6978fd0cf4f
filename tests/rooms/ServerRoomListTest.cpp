// The server's room-list answer: the title line passed over, one row a line, and lines that are
// no rows left out.

#include "rooms/ServerRoomList.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerRoomList, RowsAfterTheTitleLine)
{
    struct Case {
        const char* what;
        QByteArray text;
        QList<ServerRoom> rows;
    } cases[] = {
        {"rows", "Rooms on this server\r\nDen:4\t- 2: ann, bob\r\nLobby:3\t- 1: me\r\n",
            {{"Den:4", "2: ann, bob"}, {"Lobby:3", "1: me"}}},
        {"no line end after the last row", "Title\r\nDen:4\t- 0", {{"Den:4", "0"}}},
        {"a title only", "Rooms on this server\r\n", {}},
        {"a title that looks like a row", "Den:4\t- 2\r\n", {}},
        {"lines without a tab", "T\r\nno tab\r\n\r\nA:1\t- 1\r\n", {{"A:1", "1"}}},
        {"a colour code before the tab", "T\r\n\x1b[31mX\t- 9\r\n", {}},
        {"a row cut after its tab", "T\r\nA:1\t", {{"A:1", ""}}},
        {"bare line feeds are not line ends", "T\r\nA:1\t- 1\nB:2\t- 2\r\n", {{"A:1", "1\nB:2\t- 2"}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseServerRoomList(c.text), c.rows) << c.what;
}

} // namespace
