// No dead ends: every entry and button of every window of the program, used once as a user would,
// does something a user can notice (a packet, a window, a line, a setting, a file, a call to the
// desktop) or is disabled with a tooltip that says why; every menu holds entries, and every slash
// command of the table sends, shows or changes something.
//
// The windows are a table of factories over one running program: add a row when a window lands.
#include "support/FakeDesktop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"

#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "composer/Switches.h"
#include "display/DisplayPipeline.h"
#include "session/Connection.h"
#include "session/SendData.h"
#include "storage/MemIniFile.h"
#include "ui/chat/CannedTextLists.h"
#include "ui/common/Windows.h"
#include "ui/preferences/PreferenceRows.h"
#include "ui/preferences/PreferencesDialog.h"

#include "media/Media.h"
#include "media/Sounds.h"
#include "people/PrivateMessages.h"
#include "rooms/Groups.h"
#include "rooms/Rooms.h"
#include "ui/chat/ChatWindow.h"
#include "ui/media/SoundListWindow.h"
#include "ui/media/WebcamWindow.h"
#include "ui/people/BuddyWindow.h"
#include "ui/people/PmWindow.h"
#include "ui/people/PmWindows.h"
#include "ui/people/ProfileWindow.h"
#include "ui/rooms/GroupsWindow.h"
#include "ui/rooms/RoomListWindow.h"
#include "ui/rooms/RoomWindows.h"
#include "ui/rooms/ServerRoomsWindow.h"
#include "ui/transfer/FileTransfersWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// One window of the program, made from the running windows.
struct WindowFactory {
    const char* name;
    std::function<QWidget*(Windows&, VovuClient&)> make;
};

const WindowFactory kWindows[] = {
    {"chat window", [](Windows& w, VovuClient&) -> QWidget* { return &w.Chat(); }},
    {"logon dialog", [](Windows& w, VovuClient&) -> QWidget* { return &w.Logon(); }},
    {"emotion list menu", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().Canned()->EmotionMenu(); }},
    {"macro list menu", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().Canned()->MacroMenu(); }},
    {"buddy window", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().Buddies(); }},
    {"profile window", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().Profile(); }},
    {"file transfers", [](Windows& w, VovuClient&) -> QWidget* { return &w.Transfers(); }},
    {"room list",
        [](Windows& w, VovuClient&) -> QWidget* {
            w.RoomDialogs().OpenRoomList();
            return w.RoomDialogs().RoomList();
        }},
    {"server rooms",
        [](Windows& w, VovuClient&) -> QWidget* {
            w.RoomDialogs().ShowServerRooms();
            return w.RoomDialogs().ServerRooms();
        }},
    {"groups window",
        [](Windows& w, VovuClient& client) -> QWidget* {
            // A middle page, so that every button shows; a filled list asks the web nothing.
            QByteArray page = "My Groups <b> 1 - 20 of 45 </b> Group Name";
            for (int i = 0; i < 20; ++i)
                page += "<tr g><td><a href=\"/g" + QByteArray::number(i) + "\">G" + QByteArray::number(i) +
                    "</a></td></tr>";
            client.Rooms().GroupList().TakePage(page, 2);
            w.RoomDialogs().OpenGroups();
            return w.RoomDialogs().GroupsList();
        }},
    {"pm window",
        [](Windows& w, VovuClient& client) -> QWidget* {
            // A conversation under way: the transcript holds a line.
            client.Pms().ProcessIncomingIM("bob", "hi there");
            return w.PmWindowsOf().Find("bob");
        }},
    {"sound list",
        [](Windows& w, VovuClient& client) -> QWidget* {
            const QString folder = client.Media().Sounds().SoundFolder();
            QDir().mkpath(folder);
            QFile ding(folder + QStringLiteral("/ding.wav"));
            if (!ding.open(QIODevice::WriteOnly))
                return nullptr;
            return w.Chat().ShowSoundList(false);
        }},
    {"sound list to insert", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().ShowSoundList(true); }},
    {"webcam viewer", [](Windows& w, VovuClient&) -> QWidget* { return w.ViewWebcam("bob"); }},
};

// What a command can change, taken before and after it runs.
struct Snapshot {
    QList<QByteArray> settings;
    QByteArray view;
    bool blend = false;
    QByteArray format; // the composer's toolbar choices
    QByteArray followed;
    QByteArray joinTarget;
    bool connected = false;
    QString input;
    int shownWindows = 0;
    qsizetype desktop = 0; // boxes, questions, addresses and folders handed to the desktop
    QStringList windows;   // every top-level window shown: its title, state and widgets shown
    QStringList texts;     // every field shown: its text or state and what is selected in it
    QString clipboard;
    QStringList files; // the profile's files, with their sizes and times
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(TestClient& t, Windows& w)
{
    Snapshot s;
    for (const PrefRow& row : PreferenceRows::Rows())
        s.settings.append(t.client.Context().Settings().Read(row.key));
    s.view = t.client.Display().MainView().Document().toPlainText().toUtf8();
    const ComposerFormat& f = t.client.Compose().Format();
    s.blend = f.blend;
    s.format = f.fontName + '|' + f.fontSize;
    for (const bool on : {f.bold, f.italic, f.underline, f.reversed, f.altCaps, f.screwed})
        s.format += on ? '1' : '0';
    for (const bool on : f.colors)
        s.format += on ? '1' : '0';
    s.followed = t.client.Context().Session().FollowedUser;
    s.joinTarget = t.client.Context().Session().JoinTarget;
    s.connected = t.client.Context().Connection().IsConnected();
    s.input = w.Chat().Input()->text();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        ++s.shownWindows;
        const auto children = top->findChildren<QWidget*>();
        const auto shown = std::count_if(children.begin(), children.end(), [](QWidget* c) { return c->isVisible(); });
        s.windows.append(
            top->windowTitle() + u'|' + QString::number(top->windowState()) + u'|' + QString::number(shown));
        for (QTextEdit* text : top->findChildren<QTextEdit*>()) {
            if (text->isVisible())
                s.texts.append(QString::number(text->toPlainText().size()) + u'|' + text->textCursor().selectedText());
        }
        for (QLineEdit* line : top->findChildren<QLineEdit*>()) {
            if (line->isVisible())
                s.texts.append(line->text() + u'|' + line->selectedText());
        }
        for (QLabel* label : top->findChildren<QLabel*>()) {
            if (label->isVisible())
                s.texts.append(label->text());
        }
        for (QAbstractButton* box : top->findChildren<QAbstractButton*>()) {
            if (box->isVisible() && box->isCheckable())
                s.texts.append(box->text() + (box->isChecked() ? u'+' : u'-'));
        }
        for (QComboBox* choice : top->findChildren<QComboBox*>()) {
            if (choice->isVisible())
                s.texts.append(choice->currentText());
        }
        for (QStatusBar* bar : top->findChildren<QStatusBar*>())
            s.texts.append(bar->currentMessage());
        for (QAbstractItemView* list : top->findChildren<QAbstractItemView*>()) {
            if (list->isVisible() && list->model())
                s.texts.append(QString::number(list->model()->rowCount()) + u'|' +
                    QString::number(list->selectionModel() ? list->selectionModel()->selectedIndexes().size() : 0));
        }
    }
    s.clipboard = QApplication::clipboard()->text();
    s.windows.sort();
    s.desktop = t.prompter.boxes.size() + t.prompter.questions.size() + t.prompter.textQuestions.size() +
        t.prompter.opened.size() + t.prompter.folders.size();
    for (QDirIterator it(
             t.client.Context().Paths().programDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        it.next();
        s.files.append(it.filePath() + u'|' + QString::number(it.fileInfo().size()) + u'|' +
            QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch()));
    }
    s.files.sort();
    return s;
}

QString Plain(QString text)
{
    return text.remove(u'&').remove(QStringLiteral("...")).trimmed();
}

// The loopback server a session of that kind talks to.
std::unique_ptr<fake::FakeServer> ServerFor(ProtocolKind kind)
{
    switch (kind) {
    case ProtocolKind::Ivovu:
        return std::make_unique<fake::FakeIchatServer>();
    case ProtocolKind::Ymsg:
        return std::make_unique<fake::FakeYmsgServer>();
    default:
        return std::make_unique<fake::FakeVovuServer>(kind == ProtocolKind::Ycht ? "YCHT" : "VCHT");
    }
}

// The server kinds walked, by the names the test reports.
const auto kKinds = ::testing::Values(ProtocolKind::Ycht, ProtocolKind::Vcht, ProtocolKind::Ivovu, ProtocolKind::Ymsg);

std::string KindName(const ::testing::TestParamInfo<ProtocolKind>& info)
{
    switch (info.param) {
    case ProtocolKind::Ycht:
        return "YCHT";
    case ProtocolKind::Vcht:
        return "VCHT";
    case ProtocolKind::Ivovu:
        return "iVovu";
    default:
        return "Messenger";
    }
}

// A logged-on client with its windows, on a loopback server of one kind, that tells whether a
// piece of work did something a user could notice: a packet, a window, a line, a setting, a file or
// a call to the desktop.
struct Walk {
    explicit Walk(ProtocolKind kind) : server(ServerFor(kind))
    {
        t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
        w.Start();
        VovuSession& s = t.client.Context().Session();
        LogOnSession(s, kind, "me", "me");
        s.MessengerMode = kind == ProtocolKind::Ymsg;
        t.client.Context().Connection().ConnectVovu("127.0.0.1", server->Port());
        EXPECT_TRUE(server->WaitForBytes(1));
        LogOnSession(s, kind, "me", "me", "Lobby:3");
        w.Chat().show();
    }
    // Each entry starts from the window walked and the chat window: what an earlier entry opened is
    // put away first, as a user would close it.
    bool DoesSomething(QWidget* walked, const std::function<void()>& work)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top != walked->window() && top != &w.Chat())
                top->hide();
        }
        // What an earlier entry set going (a packet on its way, a window going away) settles first:
        // nothing changes over several turns of the event loop.
        Snapshot before = Take(t, w);
        qsizetype sent = server->Received().size();
        int quiet = 0;
        fake::WaitUntil([&] {
            const Snapshot now = Take(t, w);
            const qsizetype bytes = server->Received().size();
            quiet = now == before && bytes == sent ? quiet + 1 : 0;
            before = now;
            sent = bytes;
            return quiet >= 5;
        });
        work();
        return fake::WaitUntil([&] { return server->Received().size() > sent || !(Take(t, w) == before); }, 1000);
    }

    std::unique_ptr<fake::FakeServer> server;
    TestClient t;
    Windows w{t.client};
};

// Whether a user can reach an entry: it shows in a menu, bar or button of a window on the screen (a
// menu shows from the widget it opens from).
bool Reachable(QAction* a)
{
    const auto owners = a->associatedObjects();
    for (QObject* owner : owners) {
        auto* host = qobject_cast<QWidget*>(owner);
        while (qobject_cast<QMenu*>(host) && host->parentWidget())
            host = host->parentWidget();
        if (host && (host->window()->isVisible() || qobject_cast<QMenu*>(host)))
            return true;
    }
    return owners.isEmpty();
}

// What the walk of one window found: its dead ends, as "window/menu/entry", how many entries and
// buttons it used and how many it found disabled with a reason.
struct Found {
    QStringList dead;
    int used = 0;
    int disabled = 0;
};

// Each entry of one window is used once, as a user would, and one that changes nothing a user could
// notice is dead; a disabled one needs a reason.
Found DeadEnds(const QString& window, QWidget* root, Walk& walk)
{
    Found found;
    QStringList& dead = found.dead;
    // Menus filled when they open are filled first.
    for (QMenu* menu : root->findChildren<QMenu*>())
        emit menu->aboutToShow();
    QList<QPointer<QAction>> actions;
    for (QAction* a : root->findChildren<QAction*>())
        actions.append(a);
    for (QAction* a : root->actions()) {
        if (!actions.contains(a))
            actions.append(a);
    }
    // What ends the session goes last, so that every other entry is tried in a live session.
    std::stable_partition(actions.begin(), actions.end(), [](const QPointer<QAction>& a) {
        const QString text = Plain(a->text());
        return text != u"Log off and Exit" && text != u"Disconnect";
    });
    for (const QPointer<QAction>& a : actions) {
        if (!a || a->isSeparator() || !a->isVisible() || a->text().isEmpty() || !Reachable(a))
            continue;
        QString path = window;
        for (QObject* owner : a->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(owner); menu && !menu->title().isEmpty() && menu != a->menu())
                path += u'/' + Plain(menu->title());
        }
        path += u'/' + Plain(a->text());
        if (!a->isEnabled()) {
            if (a->toolTip().isEmpty() || Plain(a->toolTip()) == Plain(a->text()))
                dead.append(path + QStringLiteral(" (disabled without a reason)"));
            else
                ++found.disabled;
            continue;
        }
        if (QMenu* sub = a->menu()) {
            const auto entries = sub->actions();
            if (std::none_of(
                    entries.begin(), entries.end(), [](QAction* e) { return !e->isSeparator() && e->isVisible(); }))
                dead.append(window + u'/' + Plain(a->text()));
            continue;
        }
        // An entry that also closes its menu or window shows what it did through that too.
        ++found.used;
        if (!walk.DoesSomething(root, [&] { a->trigger(); }))
            dead.append(path);
    }
    QList<QPointer<QPushButton>> buttons;
    for (QPushButton* b : root->findChildren<QPushButton*>())
        buttons.append(b);
    for (const QPointer<QPushButton>& b : buttons) {
        // Only what a user can reach: a button of a window on the screen.
        if (!b || !b->isVisible() || qobject_cast<QDialogButtonBox*>(b->parentWidget()) || b->menu())
            continue;
        if (!b->isEnabled()) {
            if (b->toolTip().isEmpty())
                dead.append(window + u'/' + b->window()->windowTitle() + QStringLiteral("/button ") + Plain(b->text()) +
                    QStringLiteral(" (disabled without a reason)"));
            else
                ++found.disabled;
            continue;
        }
        const QString name = b->text().isEmpty() ? b->objectName() : Plain(b->text());
        ++found.used;
        if (!walk.DoesSomething(root, [&] { b->click(); }))
            dead.append(window + u'/' + b->window()->windowTitle() + QStringLiteral("/button ") + name);
    }
    return found;
}

class NoDeadEnds : public ::testing::TestWithParam<ProtocolKind> { };

// A picture of each window as it first opens, when VOVU_SCREENSHOT_DIR names a folder.
void Shot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window->isVisible())
        return;
    QString file = name;
    file.replace(u'/', u'-').replace(u' ', u'-');
    EXPECT_TRUE(window->window()->grab().save(dir + u'/' + file + QStringLiteral(".png")));
}

TEST_P(NoDeadEnds, EveryActionOfEveryWindowDoesSomething)
{
    Walk walk(GetParam());
    QStringList dead;
    QStringList used; // entries used per window, for the record
    const auto walkWindow = [&](const QString& name, QWidget* window) {
        const Found found = DeadEnds(name, window, walk);
        dead += found.dead;
        used.append(name + QStringLiteral(": ") + QString::number(found.used) + QStringLiteral(" used, ") +
            QString::number(found.disabled) + QStringLiteral(" disabled"));
    };
    // The chat window's entries end with logging off: it goes last.
    std::vector<WindowFactory> windows(std::begin(kWindows), std::end(kWindows));
    std::stable_partition(windows.begin(), windows.end(),
        [](const WindowFactory& f) { return std::string_view(f.name) != "chat window"; });
    // Every page of the preferences, each shown in turn.
    PreferencesDialog& preferences = walk.w.Preferences();
    for (const QString& title : preferences.PageTitles()) {
        preferences.show();
        preferences.ShowPage(title);
        Shot(&preferences,
            QStringLiteral("preferences/") + title + u'/' + QString::fromStdString(KindName({GetParam(), 0})));
        walkWindow(QStringLiteral("preferences/") + title, preferences.Page(title));
    }
    for (const WindowFactory& f : windows) {
        QWidget* window = f.make(walk.w, walk.t.client);
        if (!window) {
            dead.append(QString::fromLatin1(f.name) + QStringLiteral(" (not made)"));
            continue;
        }
        if (window->isWindow() && !qobject_cast<QMenu*>(window))
            window->show();
        Shot(window, QString::fromLatin1(f.name) + u'/' + QString::fromStdString(KindName({GetParam(), 0})));
        walkWindow(QString::fromLatin1(f.name), window);
        // A context menu made for the walk goes once walked, as it goes once closed.
        if (qobject_cast<QMenu*>(window))
            delete window;
    }
    RecordProperty("used", used.join(QStringLiteral(", ")).toStdString());
    EXPECT_THAT(dead, testing::IsEmpty()) << dead.join(u'\n').toStdString();
}

// The argument each command is tried with; others get "bob".
QByteArray ArgumentFor(const QByteArray& word)
{
    static const QHash<QByteArray, QByteArray> args = {
        {"tell", "bob hi"},
        {"macro", "hello"},
        {"ignore", "add carol"},
        {"join", "Other:1"},
        {"buddy", "add bob"},
        {"roll", "2:6"},
        {"avatars", "off"},
        {"blend", "on"},
        {"quote", {}},
        {"think", "hmm..."},
        {"ask", "why?"},
        {"away", "at lunch"},
        {"say", "hello"},
        {"me", "waves"},
        {"emote", "waves"},
        {"system", "note"},
        {"help", {}},
        {"?", {}},
        {"cls", {}},
        {"version", {}},
        {"ver", {}},
        {"time", {}},
        {"users", {}},
        {"leave", {}},
    };
    return args.value(word, "bob");
}

TEST_P(NoDeadEnds, EverySlashCommandSendsShowsOrChangesSomething)
{
    QStringList dead;
    {
        const ProtocolKind kind = GetParam();
        QList<QByteArray> words = Switches::Words(kind);
        words << "hug"
              << "xyzzy"; // an emotion of the list, and a word that names none
        for (const QByteArray& word : words) {
            const std::unique_ptr<fake::FakeServer> server = ServerFor(kind);
            FakeHttpServer web;
            TestClient t;
            for (const char* file : {"emotions.dat", "macros.dat", "quote.ini"})
                t.InstallDataFile(QString::fromLatin1(file));
            t.WriteProgramFile(QStringLiteral("vverinfo.ini"), "[WebHosts]\r\nDictionaryHost=" + web.Url("") + "\r\n");
            t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
            Windows w(t.client);
            w.Start();
            t.client.Compose().SetCurrentBlend("#000000,#FFFFFF");
            VovuSession& s = t.client.Context().Session();
            LogOnSession(s, kind, "me", "me");
            s.MessengerMode = kind == ProtocolKind::Ymsg;
            t.client.Context().Connection().ConnectVovu("127.0.0.1", server->Port());
            ASSERT_TRUE(server->WaitForBytes(1));
            LogOnSession(s, kind, "me", "me", "Lobby:3");
            w.Chat().show();
            const qsizetype sent = server->Received().size();
            const Snapshot before = Take(t, w);
            const QByteArray arg = ArgumentFor(word);
            t.client.Compose().SendVovuMessage('/' + word + (arg.isEmpty() ? QByteArray() : ' ' + arg));
            const bool did = fake::WaitUntil(
                [&] {
                    return server->Received().size() > sent || !web.Requests().isEmpty() || !(Take(t, w) == before);
                },
                500);
            const QString name = u'/' + QString::fromLatin1(word);
            if (!did)
                dead.append(name);
        }
    }
    EXPECT_THAT(dead, testing::IsEmpty()) << dead.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryServerKind, NoDeadEnds, kKinds, KindName);

} // namespace
