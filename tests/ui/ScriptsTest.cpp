// Text of any script in the real chat window under the real font stack: CJK, Arabic and emoji
// lines are drawn with real glyphs (none is the missing-glyph box), Arabic runs right to left and
// the emoji in colour; a line the server cannot carry stays in the input box with the reason in
// the view. With VOVU_SCREENSHOT_DIR set, the window is saved there as chat-scripts.png.
#include "composer/Composer.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "display/MessageKind.h"
#include "session/Connection.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "ui/chat/ChatWindow.h"

#include <QGlyphRun>
#include <QLineEdit>
#include <QRawFont>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

const QString kCjk = QStringLiteral(u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3068\u4e2d\u6587\u5b57");
const QString kArabic = QStringLiteral(u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
const QString kEmoji = QStringLiteral(u"\U0001F600 \U0001F389 \U0001F44D");

struct Window {
    explicit Window(ProtocolKind kind = ProtocolKind::Vcht)
    {
        VovuSession& s = t.client.Context().Session();
        LogOnSession(s, kind, "me", "me");
        t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        ok = server.WaitForBytes(1) && fake::WaitUntil([&] { return t.client.Context().Connection().IsConnected(); });
        s.RoomName = s.RoomCaption = "Lobby:3";
        s.PacketSeen = true;
        chat.resize(760, 420);
        chat.show();
        ok = ok && QTest::qWaitForWindowExposed(&chat);
    }
    // A room line from someone, as its bytes arrive (UTF-8).
    void Receive(const QByteArray& from, const QString& text)
    {
        server.SendPacket(0x41, {"Lobby:3", from, text.toUtf8()});
    }
    QString ViewText() { return chat.View()->toPlainText(); }

    TestClient t;
    fake::FakeVovuServer server{"VCHT"};
    ChatWindow chat{t.client};
    bool ok = false;
};

// The glyph runs the chat view laid out for the paragraph holding text.
QList<QGlyphRun> RunsOf(QTextBrowser& view, const QString& text)
{
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().contains(text) && b.layout() && b.layout()->lineCount() > 0)
            return b.layout()->glyphRuns(b.text().indexOf(text), text.size());
    }
    return {};
}

TEST(Scripts, CjkArabicAndEmojiAreDrawnWithRealGlyphs)
{
    Window w;
    ASSERT_TRUE(w.ok);
    w.Receive("ann", kCjk);
    w.Receive("omar", kArabic);
    w.Receive("bob", kEmoji);
    w.Receive("cleo", QStringLiteral(u"Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 caf\u00e9"));
    ASSERT_TRUE(fake::WaitUntil([&] { return w.ViewText().contains(QStringLiteral(u"caf\u00e9")); }))
        << w.ViewText().toStdString();
    const QImage shot = w.chat.grab().toImage(); // lays out and paints the view as shown

    for (const QString& text : {kCjk, kArabic, kEmoji}) {
        SCOPED_TRACE(text.toStdString());
        const QList<QGlyphRun> runs = RunsOf(*w.chat.View(), text);
        ASSERT_FALSE(runs.isEmpty());
        int glyphs = 0;
        for (const QGlyphRun& run : runs) {
            // Glyph 0 is the font's missing-glyph box: every character has a glyph of its own.
            for (quint32 index : run.glyphIndexes()) {
                EXPECT_NE(index, 0u) << run.rawFont().familyName().toStdString();
                ++glyphs;
            }
        }
        EXPECT_GT(glyphs, 0);
    }
    // Arabic is laid out right to left.
    for (const QGlyphRun& run : RunsOf(*w.chat.View(), kArabic))
        EXPECT_TRUE(run.isRightToLeft());
    // The emoji come from a colour font: its glyphs draw in colour, not as grey outlines.
    bool colourFont = false;
    for (const QGlyphRun& run : RunsOf(*w.chat.View(), QStringLiteral(u"\U0001F600"))) {
        const QImage glyph = run.rawFont().alphaMapForGlyph(run.glyphIndexes().value(0), QRawFont::PixelAntialiasing);
        colourFont = colourFont || run.rawFont().familyName().contains(QStringLiteral("Emoji"));
        EXPECT_FALSE(glyph.isNull());
    }
    EXPECT_TRUE(colourFont);
    bool coloured = false;
    for (int y = 0; y < shot.height() && !coloured; ++y) {
        for (int x = 0; x < shot.width() && !coloured; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The view's own colours are few; the emoji's yellow is not among them.
            coloured = c.red() > 200 && c.green() > 150 && c.blue() < 90;
        }
    }
    EXPECT_TRUE(coloured);

    if (const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/chat-scripts.png")));
    }
}

TEST(Scripts, ALineTheServerCannotCarryStaysInTheBox)
{
    Window w;
    ASSERT_TRUE(w.ok);
    w.t.client.Context().Session().SendUtf8 = false; // "UTF" off in vset.ini
    const qsizetype before = w.server.Packets().size();
    const QString typed = QStringLiteral(u"hello \u65e5\u672c \U0001F600");
    w.chat.Input()->setText(typed);
    QTest::keyClick(w.chat.Input(), Qt::Key_Return);
    EXPECT_EQ(w.chat.Input()->text(), typed);
    EXPECT_TRUE(fake::WaitUntil([&] {
        return w.ViewText().contains(
            QStringLiteral(u"These characters cannot be sent to this server: \u65e5 \u672c \U0001F600"));
    })) << w.ViewText().toStdString();
    // With "UTF" on the same line goes, as UTF-8, and the box empties.
    w.t.client.Context().Session().SendUtf8 = true;
    QTest::keyClick(w.chat.Input(), Qt::Key_Return);
    ASSERT_TRUE(w.server.WaitForPackets(before + 1));
    EXPECT_TRUE(w.server.Packets().last().body.endsWith(typed.toUtf8()));
    EXPECT_TRUE(w.chat.Input()->text().isEmpty());
}

} // namespace
