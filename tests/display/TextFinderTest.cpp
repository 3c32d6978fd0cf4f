// Find in a chat view: every match of the text, in order, and the count stays right while lines
// arrive at the end and the oldest leave at the front, without searching the whole view again.

#include "display/TextFinder.h"
#include "display/ChatView.h"

#include <QTextBlock>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The text of each match, with the number of the line it is in: "2:Hello".
QStringList Found(ChatView& view, const TextFinder& finder)
{
    QStringList found;
    for (const int at : finder.Matches()) {
        const QTextBlock block = view.Document().findBlock(at);
        found.append(QString::number(block.blockNumber()) + u':' +
            block.text().mid(at - block.position(), finder.Text().size()));
    }
    return found;
}

void AddLine(ChatView& view, QByteArrayView text)
{
    view.CaretToEnd();
    view.InsertText(text.toByteArray() + "\n");
}

TEST(TextFinder, FindsEveryMatchWithOrWithoutCase)
{
    ChatView view;
    for (const char* line : {"ann: Hello there", "bob: hello hello, HELLO", "carol: nothing here", "dave: hellO"})
        AddLine(view, line);
    TextFinder finder(view.Document());
    const struct {
        QString text;
        bool matchCase;
        QStringList expected;
    } cases[] = {
        {u"hello"_s, false, {u"0:Hello"_s, u"1:hello"_s, u"1:hello"_s, u"1:HELLO"_s, u"3:hellO"_s}},
        {u"hello"_s, true, {u"1:hello"_s, u"1:hello"_s}},
        {u"HELLO"_s, true, {u"1:HELLO"_s}},
        {u"o h"_s, false, {u"1:o h"_s}}, // blanks are text too
        {u"absent"_s, false, {}},
        {QString(), false, {}},
    };
    for (const auto& c : cases) {
        finder.SetQuery(c.text, c.matchCase);
        EXPECT_EQ(Found(view, finder), c.expected) << c.text.toStdString() << " " << c.matchCase;
    }
}

TEST(TextFinder, NextAndPreviousGoRoundTheView)
{
    ChatView view;
    for (const char* line : {"one x", "two x x", "three"})
        AddLine(view, line);
    TextFinder finder(view.Document());
    finder.SetQuery(u"x"_s, false);
    ASSERT_EQ(finder.Count(), 3);
    EXPECT_EQ(finder.Next(-1), 0);
    EXPECT_EQ(finder.Next(finder.Matches()[0]), 1);
    EXPECT_EQ(finder.Next(finder.Matches()[1]), 2);
    EXPECT_EQ(finder.Next(finder.Matches()[2]), 0);     // round to the first
    EXPECT_EQ(finder.Previous(finder.Matches()[0]), 2); // and back to the last
    EXPECT_EQ(finder.Previous(finder.Matches()[2]), 1);
    EXPECT_EQ(finder.Current(), 1);
}

TEST(TextFinder, FollowsLinesThatComeAndGo)
{
    ChatView view;
    view.GatherFor(ChatView::kFrameMs); // as the main view of a busy room
    TextFinder finder(view.Document());
    finder.SetQuery(u"ping"_s, false);
    for (int i = 0; i < 50; ++i)
        AddLine(view, i % 5 == 0 ? "ann: ping " + QByteArray::number(i) : "bob: pong");
    view.Commit();
    EXPECT_EQ(finder.Count(), 10);
    finder.Previous(view.Length()); // the newest
    const int chosenLine = view.Document().findBlock(finder.Matches()[finder.Current()]).blockNumber();
    EXPECT_EQ(chosenLine, 45);

    // The oldest lines leave by the front and new ones come, in the same frame.
    view.DropFirstLines(12);
    AddLine(view, "carol: PING back");
    AddLine(view, "dave: pi");
    AddLine(view, "ng split over two lines is not a match");
    view.Commit();
    QStringList expected;
    for (int i = 15; i < 50; i += 5)
        expected.append(QString::number(i - 12) + u":ping"_s);
    expected.append(u"38:PING"_s);
    EXPECT_EQ(Found(view, finder), expected);
    // The chosen match moved with its line.
    ASSERT_GE(finder.Current(), 0);
    EXPECT_EQ(view.Document().findBlock(finder.Matches()[finder.Current()]).blockNumber(), 45 - 12);

    // A cleared view finds nothing; a line after it is found again.
    view.Clear();
    EXPECT_EQ(finder.Count(), 0);
    AddLine(view, "erin: ping again");
    view.Commit();
    EXPECT_EQ(Found(view, finder), QStringList{u"0:ping"_s});
}

} // namespace
