// The groups pages of our own making, cut apart into rows, counted in pages of twenty, and a
// group's chat page read for its room; the requests the groups list makes reach a loopback web
// server, and a group's room is joined on a loopback room-chat server.

#include "rooms/Groups.h"
#include "composer/Connected.h"
#include "rooms/GroupPages.h"
#include "rooms/Rooms.h"
#include "support/FakeHttpServer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <ostream>

// Googletest calls this to print a GroupRow in a failure message, showing its name and its link
// tag.
void PrintTo(const GroupRow& r, std::ostream* os)
{
    *os << "{name=" << r.name.toStdString() << " tag=" << r.linkTag.toStdString() << "}";
}

namespace {

// A groups page as the service lays it out: a count line, then a table headed "Group Name".
QByteArray GroupsPageOf(const QList<QByteArray>& names, int first, qint64 total)
{
    // The count line runs from first to first + names.size() - 1, so with first 21 and twenty
    // names it reads "21 - 40 of 45".
    QByteArray page = "<html><body><h2>My Groups</h2><table><tr><td>Groups <b> " + QByteArray::number(first) + " - " +
        QByteArray::number(first + names.size() - 1) + " of " + QByteArray::number(total) +
        " </b>| <a href=\"/mygroups?page=2\">Next 20</a></td></tr></table>\n"
        "<TABLE><TR class=h><TH>Group Name</TH><TH>Members</TH></TR>\n";
    for (const QByteArray& name : names)
        page += "<TR class=g><TD><A HREF=\"/" + name + "?v=1\">" + name + "</A></TD><TD>3</TD></TR>\n";
    // A second table after the groups table, with a row and a link of its own, which must not be
    // read as a group.
    return page +
        "</TABLE><table><tr class=x><td><a href=\"/after\">After the table</a></td></tr></table></body></html>";
}

// Names run from "Group<from>" to "Group<to>" with both ends included, so Names(41, 45) gives
// five.
QList<QByteArray> Names(int from, int to)
{
    QList<QByteArray> names;
    for (int i = from; i <= to; ++i)
        names.append("Group" + QByteArray::number(i));
    return names;
}

TEST(GroupPages, ANormalPageGivesTheTotalAndTheRowsOfTheTableOnly)
{
    // "Knitters" appears twice but gives one row: a repeated name is kept once, the first time it
    // appears.
    const auto page = ParseGroupsPage(GroupsPageOf({"Knitters", "Chess", "Knitters"}, 1, 3));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 3);
    // Each row keeps its whole opening link tag, in the same form that GroupRoomPath takes below.
    EXPECT_EQ(page->rows,
        (QList<GroupRow>{{"Knitters", "<A HREF=\"/Knitters?v=1\">"}, {"Chess", "<A HREF=\"/Chess?v=1\">"}}));
}

TEST(GroupPages, PagesMissingTheirMarkers)
{
    struct Case {
        const char* what;
        QByteArray page;
        // Whether ParseGroupsPage returns a page at all; the cases show that the page needs "My
        // Groups" in it.
        bool list;
        // Empty when the count cannot be read as a number.
        std::optional<qint64> total;
        QList<QByteArray> names;
    } cases[] = {
        {"no My Groups", "<b> 1 - 2 of 2</b><table>Group Name<tr x><a href=/a>A</a></table>", false, {}, {}},
        {"empty", "", false, {}, {}},
        {"no count, no table head", "My Groups<tr x><a href=/a>A</a>", true, {}, {}},
        {"lower-case tags, no table end", "My Groups<i> 1 - 7 |</i>Group Name<tr x><a href=/a>A</a><tr y><a href=/b>B",
            true, 7, {"A"}},
        {"a link without its end", "My Groups Group Name<tr x><a href=/a</tr><tr y><a href=/b>B</a>", true, {}, {"B"}},
        {"a count that is no number", "My Groups > 1 - of many<table>", true, {}, {}},
        {"a count at the very end", "My Groups > 1 - ", true, {}, {}},
        {"rows before the head are not groups",
            "My Groups<tr x><a href=/a>A</a>Group Name</table><tr y><a href=/b>B</a>", true, {}, {}},
    };
    // Read together, the cases show that rows come only after "Group Name" and before "</table>",
    // that a row needs its link closed by "</a>", and that lower-case tags are read like
    // upper-case ones.
    for (const Case& c : cases) {
        const auto page = ParseGroupsPage(c.page);
        ASSERT_EQ(page.has_value(), c.list) << c.what;
        if (!page)
            continue;
        EXPECT_EQ(page->total, c.total) << c.what;
        QList<QByteArray> names;
        for (const GroupRow& row : page->rows)
            names.append(row.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(GroupPages, HostileNamesStayText)
{
    // The length argument keeps the NUL byte, where a plain string literal would end.
    const QByteArray nul("a\0b", 3);
    const QByteArray longName(100000, 'x');
    // Entities become their characters, while the tags and the line break inside the link stay as
    // plain text.
    const QByteArray page = "My Groups Group Name<tr a><a href=/1>&lt;b&gt;bold&lt;/b&gt; &amp; \r\n<i>x</a>"
                            "<tr b><a href=/2>" +
        nul + "</a><tr c><a href=/3>" + longName + "</a></table>";
    const auto read = ParseGroupsPage(page);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->rows.size(), 3);
    EXPECT_EQ(read->rows[0].name, "<b>bold</b> & \r\n<i>x");
    EXPECT_EQ(read->rows[1].name, nul);
    EXPECT_EQ(read->rows[2].name, longName);
}

TEST(GroupPages, TenThousandRowsEachOnce)
{
    QByteArray page = "My Groups Group Name";
    for (int i = 0; i < 10000; ++i)
        page +=
            "<tr r><td><a href=\"/g" + QByteArray::number(i) + "\">G" + QByteArray::number(i % 5000) + "</a></td></tr>";
    const auto read = ParseGroupsPage(page);
    ASSERT_TRUE(read);
    // Names repeat every 5000 (G0 to G4999 twice), each time with its own link, so the 10000 rows
    // give 5000: a name is kept once even when its link differs.
    EXPECT_EQ(read->rows.size(), 5000);
}

TEST(GroupPages, TheRoomOfAGroupsChatPage)
{
    struct Case {
        QByteArray page;
        std::optional<QByteArray> room;
    } cases[] = {
        {"<applet><param name=ROOM value=\"*g.Knitters:1\"></applet>", "*g.Knitters:1"},
        {"<param name=ROOM value=\"*g.a&amp;b:2\">", "*g.a&b:2"},
        {"<param name=ROOM value=\"Lobby:1\">", std::nullopt},    // not a group's room
        {"<param name=ROOM value=*g.Knitters:1>", std::nullopt},  // the text starts after a quote
        {"<param name=ROOM value=\"*g.Knitters:1", std::nullopt}, // no closing quote
        {"<param name=ROOM>", std::nullopt},
        {"<param name=room value=\"*g.x:1\">", std::nullopt},
        {"value=\"*g.x:1\"", std::nullopt},
        {"<param name=ROOM value=", std::nullopt},
        {"", std::nullopt},
    };
    // The room is the double-quoted value of a param named ROOM in capitals, with entities
    // decoded, and only a value starting "*g." counts as a group's room.
    for (const Case& c : cases)
        EXPECT_EQ(GroupRoomText(c.page), c.room) << c.page.toStdString();
}

TEST(GroupPages, TheChatPagePathOfALink)
{
    struct Case {
        QByteArray tag;
        std::optional<QByteArray> path;
    } cases[] = {
        {"<A HREF=\"/Knitters?v=1\">", "/Knitters/vovu"},
        {"<a class=x href='/group/chess/'>", "/group/chess//vovu"},
        {"<A HREF=\"http://elsewhere.example/Knitters?x\">", "/Knitters/vovu"}, // stays on the groups host
        {"<A HREF=\"http://elsewhere.example\">", std::nullopt},
        {"<A HREF=\"Knitters\">", "/Knitters/vovu"},
        {"<A HREF=\"/a b\xe9#\">", "/a%20b%E9%23/vovu"},
        {"<A NAME=x>", std::nullopt},
        {"<A HREF=\"\">", std::nullopt},
    };
    // The path is the link's own path with the query dropped, a leading slash added when missing
    // and "/vovu" appended; any host is dropped, bytes such as a space, 0xE9 and '#' become %20,
    // %E9 and %23, and a link with no path gives none.
    for (const Case& c : cases)
        EXPECT_EQ(GroupRoomPath(c.tag), c.path) << c.tag.toStdString();
}

TEST(Groups, FortyFiveGroupsInThreePages)
{
    TestClient t;
    Groups& groups = t.client.Rooms().GroupList();
    QSignalSpy changed(&groups, &Groups::Changed);
    // The second argument is the page number; the label comes from the page's count line.
    groups.TakePage(GroupsPageOf(Names(1, 20), 1, 45), 1);
    EXPECT_EQ(groups.CountLabel(), "1 - 20 of 45");
    // Twenty of 45 are shown, so there is a next page but no previous one.
    EXPECT_TRUE(groups.HasNext());
    EXPECT_FALSE(groups.HasPrevious());
    groups.TakePage(GroupsPageOf(Names(21, 40), 21, 45), 2);
    EXPECT_EQ(groups.CountLabel(), "21 - 40 of 45");
    EXPECT_TRUE(groups.HasNext());
    EXPECT_TRUE(groups.HasPrevious());
    groups.TakePage(GroupsPageOf(Names(41, 45), 41, 45), 3);
    EXPECT_EQ(groups.CountLabel(), "41 - 45 of 45");
    EXPECT_FALSE(groups.HasNext());
    EXPECT_TRUE(groups.HasPrevious());
    ASSERT_EQ(groups.Rows().size(), 5);
    EXPECT_EQ(groups.Rows().first().name, "Group41");
    // Changed fires once for each page taken.
    EXPECT_EQ(changed.count(), 3);

    // A page that is no groups list leaves the list as it was; one that does not say its total
    // keeps the total known.
    groups.TakePage("<html>Please sign in</html>", 1);
    EXPECT_EQ(groups.CountLabel(), "41 - 45 of 45");
    EXPECT_EQ(changed.count(), 3);
    groups.TakePage("My Groups Group Name<tr x><a href=/a>A</a></table>", 2);
    // With no count line, the label is worked out from the page number in twenties and the kept
    // total: page 2 gives "21 - 40 of 45", though the page holds only one row.
    EXPECT_EQ(groups.CountLabel(), "21 - 40 of 45");
}

TEST(Groups, TheRequestsOfTheListAndOfAGroup)
{
    FakeHttpServer web;
    web.Handle([](const FakeHttpRequest& r) {
        // "/mygroups" answers with page 1 and any other target with page 2; a chat page ending in
        // "/vovu" answers with a body that has no ROOM param.
        const QByteArray page =
            r.target == "/mygroups" ? GroupsPageOf(Names(1, 20), 1, 45) : GroupsPageOf(Names(21, 40), 21, 45);
        return FakeHttpResponse{200, "OK", {}, r.target.endsWith("/vovu") ? QByteArray("no room here") : page};
    });
    TestClient t;
    // The groups host read from vverinfo.ini points every request at the loopback server.
    t.WriteProgramFile(QStringLiteral("vverinfo.ini"), "[WebHosts]\r\nGroupsHost=" + web.Url("") + "\r\n");
    Groups& groups = t.client.Rooms().GroupList();
    QSignalSpy changed(&groups, &Groups::Changed);
    groups.Open();
    ASSERT_TRUE(fake::WaitUntil([&] { return changed.count() == 1; }));
    groups.Open(); // the list is filled: nothing asked
    // Next asks for page 2 with sort and order in the query, as the second target below shows.
    groups.Next();
    ASSERT_TRUE(fake::WaitUntil([&] { return changed.count() == 2; }));
    EXPECT_EQ(groups.Page(), 2);
    // Row 1 of page 2 is Group22 (Group21 is row 0), so its chat page "/Group22/vovu" is
    // requested.
    groups.Join(1);
    QSignalSpy status(&groups, &Groups::Status);
    // The chat page holds no room, so a Status signal is awaited along with the third request.
    ASSERT_TRUE(fake::WaitUntil([&] { return web.Requests().size() == 3 && !status.isEmpty(); }));
    QList<QByteArray> targets;
    for (const FakeHttpRequest& r : web.Requests())
        targets.append(r.target);
    EXPECT_EQ(targets, (QList<QByteArray>{"/mygroups", "/mygroups?sort=m&order=a&page=2", "/Group22/vovu"}));
}

TEST(Groups, AnEmptyListSaysWhy)
{
    // The status line of the groups window.
    TestClient t;
    Groups& groups = t.client.Rooms().GroupList();
    QSignalSpy status(&groups, &Groups::Status);
    // A page with "My Groups" but no table of rows gives the status line checked below.
    groups.TakePage("<html>My Groups: none</html>", 1);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("You are in no groups yet"));
}

TEST(Groups, OnlyAGroupRoomIsJoined)
{
    fake::FakeVovuServer server("YCHT");
    // Connected logs the client in to the loopback server, so the server's first packet is that
    // login.
    Connected c("YCHT", server);
    ASSERT_TRUE(c.ok);
    ASSERT_TRUE(server.WaitForPackets(1)); // the login
    Groups& groups = c.t.client.Rooms().GroupList();
    QSignalSpy joined(&groups, &Groups::Joined);
    // A room that is not a group's is refused, and nothing is sent for it.
    EXPECT_FALSE(groups.TakeRoomPage("<param name=ROOM value=\"Lobby:1\">"));
    EXPECT_TRUE(groups.TakeRoomPage("<param name=ROOM value=\"*g.Knitters:1\">"));
    ASSERT_TRUE(server.WaitForPackets(2));
    // The service joins with its command line.
    EXPECT_EQ(server.Packets()[1].type, 0x71);
    EXPECT_EQ(server.Packets()[1].body, "join *g.Knitters:1");
    ASSERT_EQ(joined.count(), 1);
    // Exactly two packets arrived, the login and the one join, so the refused page added none.
    EXPECT_EQ(server.Packets().size(), 2);
}

} // namespace
