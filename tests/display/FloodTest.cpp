// A busy room: lines that come faster than frames wait for the next frame, lines cut by the line
// limit before their frame never enter the document, and nothing of it changes what the view
// holds, what the log holds or the order of either.
#include "DisplayTestKit.h"

#include "session/Receive.h"
#include "support/FakeServers.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

using namespace Qt::StringLiterals;

// The numbers of the "line N" texts in a text, in order.
QList<int> LineNumbers(const QByteArray& text)
{
    QList<int> numbers;
    static const QRegularExpression re(u"line (\\d+) "_s);
    for (auto it = re.globalMatch(QString::fromLatin1(text)); it.hasNext();)
        numbers.append(it.next().captured(1).toInt());
    return numbers;
}

QList<int> Range(int from, int to)
{
    QList<int> r;
    for (int i = from; i < to; ++i)
        r.append(i);
    return r;
}

class Flood : public DisplayFixture { };

TEST_F(Flood, ViewAndLogKeepArrivalOrderAndTheLogLosesNothing)
{
    constexpr int kLines = 2000;
    constexpr int kFrameEvery = 500; // lines between two frames: faster than the view shows them
    Set(Setting::LogChats, "1");
    Set(Setting::MaxDisplayLines, "250");
    Session().Kind = ProtocolKind::Vcht;
    Session().LoginId = Session().Alias = "me";
    Session().RoomName = "Flood:1";
    users.speechList = {"user7"};

    // Every line that enters the document, as it enters.
    QByteArray entered;
    QObject::connect(&Main().Document(), &QTextDocument::contentsChange,
        [&](int from, int, int added) { entered += Main().Document().toPlainText().mid(from, added).toLatin1(); });

    QByteArray stream;
    for (int i = 0; i < kLines; ++i) {
        stream += fake::VovuPacketBytes("VCHT", 0x41,
            {"Flood:1", "user" + QByteArray::number(i % 200),
                "line " + QByteArray::number(i) + " see www.example.com/" + QByteArray::number(i)});
        if ((i + 1) % kFrameEvery == 0) {
            // As the socket hands it over, then a frame.
            for (qsizetype at = 0; at < stream.size(); at += 1460)
                ReceiveVovuData(client->Context(), stream.sliced(at, std::min<qsizetype>(1460, stream.size() - at)));
            stream.clear();
            Main().Commit();
        }
    }

    // The view: the newest lines, in arrival order, within the limit.
    const QList<int> shown = LineNumbers(TextOf(Main()).c_str());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.size(), 250);
    EXPECT_EQ(shown, Range(kLines - int(shown.size()), kLines));
    // Each frame laid out at most a limit's worth; the rest went before it was ever shown.
    EXPECT_LE(LineNumbers(entered).size(), kLines / kFrameEvery * 250);

    // What the lines carry still happened for every one of them, in order.
    ASSERT_EQ(hooks.links.size(), kLines);
    EXPECT_EQ(hooks.links.first(), "www.example.com/0");
    EXPECT_EQ(hooks.links.last(), "www.example.com/1999");
    ASSERT_EQ(hooks.spoken.size(), kLines / 200);
    EXPECT_EQ(hooks.spoken[3].second, "line 607 see www.example.com/607");

    // The log, after a normal end of the client: every line, in arrival order.
    const QString log = client->Context().Paths().ProgramFile(u"logs/VCHT/Flood:1/"_s) +
        QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".log"_s;
    client.reset();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(LineNumbers(file.readAll()), Range(0, kLines));
}

// However appends and cuts fall between frames, a gathering view holds what a view that shows
// every append at once holds.
TEST(ChatViewFrames, GatheringShowsWhatImmediateShows)
{
    ChatView gathered, immediate;
    gathered.GatherFor(ChatView::kFrameMs);
    gathered.SetScreenful(200);
    immediate.SetScreenful(200);
    const auto same = [&](const char* step) {
        EXPECT_EQ(gathered.LineCount(), immediate.LineCount()) << step;
        EXPECT_EQ(gathered.Length(), immediate.Length()) << step;
    };
    struct Step {
        const char* what;
        QByteArray text; // appended to both
        int drop;        // then the first lines dropped from both
        bool frame;      // then a frame
    };
    const Step steps[] = {
        {"one line", "a1\n", 0, false},
        {"a line in parts", "b2 ", 0, false},
        {"its end", "rest\nc3\n", 0, true},
        {"a cut inside the document", "d4\n", 1, false},
        {"a cut through what waits", "e5\nf6\ng7\n", 4, false},
        {"an open line", "h8", 0, false},
        {"a cut of more than there is", "\ni9\n", 50, true},
        {"after everything went", "j10\nk11\n", 1, true},
        {"empty lines", "\n\nl12\n", 2, false},
        {"a cut while the last line waits cut", "m13\nn14\n" + QByteArray(300, 'x'), 3, false},
        {"the cut line goes on", "yz\no15\n", 1, true},
    };
    for (const Step& s : steps) {
        gathered.InsertText(s.text);
        immediate.InsertText(s.text);
        same(s.what);
        gathered.DropFirstLines(s.drop);
        immediate.DeleteRange(0, immediate.LineStart(s.drop));
        same(s.what);
        if (s.frame)
            gathered.Commit();
        EXPECT_EQ(gathered.TextRange(0, gathered.Length()), immediate.TextRange(0, immediate.Length())) << s.what;
    }
}

// Lines pouring in faster than anyone reads (more than a screenful a frame) are shown less
// often, and those that leave by the front before their frame never enter the document.
TEST(ChatViewFrames, APouringRoomLaysOutOnlyTheLinesThatStay)
{
    ChatView view;
    view.GatherFor(ChatView::kFrameMs);
    view.SetScreenful(200);
    constexpr int kKept = 250;
    qsizetype entered = 0;
    view.Document().documentLayout(); // laid out as a window lays it out
    QObject::connect(&view.Document(), &QTextDocument::contentsChange, [&](int, int, int added) { entered += added; });
    // 100 lines every 5 ms, held to 250 lines as the display holds its view.
    qsizetype appended = 0;
    int ticks = 0;
    QTimer pour;
    pour.setInterval(5);
    QObject::connect(&pour, &QTimer::timeout, [&] {
        for (int i = 0; i < 100; ++i) {
            const QByteArray line = "line " + QByteArray::number(ticks * 100 + i) + " from somebody in the room\n";
            view.InsertText(line);
            appended += line.size();
        }
        if (view.LineCount() > kKept)
            view.DropFirstLines(view.LineCount() - kKept);
        if (++ticks == 60)
            pour.stop();
    });
    pour.start();
    ASSERT_TRUE(fake::WaitUntil([&] { return ticks == 60; }));
    view.Commit();
    EXPECT_EQ(view.LineCount(), kKept);
    EXPECT_LT(entered, appended / 2) << "of " << appended << " characters";
    EXPECT_EQ(view.LineText(kKept - 1), "line 5999 from somebody in the room");
}

// Lines cut from what waits for the frame, while the last line waiting is itself cut for
// display: its rest still follows it.
TEST(ChatViewFrames, CutsThroughWaitingLinesKeepTheOpenLine)
{
    ChatView gathered;
    gathered.GatherFor(ChatView::kFrameMs);
    gathered.SetScreenful(200);
    gathered.InsertText("a\nb\nc\n" + QByteArray(300, 'x'));
    gathered.DropFirstLines(2);
    gathered.InsertText("yz\nd\n");
    EXPECT_EQ(gathered.LineCount(), 3);
    // "c", the screenful of the long line and its one mark (" \u2026 [cut]"), "d".
    EXPECT_EQ(gathered.Length(), 2 + 200 + 8 + 3);
    EXPECT_EQ(gathered.TextRange(0, gathered.Length()), "c\n" + QByteArray(300, 'x') + "yz\nd\n");
    gathered.Commit();
    EXPECT_EQ(gathered.Length(), 2 + 200 + 8 + 3);
    EXPECT_EQ(gathered.TextRange(0, gathered.Length()), "c\n" + QByteArray(300, 'x') + "yz\nd\n");
}

TEST(ChatViewFrames, ALongLineIsCutForDisplayAndWholeForCopy)
{
    for (const bool gather : {false, true}) {
        ChatView view;
        view.GatherFor(gather ? ChatView::kFrameMs : 0);
        view.SetScreenful(1000);
        const QByteArray longLine = "start " + QByteArray(20000, 'x') + " end";
        RunStyle bold;
        bold.bold = true;
        view.InsertText("bob: ", bold);
        view.InsertText(longLine.first(600));
        view.InsertText(longLine.sliced(600));
        view.InsertText("\nnext\n");

        EXPECT_EQ(view.LineCount(), 2);
        EXPECT_EQ(view.LineText(0), "bob: " + longLine);
        EXPECT_EQ(view.TextRange(0, view.Length()), "bob: " + longLine + "\nnext\n");
        EXPECT_EQ(view.DocumentText(2, view.LineStart(1)), u"b: "_s + QString::fromLatin1(longLine) + u'\n');
        // What the document lays out: a screenful and the mark.
        const QTextBlock first = view.Document().firstBlock();
        EXPECT_EQ(first.text(), u"bob: "_s + QString::fromLatin1(longLine.first(995)) + u" \u2026 [cut]"_s) << gather;
        EXPECT_EQ(view.Document().lastBlock().previous().text(), u"next"_s);
    }
}

} // namespace
