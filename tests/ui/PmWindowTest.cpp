// Private-message windows driven as a user would: a message arrives, the window opens without
// taking the keyboard, a reply is typed and sent, the buttons and the "Send PM" dialog work.
// With VOVU_SCREENSHOT_DIR set, the window in a conversation is saved as pm-window.png.

#include "client/Startup.h"
#include "composer/Composer.h"
#include "composer/Hotkeys.h"
#include "display/Avatars.h"
#include "display/DisplayPipeline.h"
#include "people/PrivateMessages.h"
#include "session/Connection.h"
#include "session/Receive.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "ui/chat/SmileyPicker.h"
#include "ui/common/Windows.h"
#include "ui/people/PmWindows.h"
#include "ui/people/SendPmDialog.h"
#include "users/RoomUserList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

struct PmDesk {
    PmDesk()
    {
        Startup::SeedProgramFolder(t.client, QStringLiteral(VOVU_SOURCE_DATA_DIR));
        t.client.Pictures().LoadSmileyTable();
        LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "Vesper", "Vesper", "Lobby:1");
        t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        connected = fake::WaitUntil([&] { return t.client.Context().Connection().IsConnected(); });
        w = std::make_unique<Windows>(t.client);
        w->Chat().resize(900, 500);
        w->Chat().show();
        w->Chat().activateWindow();
        fake::WaitUntil([&] { return QApplication::activeWindow() == &w->Chat(); }, 2000);
    }
    // The body of the last private message the client sent, waiting for one.
    QByteArray LastSentPm()
    {
        QByteArray body;
        fake::WaitUntil([&] {
            for (const auto& p : server.Packets())
                if (p.type == 0x45)
                    body = p.body;
            return !body.isEmpty();
        });
        return body;
    }
    void Receive(const QByteArray& from, const QByteArray& text)
    {
        ReceiveVovuData(t.client.Context(), fake::VovuPacketBytes("VCHT", 0x45, {from, from, text}));
    }

    TestClient t;
    fake::FakeVovuServer server{"VCHT"};
    bool connected = false;
    std::unique_ptr<Windows> w;
};

TEST(PmWindow, AConversationInItsOwnWindow)
{
    PmDesk d;
    ASSERT_TRUE(d.connected);
    QWidget* activeBefore = QApplication::activeWindow();
    d.Receive("Amy", "hi Vesper :) are you coming to the party tonight?");
    PmWindow* w = d.w->PmWindowsOf().Find("amy");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("PM: Amy"));
    // The new window did not take the keyboard.
    EXPECT_EQ(QApplication::activeWindow(), activeBefore);

    // The reply, typed and sent with Enter; it leaves as a private message and shows in the window.
    w->resize(520, 360);
    QTest::keyClicks(w->Input(), QStringLiteral("sure! details at http://example.com/party"));
    QTest::keyClick(w->Input(), Qt::Key_Return);
    EXPECT_TRUE(w->Input()->text().isEmpty());
    EXPECT_TRUE(d.LastSentPm().startsWith("Vesper\x01"
                                          "Amy\x01"));
    d.Receive("Amy", "great, see you there (y)");
    d.Receive("amy", "bring snacks ;)");
    // One window for the name in any case.
    EXPECT_EQ(d.t.client.Pms().Conversations().size(), 1);
    // A window behind others shows its lines a few times a second.
    EXPECT_TRUE(
        fake::WaitUntil([&] { return w->Transcript()->toPlainText().contains(QStringLiteral("bring snacks")); }));
    const QString transcript = w->Transcript()->toPlainText();
    EXPECT_TRUE(transcript.contains(QStringLiteral("Amy: hi Vesper"))) << transcript.toStdString();
    EXPECT_TRUE(transcript.contains(QStringLiteral("Vesper: sure! details at http://example.com/party")));
    EXPECT_TRUE(transcript.contains(QStringLiteral("amy: bring snacks")));

    // The windows hand every conversation the profile viewer.
    EXPECT_TRUE(w->ProfileButton()->isEnabled());
    QByteArray profileOf;
    d.w->PmWindowsOf().SetProfileOpener([&](const QByteArray& name) { profileOf = name; });
    ASSERT_TRUE(w->ProfileButton()->isEnabled());
    w->ProfileButton()->click();
    EXPECT_EQ(profileOf, "Amy");
    EXPECT_NE(w->Smileys(), nullptr);

    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/pm-window.png")));
    }

    // A link in the transcript opens on a click.
    QTextCursor c = w->Transcript()->document()->find(QStringLiteral("http://example.com/party"));
    ASSERT_FALSE(c.isNull());
    c.setPosition(c.selectionStart() + 4);
    const QRect r = w->Transcript()->cursorRect(c);
    QTest::mouseClick(w->Transcript()->viewport(), Qt::LeftButton, {}, QPoint(r.left() - 2, r.center().y()));
    ASSERT_EQ(d.t.prompter.opened.size(), 1);
    EXPECT_EQ(d.t.prompter.opened[0], QUrl(QStringLiteral("http://example.com/party")));

    // Ignore: the user is ignored, the window closes and the conversation ends.
    QPointer<PmWindow> gone(w);
    w->IgnoreButton()->click();
    EXPECT_TRUE(fake::WaitUntil([&] { return gone.isNull(); }));
    EXPECT_TRUE(d.t.client.Pms().Conversations().isEmpty());
    EXPECT_TRUE(d.t.client.UserList().Ignore().IsIgnored("amy"));
    d.Receive("Amy", "hello?");
    EXPECT_EQ(d.w->PmWindowsOf().Find("amy"), nullptr);
}

TEST(PmWindow, UserPathsOpenTheWindowAndMinimisedWindowsComeBack)
{
    PmDesk d;
    ASSERT_TRUE(d.connected);
    // The user list's double click and the menus go to the same place.
    d.w->Chat().StartPrivateMessage("Bob");
    PmWindow* w = d.w->PmWindowsOf().Find("bob");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    w->showMinimized();
    d.Receive("BOB", "you there?");
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(d.t.client.Pms().Conversations().size(), 1);

    // Closing ends the conversation; the next message opens a new window.
    w->close();
    EXPECT_TRUE(fake::WaitUntil([&] { return d.t.client.Pms().Conversations().isEmpty(); }));
    d.Receive("bob", "again");
    EXPECT_NE(d.w->PmWindowsOf().Find("bob"), nullptr);
}

TEST(PmWindow, HotkeysAimAtTheCorrespondentAndF1OpensItsHelp)
{
    PmDesk d;
    ASSERT_TRUE(d.connected);
    Hotkeys& keys = d.t.client.Compose().Hotkeys();
    ASSERT_EQ(keys.Set(*HotkeyKeys::Code(Qt::Key_G, Qt::ControlModifier), "Ctrl+G", ":waves at %n"), QString());
    d.w->Chat().StartPrivateMessage("Bob");
    PmWindow* w = d.w->PmWindowsOf().Find("bob");
    ASSERT_NE(w, nullptr);
    const qsizetype before = d.server.Packets().size();
    QTest::keyClick(w->Input(), Qt::Key_G, Qt::ControlModifier);
    QByteArray emote;
    ASSERT_TRUE(fake::WaitUntil([&] {
        const auto packets = d.server.Packets();
        for (qsizetype i = before; i < packets.size(); ++i)
            if (packets[i].body.contains("waves at"))
                emote = packets[i].body;
        return !emote.isEmpty();
    }));
    EXPECT_TRUE(emote.contains("Bob")) << emote.toStdString();
    EXPECT_TRUE(w->Input()->text().isEmpty());

    // F1 opens the user guide at its part on private messages.
    QTest::keyClick(w->Input(), Qt::Key_F1);
    auto* guide = w->findChild<QDialog*>(QStringLiteral("UserGuide"));
    ASSERT_NE(guide, nullptr);
    const QTextCursor at = guide->findChild<QTextBrowser*>()->textCursor();
    EXPECT_EQ(at.block().text(), QStringLiteral("Private messages"));
}

TEST(PmWindow, SendPmDialogWithPmWindowStateZero)
{
    PmDesk d;
    ASSERT_TRUE(d.connected);
    d.t.client.Context().Settings().Write(Setting::PMWindowState, "0");
    d.w->Chat().StartPrivateMessage("carl");
    SendPmDialog* dialog = d.w->PmWindowsOf().Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Recipient()->currentText(), QStringLiteral("carl"));
    EXPECT_TRUE(d.t.client.Pms().Conversations().isEmpty());

    dialog->Text()->setPlainText(QStringLiteral("between us"));
    dialog->Encrypt()->setChecked(true);
    dialog->KeepOpen()->setChecked(true);
    dialog->SendButton()->click();
    const QByteArray body = d.LastSentPm();
    EXPECT_TRUE(body.startsWith("Vesper\x01"
                                "carl\x01"
                                "CHC"))
        << body.toStdString();
    EXPECT_FALSE(body.contains("between us"));
    // Echoed in clear; kept open with an empty text box.
    EXPECT_TRUE(
        d.t.client.Display().MainView().Document().toPlainText().contains(QStringLiteral("You tell carl between us")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->Text()->toPlainText().isEmpty());
}

} // namespace

namespace {

// A conversation's line with characters the server cannot carry stays in its box, the window says
// which they are, and nothing leaves; with "UTF" on it goes as UTF-8 and shows as typed.
TEST(PmWindow, ALineTheServerCannotCarryStaysInTheBox)
{
    PmDesk d;
    ASSERT_TRUE(d.connected);
    d.t.client.Context().Session().SendUtf8 = false;
    d.Receive("Amy", "hi");
    PmWindow* w = d.w->PmWindowsOf().Find("amy");
    ASSERT_NE(w, nullptr);
    const QString typed = QStringLiteral(u"see you \u65e5\u672c \U0001F600");
    w->Input()->setText(typed);
    QTest::keyClick(w->Input(), Qt::Key_Return);
    EXPECT_EQ(w->Input()->text(), typed);
    EXPECT_TRUE(fake::WaitUntil([&] {
        return w->Transcript()->toPlainText().contains(
            QStringLiteral(u"These characters cannot be sent to this server: \u65e5 \u672c \U0001F600"));
    })) << w->Transcript()->toPlainText().toStdString();

    d.t.client.Context().Session().SendUtf8 = true;
    QTest::keyClick(w->Input(), Qt::Key_Return);
    EXPECT_TRUE(d.LastSentPm().contains(typed.toUtf8()));
    // The refused line never went: this is the one private message sent.
    const auto packets = d.server.Packets();
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](const auto& p) { return p.type == 0x45; }), 1);
    EXPECT_TRUE(w->Input()->text().isEmpty());
    EXPECT_TRUE(fake::WaitUntil([&] {
        return w->Transcript()->toPlainText().contains(QStringLiteral("Vesper: ") + typed);
    })) << w->Transcript()->toPlainText().toStdString();
}

} // namespace
