// The chat window while a room floods: the newest lines show, in their colours and with their
// smileys, a line longer than a screenful shows cut with its mark, and the view stays at the end.
// A picture of the window goes to VOVU_SCREENSHOT_DIR when it names a folder.
#include "client/Startup.h"
#include "display/Avatars.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "session/Receive.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "ui/chat/ChatWindow.h"
#include "ui/common/Windows.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The room as a window shows it, held to 250 lines.
struct Room {
    Room()
    {
        Startup::SeedProgramFolder(t.client, QStringLiteral(VOVU_SOURCE_DATA_DIR));
        t.client.Pictures().LoadSmileyTable();
        t.client.Context().Settings().Write(Setting::MaxDisplayLines, "250");
        VovuSession& s = t.client.Context().Session();
        s.Kind = ProtocolKind::Vcht;
        s.LoginId = s.Alias = "Vesper";
        w.Chat().resize(900, 560);
        w.Chat().show();
        // Our own entry: the server names the room's advertisement page and everybody in it.
        Feed(fake::VovuPacketBytes(
            "VCHT", 0x11, {"Flood:1", "Welcome", "http://127.0.0.1/ad.html", "0", "Vesper,Amy,Bob", "3"}));
    }
    void Feed(const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size(); at += 1460)
            ReceiveVovuData(t.client.Context(), bytes.sliced(at, std::min<qsizetype>(1460, bytes.size() - at)));
    }
    TestClient t;
    Windows w{t.client};
};

// How often a widget went out of sight.
struct HideCounter : QObject {
    int hides = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        hides += e->type() == QEvent::Hide ? 1 : 0;
        return false;
    }
};

TEST(FloodView, TheNewestLinesShowWithColoursSmileysAndTheMarkOfACutLine)
{
    Room room;
    Windows& w = room.w;

    const QByteArray longText = "a very long line " + QByteArray(20000, 'z') + " its end";
    QByteArray stream;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray colour = "\x1b[3" + QByteArray::number(i % 9) + 'm';
        QByteArray text = colour + "line " + n + (i % 3 == 0 ? " :) " : " ") + "\x1b[1mbusy\x1b[x1m room";
        if (i == 2985)
            text = longText;
        stream += fake::VovuPacketBytes(
            "VCHT", i % 7 == 0 ? 0x43 : 0x41, {"Flood:1", "user" + QByteArray::number(i % 200), text});
    }
    room.Feed(stream);

    QTextBrowser* view = w.Chat().View();
    ASSERT_TRUE(fake::WaitUntil([&] { return view->document()->toPlainText().contains(u"line 2999 "_s); }));
    const QString shown = view->document()->toPlainText();
    EXPECT_FALSE(shown.contains(u"line 100 "_s));
    EXPECT_TRUE(shown.contains(u"a very long line zzz"_s));
    EXPECT_TRUE(shown.contains(u" \u2026 [cut]"_s));
    EXPECT_FALSE(shown.contains(u"its end"_s));
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());

    const QImage shot = w.Chat().grab().toImage();
    ASSERT_FALSE(shot.isNull());
    if (const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + u"/flood-window.png"_s));
    }

    // A copy of the cut line gives all of it.
    QTextCursor c = view->document()->find(u"a very long line"_s);
    ASSERT_FALSE(c.isNull());
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    view->setTextCursor(c);
    view->copy();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.endsWith(u"zzz its end"_s))
        << copied.left(80).toStdString() << " ... " << copied.right(40).toStdString();
}

// A room pouring more lines a frame than the view keeps: the view never empties between frames,
// so its scroll bar stays (it used to vanish and come back every frame, the text jumping sideways
// and every new line laid out twice).
TEST(FloodView, APouringRoomKeepsItsScrollBar)
{
    Room room;
    QTextBrowser* view = room.w.Chat().View();
    QScrollBar* bar = view->verticalScrollBar();
    int sent = 0;
    const auto pour = [&](int lines) {
        QByteArray stream;
        for (int end = sent + lines; sent < end; ++sent)
            stream += fake::VovuPacketBytes("VCHT", 0x41,
                {"Flood:1", "user" + QByteArray::number(sent % 200), "line " + QByteArray::number(sent) + " :) busy"});
        room.Feed(stream);
    };
    pour(300);
    ASSERT_TRUE(fake::WaitUntil([&] { return bar->isVisible(); }));
    HideCounter counter;
    bar->installEventFilter(&counter);
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        pour(400);
        if (sent >= 300 + 400 * 40)
            tick.stop();
    });
    tick.start();
    const QString last = u"line %1 "_s.arg(300 + 400 * 40 - 1);
    ASSERT_TRUE(fake::WaitUntil([&] { return !tick.isActive() && view->document()->toPlainText().contains(last); }));
    EXPECT_EQ(counter.hides, 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), bar->maximum());
}

} // namespace
