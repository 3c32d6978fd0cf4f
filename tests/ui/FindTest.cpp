// Finding, as a user does it: Ctrl+F in the chat window and in a private-message window, the
// count, next and previous, match case, lines arriving while the bar is open, Escape back to the
// input box; and "Search Logs" over lines logged through the real chat log, by word, phrase, room
// and day, a click opening the log at the line, and the index made again from the .log files.
// With VOVU_SCREENSHOT_DIR set, find-bar.png and search-logs.png show both in use.

#include "display/DisplayPipeline.h"
#include "display/LogIndex.h"
#include "people/PmConversation.h"
#include "people/PrivateMessages.h"
#include "storage/MemIniFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "ui/chat/ChatWindow.h"
#include "ui/chat/LogSearchWindow.h"
#include "ui/chat/LogViewer.h"
#include "ui/common/FindBar.h"
#include "ui/people/PmWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kTalk[] = {
    "good morning, who wants to play ping pong?",
    "<font color=\"#3366cc\">Ping me later :) http://ping.example.org/table",
    "\x1b[31mnothing to see here",
    "ping",
};

// The chat window of a client in "Lobby:3", shown and active, with a few lines in its view.
struct ChatDesk {
    ChatDesk()
    {
        LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Lobby:3");
        chat.resize(900, 520);
        chat.show();
        chat.activateWindow();
        active = QTest::qWaitForWindowActive(&chat);
        for (int i = 0; i < 24; ++i)
            Say(i % 3 ? "bob" : "ann", kTalk[i % 4]);
    }
    void Say(const QByteArray& who, const QByteArray& line)
    {
        t.client.Display().DisplayText(who, line, MsgKind::Talk);
    }
    QString Selected() const { return chat.View()->textCursor().selectedText(); }
    int SelectedAt() const { return chat.View()->textCursor().selectionStart(); }

    TestClient t;
    ChatWindow chat{t.client};
    bool active = false;
};

TEST(FindBar, FindsInTheChatWindowAndGivesTheKeyboardBack)
{
    ChatDesk d;
    ASSERT_TRUE(d.active);
    FindBar* bar = d.chat.Find();
    // The menu says where it is.
    QAction* entry = nullptr;
    for (QAction* menu : d.chat.menuBar()->actions())
        for (QAction* a : menu->menu() ? menu->menu()->actions() : QList<QAction*>())
            if (a->text() == u"&Find..."_s)
                entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(QKeySequence::Find));

    d.chat.Input()->setFocus();
    QTest::keyClick(d.chat.Input(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->Field()->hasFocus(); }, 2000));
    EXPECT_EQ(bar->Count()->text(), u"Type to find"_s);

    QTest::keyClicks(bar->Field(), u"ping"_s);
    // Six of each line: "ping" once in the first, twice in the second (once in its address) and
    // once in the last.
    EXPECT_TRUE(bar->Count()->text().endsWith(u" of 24"_s)) << bar->Count()->text().toStdString();
    EXPECT_EQ(d.Selected().toLower(), u"ping"_s);

    // Enter goes down, Shift+Enter up, F3 and Shift+F3 the same; the count follows.
    const int first = d.SelectedAt();
    const QString firstCount = bar->Count()->text();
    QTest::keyClick(bar->Field(), Qt::Key_Return);
    const int second = d.SelectedAt();
    EXPECT_NE(second, first);
    EXPECT_NE(bar->Count()->text(), firstCount);
    QTest::keyClick(bar->Field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(d.SelectedAt(), first);
    EXPECT_EQ(bar->Count()->text(), firstCount);
    QTest::keyClick(bar->Field(), Qt::Key_F3);
    EXPECT_EQ(d.SelectedAt(), second);
    QTest::keyClick(bar->Field(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(d.SelectedAt(), first);

    // Match case: "Ping" is left out.
    QTest::mouseClick(bar->MatchCase(), Qt::LeftButton);
    ASSERT_TRUE(bar->MatchCase()->isChecked());
    EXPECT_TRUE(bar->Count()->text().endsWith(u" of 18"_s)) << bar->Count()->text().toStdString();
    EXPECT_EQ(d.Selected(), u"ping"_s);
    bar->MatchCase()->setChecked(false);

    // Lines keep coming while the bar is open: the count follows them.
    d.Say("carol", "ping again");
    d.Say("carol", "and PING once more");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->Count()->text().endsWith(u" of 26"_s); }, 5000))
        << bar->Count()->text().toStdString();

    // Nothing found is said.
    bar->Field()->setFocus();
    QTest::keyClicks(bar->Field(), u"zzz"_s);
    EXPECT_EQ(bar->Count()->text(), u"No matches"_s);

    if (const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR"); !dir.isEmpty()) {
        bar->Field()->setText(u"ping"_s);
        QApplication::processEvents();
        EXPECT_TRUE(d.chat.grab().save(dir + u"/find-bar.png"_s));
    }

    // Escape closes the bar and the input box has the keyboard again.
    QTest::keyClick(bar->Field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.chat.Input()->hasFocus(); }, 2000));
    EXPECT_TRUE(d.chat.View()->extraSelections().isEmpty());
}

TEST(FindBar, FindsInAPrivateMessageWindow)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Lobby:3");
    PmConversation* conversation = t.client.Pms().Open("amy");
    ASSERT_NE(conversation, nullptr);
    for (const char* line : {"amy: are you there?\n", "me: yes, here\n", "amy: where is the party?\n"})
        conversation->Transcript().InsertText(line);
    auto* w = new PmWindow(t.client, *conversation, false);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->Input()->setFocus();
    QTest::keyClick(w->Input(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(w->Find()->isVisible());
    QTest::keyClicks(w->Find()->Field(), u"here"_s);
    EXPECT_EQ(w->Find()->Count()->text(), u"1 of 3"_s);
    EXPECT_EQ(w->Transcript()->textCursor().selectedText(), u"here"_s);
    QTest::keyClick(w->Find()->Field(), Qt::Key_Escape);
    EXPECT_FALSE(w->Find()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Input()->hasFocus(); }, 2000));
    delete w; // before the client it belongs to
}

// The texts of the results, top to bottom: "<room> <line>", one a line.
std::string Results(LogSearchWindow& s)
{
    QStringList out;
    for (int i = 0; i < s.Results()->topLevelItemCount(); ++i)
        out.append(s.Results()->topLevelItem(i)->text(1) + u' ' + s.Results()->topLevelItem(i)->text(2));
    return out.join(u'\n').toStdString();
}

void SearchFor(LogSearchWindow& s, const QString& words, const QString& room = {})
{
    s.Words()->setText(words);
    s.Target()->setCurrentText(room);
    QTest::mouseClick(s.SearchButton(), Qt::LeftButton);
}

TEST(LogSearch, FindsLoggedLinesAndOpensThemInTheirLog)
{
    ChatDesk d;
    ASSERT_TRUE(d.active);
    d.t.client.Context().Settings().Write(Setting::LogChats, "1");
    VovuSession& s = d.t.client.Context().Session();
    d.Say("ann", "the marmalade is on the table");
    d.Say("bob", "a\" OR b* is not an operator here");
    s.RoomName = "Music:1";
    d.Say("carol", "marmalade music, table for two");
    d.t.client.Display().DisplayText("dave", "secret marmalade recipe", MsgKind::PrivateMessage);
    s.RoomName = "Lobby:3";
    d.Say("ann", "goodbye table");
    LogIndex& index = d.t.client.LogSearch();
    EXPECT_EQ(index.Writes(), 0); // nothing yet: the lines wait in memory
    // After the write behind them (about a second).
    ASSERT_TRUE(fake::WaitUntil([&] { return index.Writes() > 0 && index.Waiting() == 0 && !index.Rebuilding(); }));

    QTest::keyClick(d.chat.Input(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    LogSearchWindow* w = d.chat.LogSearch();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    SearchFor(*w, u"marmalade"_s);
    EXPECT_EQ(w->Results()->topLevelItemCount(), 3) << Results(*w);
    EXPECT_EQ(w->Status()->text(), u"3 lines found."_s);
    EXPECT_TRUE(w->Results()->topLevelItem(0)->text(0).startsWith(today));
    SearchFor(*w, u"\"music, table\""_s);
    EXPECT_EQ(Results(*w), "Music:1 carol says, marmalade music, table for two");
    SearchFor(*w, u"\"table music\""_s);
    EXPECT_EQ(Results(*w), "");
    EXPECT_EQ(w->Status()->text(), u"No lines found."_s);
    SearchFor(*w, u"table"_s, u"lobby:3"_s);
    EXPECT_EQ(Results(*w), "Lobby:3 ann says, goodbye table\nLobby:3 ann says, the marmalade is on the table");
    SearchFor(*w, u"marmalade"_s, u"dave"_s);
    EXPECT_EQ(Results(*w), "dave dave: secret marmalade recipe");
    SearchFor(*w, u"a\" OR b*"_s);
    EXPECT_EQ(Results(*w), "Lobby:3 bob says, a\" OR b* is not an operator here");
    // Days: from tomorrow nothing, up to today everything.
    w->FromOn()->setChecked(true);
    w->From()->setDate(QDate::currentDate().addDays(1));
    SearchFor(*w, u"marmalade"_s);
    EXPECT_EQ(Results(*w), "");
    w->FromOn()->setChecked(false);
    w->ToOn()->setChecked(true);
    w->To()->setDate(QDate::currentDate());
    SearchFor(*w, u"marmalade"_s);
    EXPECT_EQ(w->Results()->topLevelItemCount(), 3);

    if (const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR"); !dir.isEmpty()) {
        w->resize(820, 420);
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(dir + u"/search-logs.png"_s));
    }

    // A click opens the log at the line.
    QTreeWidgetItem* item = w->Results()->topLevelItem(1);
    const QString line = item->text(2);
    const QRect row = w->Results()->visualItemRect(item);
    QTest::mouseClick(w->Results()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_NE(w->Viewer(), nullptr);
    EXPECT_TRUE(w->Viewer()->isVisible());
    EXPECT_TRUE(w->Viewer()->MarkedLine().endsWith(line)) << w->Viewer()->MarkedLine().toStdString();
    if (const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(w->Viewer()->grab().save(dir + u"/log-viewer.png"_s));
    }

    // Made again from the .log files, with progress: the same lines are found.
    const std::string before = Results(*w);
    QTest::mouseClick(w->RebuildButton(), Qt::LeftButton);
    EXPECT_TRUE(fake::WaitUntil([&] { return w->Status()->text() == u"The index holds every log."_s; }));
    EXPECT_FALSE(w->Progress()->isVisible());
    SearchFor(*w, u"marmalade"_s);
    EXPECT_EQ(Results(*w), before);

    // Escape closes the log, then the search window.
    QPointer<LogViewer> viewer = w->Viewer();
    viewer->activateWindow();
    QTest::keyClick(viewer->View(), Qt::Key_Escape);
    EXPECT_TRUE(fake::WaitUntil([&] { return viewer.isNull() || !viewer->isVisible(); }));
    QTest::keyClick(w->Words(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

TEST(LogSearch, SaysWhenTheIndexCannotBeOpened)
{
    TestClient t;
    // A folder where the index file should be: it cannot be opened, and the window says so.
    QDir().mkpath(t.ProgramFile(u"logsearch.db"_s));
    LogSearchWindow w(t.client.LogSearch(), t.ProgramFile(u"logs"_s));
    w.show();
    SearchFor(w, u"anything"_s);
    EXPECT_TRUE(w.Status()->text().contains(u"log index"_s)) << w.Status()->text().toStdString();
    EXPECT_EQ(w.Results()->topLevelItemCount(), 0);
}

} // namespace
