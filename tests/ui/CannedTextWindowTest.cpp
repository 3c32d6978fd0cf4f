// The chat window's emotion and macro lists, its hotkeys, the Help menu (About box, logs folder,
// update check), the first start's logon tab, and pictures of the window and the About box.
#include "support/FakeDesktop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"

#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "composer/Hotkeys.h"
#include "display/DisplayPipeline.h"
#include "session/Connection.h"
#include "session/Version.h"
#include "storage/MemIniFile.h"
#include "ui/chat/CannedTextEditor.h"
#include "ui/chat/CannedTextLists.h"
#include "ui/chat/HelpMenu.h"
#include "ui/chat/UserListView.h"
#include "ui/common/Windows.h"
#include "ui/preferences/PreferencesDialog.h"
#include "users/RoomUserList.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

// A program with the shipped canned text, logged on to a fake VesperServ in Lobby:3.
struct Running {
    // Installs the shipped canned-text files and gives the settings vchat.ini. It then starts the
    // windows and logs on as "me" with no room, connects to the fake VCHT server and waits for its
    // first byte. Only after that does it log on again with Lobby:3 and show the chat window at a
    // fixed size for the pictures.
    Running()
    {
        for (const char* file : {"emotions.dat", "macros.dat", "quote.ini"})
            t.InstallDataFile(QString::fromLatin1(file));
        t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
        w.Start();
        VovuSession& s = t.client.Context().Session();
        LogOnSession(s, ProtocolKind::Vcht, "me", "me");
        t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        // ok records whether the server received anything; each test asserts it before relying on
        // the connection.
        ok = server.WaitForBytes(1);
        LogOnSession(s, ProtocolKind::Vcht, "me", "me", "Lobby:3");
        w.Chat().resize(980, 560);
        w.Chat().show();
    }
    // The emotes the server got since a point, their text only.
    QStringList EmotesSince(qsizetype from)
    {
        // Waits until at least one packet exists past from, then keeps those of type 0x43 and
        // takes the body after the first \x01. With no \x01, indexOf gives -1, plus 1 is 0, so the
        // whole body is kept.
        server.WaitForPackets(from + 1);
        QStringList out;
        const auto packets = server.Packets();
        for (qsizetype i = from; i < packets.size(); ++i) {
            if (packets[i].type == 0x43)
                out.append(QString::fromLatin1(packets[i].body.mid(packets[i].body.indexOf('\x01') + 1)));
        }
        return out;
    }
    // Members build in declaration order, so the server and the client exist before Windows is
    // built on t.client.
    fake::FakeVovuServer server{"VCHT"};
    TestClient t;
    Windows w{t.client};
    bool ok = false;
};

TEST(CannedTextWindow, ListsSendAndFollowTheFiles)
{
    Running r;
    ASSERT_TRUE(r.ok);
    CannedTextLists* lists = r.w.Chat().Canned();
    ASSERT_GE(lists->Macros()->count(), 3);
    ASSERT_GE(lists->Emotions()->count(), 10);

    // Enter on the selected macro sends it as an emote (as a double click does).
    QListWidgetItem* hello = lists->Macros()->findItems(QStringLiteral("hello"), Qt::MatchExactly).value(0);
    ASSERT_NE(hello, nullptr);
    lists->Macros()->setCurrentItem(hello);
    // The packet count is taken first, so EmotesSince looks only at what this key press sent.
    const qsizetype before = r.server.Packets().size();
    QTest::keyClick(lists->Macros(), Qt::Key_Return);
    // Joining with "|" lets one check search every emote sent since the count.
    EXPECT_THAT(r.EmotesSince(before).join(u'|').toStdString(), HasSubstr("Hello</b> everyone"));

    // "Emote at" aims the selected emotion at the user selected in the user list.
    r.t.client.UserList().AddUserName("ann");
    // ann is the only user, so row 0 of the user list is her.
    r.w.Chat().Users()->setCurrentIndex(r.w.Chat().Users()->model()->index(0, 0));
    ASSERT_EQ(r.w.Chat().SelectedUser(), "ann");
    lists->Emotions()->setCurrentItem(lists->Emotions()->findItems(QStringLiteral("hug"), Qt::MatchExactly).value(0));
    // The returned menu belongs to the test and is deleted at the end; "&" in the action text
    // marks its shortcut letter.
    QMenu* menu = lists->EmotionMenu();
    const auto actions = menu->actions();
    const auto at =
        std::find_if(actions.begin(), actions.end(), [](QAction* a) { return a->text().startsWith(u"&Emote at"); });
    ASSERT_NE(at, actions.end());
    const qsizetype second = r.server.Packets().size();
    (*at)->trigger();
    EXPECT_THAT(r.EmotesSince(second).join(u'|').toStdString(), HasSubstr("hugs "));
    delete menu;

    // The list follows an edit.
    ASSERT_EQ(r.t.client.Compose().Canned().AddMacro("cheers", "raises a glass"), QString());
    EXPECT_EQ(lists->Macros()->findItems(QStringLiteral("cheers"), Qt::MatchExactly).size(), 1);
}

// "Edit this macro" previews the macro as the room will see it, following each keystroke; the
// preview sends nothing and leaves the chat view as it was.
TEST(CannedTextWindow, TheMacroEditorPreviewsTheLineAsTheRoomWillSeeIt)
{
    Running r;
    ASSERT_TRUE(r.ok);
    CannedTextLists* lists = r.w.Chat().Canned();
    QListWidgetItem* bye = lists->Macros()->findItems(QStringLiteral("bye"), Qt::MatchExactly).value(0);
    ASSERT_NE(bye, nullptr);
    lists->Macros()->setCurrentItem(bye);
    // The unique_ptr owns the menu, so it is deleted when the test ends.
    std::unique_ptr<QMenu> menu(lists->MacroMenu());
    const auto actions = menu->actions();
    const auto edit = std::find_if(
        actions.begin(), actions.end(), [](QAction* a) { return a->text() == QStringLiteral("Edit this macro..."); });
    ASSERT_NE(edit, actions.end());
    (*edit)->trigger();
    auto* editor = lists->findChild<CannedTextEditor*>();
    ASSERT_NE(editor, nullptr);
    QTextBrowser* preview = editor->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The view's text and the packet count are taken before any typing, to prove the preview
    // changes neither.
    const QByteArray view = r.t.client.Display().MainView().Document().toPlainText().toUtf8();
    const qsizetype packets = r.server.Packets().size();

    // The room's name stands in for @roomname, as it will when sent.
    EXPECT_EQ(preview->toPlainText().toStdString(), "me says goodbye and waves to Lobby:3");

    editor->FirstBox()->selectAll();
    // Typing after selectAll replaces the box's text. The <red> tag is dropped from the preview's
    // plain text and colours only the word after it, so "hello" is red and "waves" is not.
    QTest::keyClicks(editor->FirstBox(), QStringLiteral("waves <red>hello"));
    EXPECT_EQ(preview->toPlainText(), QStringLiteral("me waves hello"));
    QTextCursor hello = preview->document()->find(QStringLiteral("hello"));
    ASSERT_FALSE(hello.isNull());
    EXPECT_EQ(hello.charFormat().foreground().color(), QColor(Qt::red));
    QTextCursor waves = preview->document()->find(QStringLiteral("waves"));
    EXPECT_NE(waves.charFormat().foreground().color(), QColor(Qt::red));

    EXPECT_EQ(r.server.Packets().size(), packets);
    EXPECT_EQ(r.t.client.Display().MainView().Document().toPlainText().toUtf8(), view);
    // The editor is closed without keeping the edit.
    editor->reject();
}

TEST(CannedTextWindow, HotkeysRunInTheInputBox)
{
    Running r;
    ASSERT_TRUE(r.ok);
    Hotkeys& keys = r.t.client.Compose().Hotkeys();
    // Set returns an empty message on success.
    ASSERT_EQ(keys.Set(*HotkeyKeys::Code(Qt::Key_G, Qt::ControlModifier), "Ctrl+G", ":grins widely"), QString());
    ASSERT_EQ(keys.Set(*HotkeyKeys::Code(Qt::Key_V, Qt::ControlModifier), "Ctrl+V", ":never"), QString());
    QLineEdit* input = r.w.Chat().Input();
    input->setFocus();
    const qsizetype before = r.server.Packets().size();
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier); // V stays the paste key
    QTest::keyClick(input, Qt::Key_G, Qt::ControlModifier);
    // Only one emote may arrive: the one bound to Ctrl+G, and not ":never" bound to Ctrl+V.
    const QStringList emotes = r.EmotesSince(before);
    ASSERT_EQ(emotes.size(), 1);
    EXPECT_THAT(emotes[0].toStdString(), HasSubstr("grins widely"));
}

TEST(CannedTextWindow, HelpMenu)
{
    Running r;
    FakeHttpServer web;
    // The handler captures offered by reference, so changing it changes the next reply.
    QByteArray offered = "99.0.0\n";
    web.Handle([&](const FakeHttpRequest&) { return FakeHttpResponse{200, "OK", {}, offered}; });
    // UpdateCheck in vverinfo.ini points the update check at the fake server.
    r.t.WriteProgramFile(
        QStringLiteral("vverinfo.ini"), "[WebHosts]\r\nUpdateCheck=" + web.Url("/latest.txt") + "\r\n");
    // The QMenu is given the chat window as parent, so Qt deletes it with that window.
    HelpMenu help(r.t.client.Context(), new QMenu(&r.w.Chat()), &r.w.Chat());
    // 99.0.0 is above the running version, so the box says an update is available; after offered
    // drops to 1.0.0, the second box says this is the newest version. The fake prompter records
    // the boxes without showing them.
    help.CheckForUpdates();
    ASSERT_TRUE(fake::WaitUntil([&] { return !r.t.prompter.boxes.isEmpty(); }));
    EXPECT_THAT(r.t.prompter.boxes.last().text.toStdString(), HasSubstr("VesperVovu 99.0.0 is available"));
    offered = "1.0.0\n";
    help.CheckForUpdates();
    ASSERT_TRUE(fake::WaitUntil([&] { return r.t.prompter.boxes.size() == 2; }));
    EXPECT_THAT(r.t.prompter.boxes.last().text.toStdString(), HasSubstr("newest version"));

    // The logs folder under the program folder is created and handed to the prompter, which
    // records it instead of opening it.
    help.OpenLogsFolder();
    EXPECT_EQ(r.t.prompter.folders, QStringList{r.t.ProgramFile(QStringLiteral("logs"))});
    EXPECT_TRUE(QDir(r.t.ProgramFile(QStringLiteral("logs"))).exists());
    EXPECT_THAT(HelpMenu::UserGuideText().toStdString(), HasSubstr("Quick start"));
    // The guide is the users': none of the developers' commands, and its picture is there.
    const std::string guide = HelpMenu::UserGuideText().toStdString();
    // Each of these strings must be absent from the user guide, and the failing one is printed.
    for (const char* developers : {"## Layout", "./run", "scripts/", "cmake", "0x45"})
        EXPECT_THAT(guide, testing::Not(HasSubstr(developers))) << developers;
    for (const char* section : {"## Rooms", "## Private messages", "## Keyboard"})
        EXPECT_THAT(guide, HasSubstr(section)) << section;
    // The guide's picture must load from the Qt resources.
    EXPECT_FALSE(QImage(QStringLiteral(":/guide/chat-window.png")).isNull());
}

TEST(CannedTextWindow, NewerVersionOnlyWhenNewer)
{
    struct Row {
        const char* page;
        std::optional<QString> newer;
    };
    // Against 6.5.0, only a strictly newer three-part version at the start of the page is
    // returned; a trailing newline or words after a space are allowed. "6.10.0" counts as newer,
    // so the parts are compared as numbers, because as text "6.10" sorts before "6.5". A leading
    // tag, a two-part "6.6" or an empty page give nothing.
    const Row rows[] = {
        {"6.5.1\n", QStringLiteral("6.5.1")},
        {"7.0.0", QStringLiteral("7.0.0")},
        {"6.5.0\n", std::nullopt},
        {"6.4.9", std::nullopt},
        {"<html>6.6.0", std::nullopt},
        {"6.6", std::nullopt},
        {"", std::nullopt},
        {"6.10.0 notes", QStringLiteral("6.10.0")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NewerVersion(row.page, {6, 5, 0}), row.newer) << row.page;
}

// With a new config file, the logon dialog opens on the VesperServ tab.
TEST(CannedTextWindow, FirstStartOpensOnTheLocalServiceTab)
{
    TestClient t;
    t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    Windows w(t.client);
    w.Start();
    EXPECT_EQ(w.Logon().Tabs()->currentIndex(), int(LogonDialog::VesperServTab));
}

// The first Windows is destroyed at the end of the block before a second one is built on the same
// client, so the sizes must come back from the settings and not from live widgets.
TEST(CannedTextWindow, DialogGeometryIsRememberedPerUser)
{
    TestClient t;
    t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    {
        Windows w(t.client);
        w.Start();
        w.Logon().resize(517, 433);
        w.Logon().hide();
        w.OpenPreferences();
        w.Preferences().resize(701, 489);
        w.Preferences().hide();
    }
    Windows again(t.client);
    again.Start();
    EXPECT_EQ(again.Logon().size(), QSize(517, 433));
    again.OpenPreferences();
    EXPECT_EQ(again.Preferences().size(), QSize(701, 489));
}

TEST(CannedTextWindow, FollowsTheDesktopPaletteUnlessColoursWereChosen)
{
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x28));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    // The dark palette is set before any window exists, so the first window is built under it.
    QApplication::setPalette(dark);
    // Reloads display settings, builds the windows and copies the view's Base colour before the
    // windows are destroyed on return.
    const auto viewBase = [](TestClient& t) {
        t.client.Display().LoadSettings();
        Windows w(t.client);
        return w.Chat().View()->palette().color(QPalette::Base);
    };
    TestClient plain;
    // With no chosen colours, the view takes the desktop's dark Base.
    const QColor shown = viewBase(plain);
    // A background the user chose stays on a dark desktop.
    TestClient chosen;
    chosen.client.Context().Settings().Rename(chosen.ConfigFile(QStringLiteral("vchat.ini")));
    // 16777215 is 0xFFFFFF.
    chosen.client.Context().Settings().Write(Setting::ColorWBg, "16777215"); // white
    // The write must reach the file before viewBase reloads the display settings.
    ASSERT_TRUE(chosen.client.Context().Settings().UpdateFile());
    const QColor kept = viewBase(chosen);
    // A switch while the program runs is followed too.
    Windows running(plain.client);
    QApplication::setPalette(light);
    QApplication::processEvents();
    // The checks come after the light palette is restored, so a failed check does not leave the
    // dark palette for later tests.
    EXPECT_EQ(shown, QColor(0x20, 0x20, 0x28));
    EXPECT_EQ(kept, QColor(Qt::white));
    EXPECT_EQ(running.Chat().View()->palette().color(QPalette::Base), light.color(QPalette::Base));
}

// Pictures of the chat window with its lists and of the About box, for a person to look at.
TEST(CannedTextWindow, Pictures)
{
    // The window icon is taken from the source tree so that the pictures show it.
    QApplication::setWindowIcon(QIcon(QStringLiteral(VOVU_SOURCE_DATA_DIR "/../desktop/vesper-vovu.svg")));
    Running r;
    ASSERT_TRUE(r.ok);
    DisplayPipeline& p = r.t.client.Display();
    for (const char* name : {"ann", "bob", "cleo", "dave"})
        r.t.client.UserList().AddUserName(name);
    p.entersMsg("dave", false, {});
    p.DisplayText("ann", "good evening, room!", 65);
    p.DisplayText("bob", "\x1b[1mhi ann\x1b[x1m, how was the concert?", 65);
    p.DisplayText("ann", "loud and lovely :)", 65);
    p.DisplayText("cleo", "\x1b[#FF8000mwaves at everyone", 67);
    const QDir shots(QDir::temp().filePath(QStringLiteral("shots-prefs")));
    QDir().mkpath(shots.path());
    // Pending events run first so that the window is laid out before it is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.w.Chat().grab().toImage().save(shots.filePath(QStringLiteral("chat-window-lists.png"))));

    r.w.Chat().Help()->ShowAbout();
    // The About box is found by its object name "AboutBox".
    auto* about = r.w.Chat().findChild<QMessageBox*>(QStringLiteral("AboutBox"));
    ASSERT_NE(about, nullptr);
    EXPECT_THAT(about->text().toStdString(), HasSubstr(VersionText().toStdString()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(about->grab().toImage().save(shots.filePath(QStringLiteral("about-box.png"))));
}

} // namespace
