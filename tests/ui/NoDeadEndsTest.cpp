// No dead ends: every entry and button of every window of the program, used once as a user would,
// does something a user can notice (a packet, a window, a line, a setting, a file, a call to the
// desktop) or is disabled with a tooltip that says why; every menu holds entries, and every slash
// command of the table sends, shows or changes something.
//
// The windows are a table of factories over one running program: add a row when a window lands.
#include "WindowTable.h"
#include "support/FakeDesktop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"

#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "composer/Switches.h"
#include "display/DisplayPipeline.h"
#include "server/ChatServer.h"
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

// What the client and server are doing settles first (a packet on its way, a window going away,
// the lines of a room just entered): nothing changes over several turns of the event loop. The
// picture then, and the bytes sent so far.
std::pair<Snapshot, qsizetype> Settled(TestClient& t, Windows& w, const fake::FakeServer& server)
{
    Snapshot before = Take(t, w);
    qsizetype sent = server.Received().size();
    int quiet = 0;
    fake::WaitUntil([&] {
        const Snapshot now = Take(t, w);
        const qsizetype bytes = server.Received().size();
        quiet = now == before && bytes == sent ? quiet + 1 : 0;
        before = now;
        sent = bytes;
        return quiet >= 5;
    });
    return {before, sent};
}

// A server kind, walked against its loopback fake or against the local service.
struct Target {
    ProtocolKind kind;
    bool service = false;
};

// The server a session talks to: a loopback fake of the kind, or the local service's door of that
// kind behind a relay that records what the client sends.
struct Server {
    std::unique_ptr<ChatServer> service;
    std::unique_ptr<fake::FakeServer> wire;
};

Server ServerFor(const Target& target)
{
    Server server;
    if (!target.service) {
        switch (target.kind) {
        case ProtocolKind::Ivovu:
            server.wire = std::make_unique<fake::FakeIchatServer>();
            break;
        case ProtocolKind::Ymsg:
            server.wire = std::make_unique<fake::FakeYmsgServer>();
            break;
        default:
            server.wire = std::make_unique<fake::FakeVovuServer>(target.kind == ProtocolKind::Ycht ? "YCHT" : "VCHT");
        }
        return server;
    }
    ServerConfig config;
    config.port = 0;
    config.ychtPort = {0, true};
    config.ymsgPort = {0, true};
    config.ichatPort = {0, true};
    config.webPort = {0, true};
    config.log = [](const QByteArray&) {};
    server.service = std::make_unique<ChatServer>(std::move(config));
    QString error;
    EXPECT_TRUE(server.service->Listen(&error)) << error.toStdString();
    server.wire = std::make_unique<fake::FakeServer>();
    switch (target.kind) {
    case ProtocolKind::Ycht:
        server.wire->RelayTo(server.service->YchtPort());
        break;
    case ProtocolKind::Ymsg:
        server.wire->RelayTo(server.service->YmsgPort());
        break;
    case ProtocolKind::Ivovu:
        server.wire->RelayTo(server.service->IchatPort());
        break;
    default:
        server.wire->RelayTo(server.service->Port());
    }
    return server;
}

// Logs the client on. A fake answers nothing: the session is set as a logon leaves it. The local
// service is logged on to as a user would, and the room entered; room chat under the "YCHT" tag
// signs in on the service's web page first, for the cookie.
bool LogOn(const Target& target, const Server& server, TestClient& t, Windows& w)
{
    VovuSession& s = t.client.Context().Session();
    LogOnSession(s, target.kind, "me", "me");
    s.MessengerMode = target.kind == ProtocolKind::Ymsg;
    if (target.service) {
        s.Password = "secret";
        s.RoomCaption = "Lobby:1";
        if (target.kind == ProtocolKind::Ycht) {
            // Added to the web hosts the test named already (the file holds that one section).
            QFile hosts(t.ProgramFile(QStringLiteral("vverinfo.ini")));
            const QByteArray named = hosts.open(QIODevice::ReadOnly) ? hosts.readAll() : "[WebHosts]\r\n";
            hosts.close();
            t.WriteProgramFile(QStringLiteral("vverinfo.ini"),
                named + "CookieDomain=127.0.0.1\r\nLoginHost=http://127.0.0.1:" +
                    QByteArray::number(server.service->WebPort()) + "\r\n");
            w.LogonFlow().WebLogin(s.LoginId, s.Password);
            if (!fake::WaitUntil([&] { return !s.VovuCookie.isEmpty(); }))
                return false;
        }
    }
    t.client.Context().Connection().ConnectVovu("127.0.0.1", server.wire->Port());
    if (target.service)
        return fake::WaitUntil([&] { return s.RoomName == "Lobby:1"; });
    if (!server.wire->WaitForBytes(1))
        return false;
    LogOnSession(s, target.kind, "me", "me", "Lobby:3");
    return true;
}

// The servers walked, by the names the test reports.
const auto kTargets = ::testing::Values(Target{ProtocolKind::Ycht}, Target{ProtocolKind::Vcht},
    Target{ProtocolKind::Ivovu}, Target{ProtocolKind::Ymsg}, Target{ProtocolKind::Ycht, true},
    Target{ProtocolKind::Vcht, true}, Target{ProtocolKind::Ivovu, true}, Target{ProtocolKind::Ymsg, true});

std::string TargetName(const Target& target)
{
    std::string name;
    switch (target.kind) {
    case ProtocolKind::Ycht:
        name = "YCHT";
        break;
    case ProtocolKind::Vcht:
        name = "VCHT";
        break;
    case ProtocolKind::Ivovu:
        name = "iVovu";
        break;
    default:
        name = "Messenger";
    }
    return target.service ? name + "OnTheLocalService" : name;
}

std::string ParamName(const ::testing::TestParamInfo<Target>& info)
{
    return TargetName(info.param);
}

// A logged-on client with its windows, on a server of one kind, that tells whether a piece of work
// did something a user could notice: a packet, a window, a line, a setting, a file or a call to the
// desktop.
struct Walk {
    explicit Walk(const Target& target) : server(ServerFor(target))
    {
        t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
        w.Start();
        EXPECT_TRUE(LogOn(target, server, t, w));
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
        const auto settled = Settled(t, w, *server.wire);
        work();
        return fake::WaitUntil(
            [&] { return server.wire->Received().size() > settled.second || !(Take(t, w) == settled.first); }, 1000);
    }

    Server server;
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

class NoDeadEnds : public ::testing::TestWithParam<Target> { };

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
            QStringLiteral("preferences/") + title + u'/' + QString::fromStdString(TargetName(GetParam())));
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
        Shot(window, QString::fromLatin1(f.name) + u'/' + QString::fromStdString(TargetName(GetParam())));
        walkWindow(QString::fromLatin1(f.name), window);
        // A context menu made for the walk goes once walked, as it goes once closed; a bar of a
        // window closes.
        if (qobject_cast<QMenu*>(window))
            delete window;
        else if (!window->isWindow())
            window->hide();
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
        const Target target = GetParam();
        QList<QByteArray> words = Switches::Words(target.kind);
        words << "hug"
              << "xyzzy"; // an emotion of the list, and a word that names none
        for (const QByteArray& word : words) {
            const Server server = ServerFor(target);
            FakeHttpServer web;
            TestClient t;
            for (const char* file : {"emotions.dat", "macros.dat", "quote.ini"})
                t.InstallDataFile(QString::fromLatin1(file));
            t.WriteProgramFile(QStringLiteral("vverinfo.ini"), "[WebHosts]\r\nDictionaryHost=" + web.Url("") + "\r\n");
            t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
            Windows w(t.client);
            w.Start();
            t.client.Compose().SetCurrentBlend("#000000,#FFFFFF");
            ASSERT_TRUE(LogOn(target, server, t, w)) << "logging on to try /" << word.toStdString();
            w.Chat().show();
            const auto settled = Settled(t, w, *server.wire);
            const QByteArray arg = ArgumentFor(word);
            t.client.Compose().SendVovuMessage('/' + word + (arg.isEmpty() ? QByteArray() : ' ' + arg));
            const bool did = fake::WaitUntil(
                [&] {
                    return server.wire->Received().size() > settled.second || !web.Requests().isEmpty() ||
                        !(Take(t, w) == settled.first);
                },
                500);
            const QString name = u'/' + QString::fromLatin1(word);
            if (!did)
                dead.append(name);
        }
    }
    EXPECT_THAT(dead, testing::IsEmpty()) << dead.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryServerKind, NoDeadEnds, kTargets, ParamName);

} // namespace
