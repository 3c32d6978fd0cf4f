// The chat window's input box and toolbar drive the composer: Enter sends through it, the arrows
// browse the history and complete names. A grab of the window with a few formatted lines goes to
// the temporary folder (vovu-composer.png) for a person to look at.
#include "composer/Composer.h"
#include "session/Connection.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "ui/chat/ChatWindow.h"
#include "ui/chat/TextFader.h"
#include "ui/chat/Toolbar.h"
#include "users/RoomUserList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Logs on as bob over Ycht, connects to the fake server and waits for both its first byte and
// IsConnected; ok holds both results. It then sets the room name and caption to Lobby:3 and marks
// PacketSeen.
struct Window {
    Window()
    {
        VovuSession& s = t.client.Context().Session();
        LogOnSession(s, ProtocolKind::Ycht, "bob", "bob");
        t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        ok = server.WaitForBytes(1) && fake::WaitUntil([&] { return t.client.Context().Connection().IsConnected(); });
        s.RoomName = s.RoomCaption = "Lobby:3";
        s.PacketSeen = true;
        chat.resize(900, 520);
        chat.show();
    }
    // Types a line and presses Enter; the server sends it back as the room does.
    QByteArray Type(const QString& line)
    {
        const qsizetype before = server.Packets().size();
        QTest::keyClicks(chat.Input(), line);
        QTest::keyClick(chat.Input(), Qt::Key_Return);
        if (!server.WaitForPackets(before + 1))
            return {};
        const auto packet = server.Packets().last();
        server.SendPacket(packet.type, {"Lobby:3", "bob", packet.body.mid(8)});
        return packet.body.mid(8);
    }

    // Members build in declaration order: the client, then the server, then the chat window built
    // on t.client.
    TestClient t;
    fake::FakeVovuServer server;
    ChatWindow chat{t.client};
    bool ok = false;
};

TEST(ComposerWindow, EnterSendsThroughTheComposerAndClears)
{
    Window w;
    ASSERT_TRUE(w.ok);
    w.chat.FormatBar()->Bold()->setChecked(true);
    w.chat.FormatBar()->ColorBox(4)->setChecked(true);
    // The expected bytes put colour, size and bold markup ahead of the text.
    EXPECT_EQ(w.Type(QStringLiteral("hello")), "\x1b[#DC3C14m<font size=\"11\"><b>hello");
    EXPECT_TRUE(w.chat.Input()->text().isEmpty());
    // The box is cleared but keeps its bold font, since the bold toggle stays on.
    EXPECT_TRUE(w.chat.Input()->font().bold());

    // Up recalls the line just sent.
    QTest::keyClick(w.chat.Input(), Qt::Key_Up);
    EXPECT_EQ(w.chat.Input()->text(), QStringLiteral("hello"));
}

TEST(ComposerWindow, BlendWithNoBlendMadeOpensTheFaderAndKeepsTheColour)
{
    Window w;
    ASSERT_TRUE(w.ok);
    // With no blend made, triggering Blend opens the Text Fader and leaves Blend unchecked; the
    // line still carries the chosen colour, and no bold since none was set.
    w.t.client.Compose().SetCurrentBlend({});
    w.chat.FormatBar()->ColorBox(4)->setChecked(true);
    w.chat.FormatBar()->Blend()->trigger();
    EXPECT_FALSE(w.chat.FormatBar()->Blend()->isChecked());
    const auto windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(),
        [](QWidget* top) { return top->isVisible() && top->windowTitle() == QStringLiteral("Text Fader"); }));
    EXPECT_EQ(w.Type(QStringLiteral("still red")), "\x1b[#DC3C14m<font size=\"11\">still red");
}

TEST(ComposerWindow, RightArrowCompletesAName)
{
    Window w;
    ASSERT_TRUE(w.ok);
    w.t.client.UserList().AddUserName("carol");
    QTest::keyClicks(w.chat.Input(), QStringLiteral("hi ca"));
    // Right completes "ca" to the only matching user, carol.
    QTest::keyClick(w.chat.Input(), Qt::Key_Right);
    EXPECT_EQ(w.chat.Input()->text(), QStringLiteral("hi carol"));
}

TEST(ComposerWindow, ScreenshotWithEffects)
{
    Window w;
    ASSERT_TRUE(w.ok);
    Toolbar& bar = *w.chat.FormatBar();
    w.Type(QStringLiteral("plain words in the default font"));
    bar.Bold()->setChecked(true);
    bar.ColorBox(1)->setChecked(true);
    w.Type(QStringLiteral("bold and blue"));
    bar.Bold()->setChecked(false);
    bar.ColorBox(4)->setChecked(true);
    // Colour boxes 1 and 4 are both checked here, giving the alternating line.
    w.Type(QStringLiteral("alternating blue and red letters"));
    bar.ColorBox(1)->setChecked(false);
    bar.ColorBox(4)->setChecked(false);
    w.t.client.Compose().SetCurrentBlend("#FF0000,#00A000,#0000FF");
    bar.Blend()->setChecked(true);
    w.Type(QStringLiteral("a blend from red through green to blue"));
    bar.Blend()->setChecked(false);
    bar.Italic()->setChecked(true);
    w.Type(QStringLiteral(":waves at everyone"));
    bar.Italic()->setChecked(false);
    bar.SizeBox()->setCurrentText(QStringLiteral("16"));
    w.Type(QStringLiteral("a bigger size"));
    // Waits until the last echoed line reaches the view before grabbing.
    ASSERT_TRUE(fake::WaitUntil([&] { return w.chat.View()->toPlainText().contains(QStringLiteral("bigger size")); }));
    // Unsent text is left in the box so that the input shows in the picture.
    QTest::keyClicks(w.chat.Input(), QStringLiteral("typing the next line"));

    const QImage shot = w.chat.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir::temp().filePath(QStringLiteral("vovu-composer.png"))));
}

TEST(TextFader, AddColoursAndCloseSetsTheBlend)
{
    TestClient t;
    TextFader fader(t.client);
    // Sliders 0, 1 and 2 set red, green and blue.
    const auto pick = [&](int r, int g, int b) {
        fader.Slider(0)->setValue(r);
        fader.Slider(1)->setValue(g);
        fader.Slider(2)->setValue(b);
    };
    pick(255, 0, 0);
    fader.AddColor();
    pick(0, 0, 255);
    fader.AddColor();
    // With the first entry selected, a different colour goes in after it.
    fader.ColorList()->setCurrentRow(0);
    pick(0, 128, 0);
    fader.AddColor();
    EXPECT_EQ(fader.NameBox()->currentText(), QStringLiteral("<default>"));
    ASSERT_EQ(fader.ColorList()->count(), 3);
    EXPECT_EQ(fader.ColorList()->item(1)->text(), QStringLiteral("0:128:0"));
    // BlendCount is already written while colours are added, before the dialog is accepted.
    EXPECT_EQ(t.client.Context().Settings().ReadInt(Setting::BlendCount), 3);
    EXPECT_TRUE(fader.Preview()->toPlainText().contains(QStringLiteral("The quick brown fox")));
    // Accepting sets the current blend, and CurrentBlend stores its name "<default>".
    fader.accept();
    EXPECT_EQ(t.client.Compose().CurrentBlendText(), "#FF0000,#008000,#0000FF");
    EXPECT_EQ(t.client.Context().Settings().Read(Setting::CurrentBlend), "<default>");
}

} // namespace
