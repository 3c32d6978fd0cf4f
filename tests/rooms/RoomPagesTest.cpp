// The room-list pages: our own pages in the service's layout, cut apart into rows.

#include "rooms/RoomPages.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <ostream>

void PrintTo(const RoomRow& r, std::ostream* os)
{
    *os << "{name=" << r.name.toStdString() << " note=" << r.note.toStdString() << " sub=" << r.subCategory
        << " link=" << r.subLink.toStdString() << " subId=" << r.subId.toStdString()
        << " args=" << r.joinArgument.toStdString() << "}";
}

namespace {

RoomRow Room(QByteArray name, QByteArray note, QByteArray args)
{
    return RoomRow{std::move(name), std::move(note), {}, std::move(args), false, {}};
}

// A category page as the service lays it out: a heading, the sub-categories, then the rooms.
constexpr char kMainPage[] =
    "<html><body><center><b>Arts and Entertainment</b><br><small>Rooms of this server</small></center>\n"
    "<center><a href=\"/help\">help</a></center>\n"
    "<a href=\"/c/roomlist/newlist.html?.rmcat=2715966\"><i>Music</i></a> <a "
    "href=\"/vovu/cmd?cmd=join&args=Music%3A1\"><b>Music</b></a> <i>(12)</i><br>\n"
    "<a href=\"/vovu/cmd?cmd=join&args=Movies+Lounge%3A2\"><b>Movies Lounge</b></a> <i>(3)</i><br>\n"
    "</body></html>\n";

TEST(RoomPages, ACategoryPageGivesItsSubCategoryAndRooms)
{
    const QList<RoomRow> rows = ParseRoomTable(MainRoomsText(kMainPage));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(
        rows[0], (RoomRow{"Music", "(12)", "/c/roomlist/newlist.html?.rmcat=2715966", "Music%3A1", true, "2715966"}));
    EXPECT_EQ(rows[1], Room("Movies Lounge", "(3)", "Movies+Lounge%3A2"));
    EXPECT_EQ(RoomArgument(rows[0]), "Music:1");
    EXPECT_EQ(RoomArgument(rows[1]), "Movies Lounge:2");
}

TEST(RoomPages, TheCutsOfBothPages)
{
    struct Case {
        QByteArray page;
        QByteArray mainText;
    } cases[] = {
        {"a<small>b</center>c</center>d", "</center>d"}, // the second after <small>
        {"a<small>b</center>c", "</center>c"},           // the only one after <small>
        {"x</center>a<small>b", "</center>a<small>b"},   // none after <small>: the first
        {"no markers at all", "no markers at all"},      // the whole page
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainRoomsText(c.page).toByteArray(), c.mainText) << c.page.toStdString();

    EXPECT_FALSE(UserRoomsText("<a href=\"/vovu/cmd?cmd=join&args=A\"><b>A</b></a>").has_value());
    EXPECT_EQ(UserRoomsText("<small>x</small><a href=y>").value().toByteArray(), "<a href=y>");
    EXPECT_EQ(UserRoomsText("<small>no link").value().toByteArray(), "");
}

TEST(RoomPages, PagesWithoutTheirMarkers)
{
    const QByteArray cases[] = {
        "", "<html><body>No rooms here</body></html>",
        "/vovu/cmd?cmd=joi",          // a marker cut short at the end
        "<i><b></i></b>\"\"\"<<<>>>", // tags and quotes only
    };
    for (const QByteArray& page : cases)
        EXPECT_TRUE(ParseRoomTable(page).isEmpty()) << page.toStdString();
}

TEST(RoomPages, AnEntryMissingMarkersLeavesItsColumnsEmptyAndTheNextEntryWhole)
{
    const QList<RoomRow> rows =
        ParseRoomTable("/vovu/cmd?cmd=join"                                         // no quote, no name, no note
                       "<a href=\"/vovu/cmd?cmd=join&args=Den%3A3\"><b>Den</b></a>" // no note
                       "<a href=\"/vovu/cmd?cmd=join&args=Pub%3A1\"><b>Pub</b></a> <i>(4)</i>"
                       "<a href=\"/vovu/cmd?cmd=join&args=End"); // cut off at the end of the page
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].name, "");
    EXPECT_EQ(rows[1], Room("Den", "", "Den%3A3"));
    EXPECT_EQ(rows[2], Room("Pub", "(4)", "Pub%3A1"));
    EXPECT_EQ(rows[3], Room("", "", "End"));
}

TEST(RoomPages, HostileNamesStayText)
{
    const QList<RoomRow> rows = ParseRoomTable(
        "<a href=\"/vovu/cmd?cmd=join&args=%3Cscript%3E\"><b>&lt;script&gt;alert(1)&lt;/script&gt; &amp; \x01\x7f\xff</b></a> "
        "<i>&lt;img src=x&gt;</i>"
        "<a href=\"/vovu/cmd?cmd=join&args=%00%0D%0A\"><b>\r\nline</b></a> <i>" +
        QByteArray(5000, 'n') + "</i>");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].name, "<script>alert(1)</script> & \x01\x7f\xff");
    EXPECT_EQ(rows[0].note, "<img src=x>");
    EXPECT_EQ(RoomArgument(rows[0]), "<script>");
    EXPECT_EQ(RoomArgument(rows[1]), QByteArray("\0\r\n", 3));
    // A long note is cut in the line, so the name always comes back from the line.
    const QByteArray line = RoomListLine(rows[1]);
    EXPECT_EQ(line.size(), rows[1].name.size() + 15);
    EXPECT_EQ(NameOfListLine(line), "\r\nline");
}

TEST(RoomPages, ListLinesAndClicks)
{
    const QList<RoomRow> rows = {Room("Lobby", "(3)", "Lobby%3A1"), Room("Lobby", "(9)", "Lobby%3A2")};
    const QByteArray line = RoomListLine(rows[1]);
    EXPECT_EQ(line, "Lobby (9)           ");
    // Two rows of one name: a click always finds the first.
    EXPECT_EQ(FindRoomRow(rows, NameOfListLine(line)), &rows[0]);
    EXPECT_EQ(FindRoomRow(rows, "lobby"), nullptr);
    EXPECT_EQ(NameOfListLine("short"), "");
}

// The page of a busy category: ten thousand rooms, and as many near-markers between them.
QByteArray BigPage(int rooms)
{
    QByteArray page = "<html><center><small>x</small></center><center>y</center>\n";
    for (int i = 0; i < rooms; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "<a href=\"/vovu/cmd?cmd=join&args=Room+" + n + "%3A1\"><b>Room " + n + "</b></a> <i>(" + n +
            ")</i><br>/vovu/cmd?cmd=joi\n";
    }
    return page;
}

TEST(RoomPages, TenThousandRooms)
{
    const QList<RoomRow> rows = ParseRoomTable(MainRoomsText(BigPage(10000)));
    ASSERT_EQ(rows.size(), 10000);
    EXPECT_EQ(rows[9999], Room("Room 9999", "(9999)", "Room+9999%3A1"));
    EXPECT_EQ(RoomArgument(rows[42]), "Room 42:1");
}

TEST(RoomPages, APageOfJoinLinksAloneEndsWithOneRowEach)
{
    // Every search of an entry stops at the next join link: a page of bare links, without a
    // quote, tag or note anywhere, costs one pass and gives one empty row per link.
    QByteArray page;
    for (int i = 0; i < 20000; ++i)
        page += "/vovu/cmd?cmd=join";
    const QList<RoomRow> rows = ParseRoomTable(page);
    ASSERT_EQ(rows.size(), 20000);
    EXPECT_EQ(rows.last(), RoomRow{});
}

} // namespace
