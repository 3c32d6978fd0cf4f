// Links: finding the link under a click (look-alikes cannot take it), which addresses open, the
// recent-links list and its file, and what the pointer is over in a notice line.
#include "display/DisplayTestKit.h"

#include "display/Links.h"
#include "storage/DatFile.h"

#include <QFile>
#include <QSignalSpy>

namespace {

TEST(Links, FindLinkInLineCompletesButAnExactMatchWins)
{
    const QList<QByteArray> recent = {
        "http://a.com/long/path", "http://bank.com", "http://bank.com.evil.example/", "www.x.org/one", "www.x.org/two"};
    const struct {
        const char* name;
        QByteArray line;
        qsizetype start;
        QByteArray link;
    } cases[] = {
        {"plain", "see http://q.com/x now", -1, "http://q.com/x"},
        {"broken line completed", "see http://a.com/lo", -1, "http://a.com/long/path"},
        {"exact beats a newer look-alike", "go http://bank.com", -1, "http://bank.com"},
        {"prefix takes the newest", "www.x.org/", -1, "www.x.org/two"},
        {"capitals found", "SEE HTTP://Q.COM", -1, "HTTP://Q.COM"},
        {"www without http", "at www.q.com, ok", -1, "www.q.com,"},
        {"ends at the link code", "x http://q.com\x1b[xlm!", -1, "http://q.com"},
        {"ends at a quote", "\"http://q.com\"", -1, "http://q.com"},
        {"given start", "http://one.com and http://two.com", 19, "http://two.com"},
        {"no link", "nothing here", -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindLinkInLine(c.line, c.start, recent), c.link) << c.name;
}

TEST(Links, OnlyWebAndMailAddressesOpen)
{
    const struct {
        const char* link;
        const char* url; // empty: refused
    } cases[] = {
        {"http://q.com/a?b=1", "http://q.com/a?b=1"},
        {"https://q.com", "https://q.com"},
        {"www.q.com/x", "http://www.q.com/x"},
        {"mailto:bob@q.com", "mailto:bob@q.com"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"ftp://q.com", ""},
        {"http://", ""},
        {"vovu-picture:abc", ""},
    };
    for (const auto& c : cases) {
        const auto url = WebAddress(c.link);
        EXPECT_EQ(url ? url->toString().toStdString() : std::string(), c.url) << c.link;
    }
}

class RecentLinksTest : public DisplayFixture {
protected:
    QString File() const { return client->Context().Paths().ProgramFile(QStringLiteral("vweblink.dat")); }
};

// A link already in the list changes nothing and emits no LinkAdded, so three adds give two
// signals. The file is written by the client's write-behind, so its contents are checked only
// after Flush.
TEST_F(RecentLinksTest, ListKeepsDistinctLinksInItsFileAndStartsOverPast401)
{
    RecentLinks links(File(), Pipeline(), prompter, client->FilesBehind());
    QSignalSpy added(&links, &RecentLinks::LinkAdded);
    links.AddWebLink("http://a.com");
    links.AddWebLink("http://b.com");
    links.AddWebLink("http://a.com"); // already there: nothing changes
    EXPECT_EQ(links.Links(), (QList<QByteArray>{"http://a.com", "http://b.com"}));
    EXPECT_EQ(added.count(), 2);
    ASSERT_TRUE(client->FilesBehind().Flush()); // the file follows the list behind
    EXPECT_EQ(DatFile::SimpleDATLoad(File()), links.Links());

    // A second list loading the same file must read back the same links in the same order.
    RecentLinks again(File(), Pipeline(), prompter, client->FilesBehind());
    again.Load();
    EXPECT_EQ(again.Links(), links.Links());

    // The loop starts at 2 because two links are already held, so it stops with the list exactly
    // full.
    for (int i = 2; i < RecentLinks::kMaxLinks; ++i)
        links.AddWebLink("http://n" + QByteArray::number(i) + ".com");
    EXPECT_EQ(links.Links().size(), RecentLinks::kMaxLinks);
    // One link past a full list empties it, leaving only the new link.
    links.AddWebLink("http://the402nd.com");
    EXPECT_EQ(links.Links(), (QList<QByteArray>{"http://the402nd.com"}));
    ASSERT_TRUE(client->FilesBehind().Flush());
    EXPECT_EQ(DatFile::SimpleDATLoad(File()), links.Links());
}

// Setting the list as the pipeline's link recorder makes a displayed message report its link to
// it. Opening a refused address returns false and writes a "*** Not opened:" line into the main
// view.
TEST_F(RecentLinksTest, TheRendererReportsLinksAndRefusedAddressesLeaveALine)
{
    RecentLinks links(File(), Pipeline(), prompter, client->FilesBehind());
    Pipeline().SetLinks(&links);
    Pipeline().DisplayText("ann", "look at www.q.com/page now", MsgKind::Talk);
    EXPECT_EQ(links.Links(), (QList<QByteArray>{"www.q.com/page"}));

    EXPECT_TRUE(links.OpenWebAddress("www.q.com/page"));
    EXPECT_FALSE(links.OpenWebAddress("file:///etc/passwd"));
    EXPECT_NE(TextOf(Main()).find("*** Not opened: file:///etc/passwd"), std::string::npos);
}

TEST(Links, WhatThePointerIsOverInALine)
{
    const struct {
        QByteArray line;
        qsizetype offset;
        QByteArray link;
        QByteArray notice;
        QByteArray word;
    } cases[] = {
        {"ann says, see http://q.com now", 16, "http://q.com", "", "http"}, // a word stops at a colon
        {"ann says, see http://q.com now", 27, "", "", "now"},
        {"Your buddy Bob is online", 12, "", "Bob", "Bob"},
        {"Your buddy Bob leaves", 11, "", "Bob", "Bob"},
        {"Your buddy Bob is online", 16, "", "", "is"},
        {"Cleo tells you, hi", 2, "", "Cleo", "Cleo"},
        {"dave: hi, there;x", 1, "", "", "dave"},
        {"dave: hi, there;x", 11, "", "", "there"},
    };
    for (const auto& c : cases) {
        const LineSpan link = LinkSpanInLine(c.line);
        EXPECT_EQ(link.Contains(c.offset) ? c.line.mid(link.start, link.end - link.start) : QByteArray(), c.link)
            << c.line.toStdString() << '@' << c.offset;
        const LineSpan name = NoticeNameInLine(c.line);
        EXPECT_EQ(name.Contains(c.offset) ? c.line.mid(name.start, name.end - name.start) : QByteArray(), c.notice)
            << c.line.toStdString() << '@' << c.offset;
        EXPECT_EQ(WordAt(c.line, c.offset), c.word) << c.line.toStdString() << '@' << c.offset;
    }
}

} // namespace
