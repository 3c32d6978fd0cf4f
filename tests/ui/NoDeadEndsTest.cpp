// No dead ends: every action of every window of the program is connected to something (or
// disabled with a tooltip that says why, or hidden), every menu holds entries, every push button
// is connected, and every slash command of the table sends, shows or changes something.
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
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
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
    {"preferences", [](Windows& w, VovuClient&) -> QWidget* { return &w.Preferences(); }},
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
    {"favourite rooms page",
        [](Windows& w, VovuClient&) -> QWidget* {
            return w.Preferences().Page(QString::fromLatin1(PreferenceRows::kFavouriteRoomsPage));
        }},
    {"filters page",
        [](Windows& w, VovuClient&) -> QWidget* {
            return w.Preferences().Page(QString::fromLatin1(PreferenceRows::kFiltersPage));
        }},
    {"ignore lists page",
        [](Windows& w, VovuClient&) -> QWidget* {
            return w.Preferences().Page(QString::fromLatin1(PreferenceRows::kIgnoreListsPage));
        }},
    {"pm window",
        [](Windows& w, VovuClient& client) -> QWidget* {
            client.Pms().Open("bob");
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

// Whether anything listens to a signal of the object. receivers() is protected; this reads it
// without changing the object.
struct Listeners : QObject {
    static int Count(const QObject* o, const char* signal)
    {
        return static_cast<const Listeners*>(o)->receivers(signal);
    }
};

QString Plain(QString text)
{
    return text.remove(u'&').remove(QStringLiteral("...")).trimmed();
}

bool ActionConnected(QAction* a)
{
    // Every menu, menu bar and tool button that shows the action listens to it itself.
    const auto owners = a->associatedObjects();
    const auto shownBy = std::count_if(owners.begin(), owners.end(), [](QObject* o) {
        return qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o) || qobject_cast<QToolButton*>(o);
    });
    if (Listeners::Count(a, SIGNAL(triggered(bool))) > shownBy || Listeners::Count(a, SIGNAL(toggled(bool))) > 0)
        return true;
    if (a->actionGroup() && Listeners::Count(a->actionGroup(), SIGNAL(triggered(QAction*))) > 0)
        return true;
    for (QObject* owner : a->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(owner); menu && Listeners::Count(menu, SIGNAL(triggered(QAction*))) > 0)
            return true;
    }
    return false;
}

// The dead ends of one window, as "window/menu/entry".
QStringList DeadEnds(const QString& window, QWidget* root)
{
    QStringList dead;
    // Menus filled when they open are filled first.
    for (QMenu* menu : root->findChildren<QMenu*>())
        emit menu->aboutToShow();
    QList<QAction*> actions = root->findChildren<QAction*>();
    for (QAction* a : root->actions()) {
        if (!actions.contains(a))
            actions.append(a);
    }
    for (QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible() || a->text().isEmpty())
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
            continue;
        }
        if (QMenu* sub = a->menu()) {
            const auto entries = sub->actions();
            if (std::none_of(
                    entries.begin(), entries.end(), [](QAction* e) { return !e->isSeparator() && e->isVisible(); }))
                dead.append(window + u'/' + Plain(a->text()));
            continue;
        }
        if (!ActionConnected(a))
            dead.append(path);
    }
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (!b->isEnabled() || b->isHidden() || qobject_cast<QDialogButtonBox*>(b->parentWidget()) || b->menu())
            continue;
        if (Listeners::Count(b, SIGNAL(clicked(bool))) == 0 && Listeners::Count(b, SIGNAL(clicked())) == 0 &&
            Listeners::Count(b, SIGNAL(pressed())) == 0)
            dead.append(
                window + QStringLiteral("/button ") + (b->text().isEmpty() ? b->objectName() : Plain(b->text())));
    }
    return dead;
}

TEST(NoDeadEnds, EveryActionOfEveryWindowDoesSomething)
{
    TestClient t;
    t.client.Context().Settings().Rename(t.ConfigFile(QStringLiteral("vchat.ini")));
    Windows w(t.client);
    w.Start();
    QStringList dead;
    for (const WindowFactory& f : kWindows)
        dead += DeadEnds(QString::fromLatin1(f.name), f.make(w, t.client));
    EXPECT_THAT(dead, testing::IsEmpty()) << dead.join(u'\n').toStdString();
}

// What a command can change, taken before and after it runs.
struct Snapshot {
    QList<QByteArray> settings;
    QByteArray view;
    bool blend = false;
    QByteArray followed;
    QByteArray joinTarget;
    bool connected = false;
    QString input;
    int shownWindows = 0;
    qsizetype desktop = 0; // boxes, addresses and folders handed to the desktop
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(TestClient& t, Windows& w)
{
    Snapshot s;
    for (const PrefRow& row : PreferenceRows::Rows())
        s.settings.append(t.client.Context().Settings().Read(row.key));
    s.view = t.client.Display().MainView().Document().toPlainText().toUtf8();
    s.blend = t.client.Compose().Format().blend;
    s.followed = t.client.Context().Session().FollowedUser;
    s.joinTarget = t.client.Context().Session().JoinTarget;
    s.connected = t.client.Context().Connection().IsConnected();
    s.input = w.Chat().Input()->text();
    for (QWidget* top : QApplication::topLevelWidgets())
        s.shownWindows += top->isVisible() ? 1 : 0;
    s.desktop = t.prompter.boxes.size() + t.prompter.opened.size() + t.prompter.folders.size();
    return s;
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

TEST(NoDeadEnds, EverySlashCommandSendsShowsOrChangesSomething)
{
    QStringList dead;
    for (const char* tag : {"YCHT", "VCHT"}) {
        const ProtocolKind kind = KindFromTag(tag);
        QList<QByteArray> words = Switches::Words(kind);
        words << "hug"
              << "xyzzy"; // an emotion of the list, and a word that names none
        for (const QByteArray& word : words) {
            fake::FakeVovuServer server(tag);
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
            t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
            ASSERT_TRUE(server.WaitForBytes(1));
            LogOnSession(s, kind, "me", "me", "Lobby:3");
            w.Chat().show();
            const qsizetype sent = server.Received().size();
            const Snapshot before = Take(t, w);
            const QByteArray arg = ArgumentFor(word);
            t.client.Compose().SendVovuMessage('/' + word + (arg.isEmpty() ? QByteArray() : ' ' + arg));
            const bool did = fake::WaitUntil(
                [&] { return server.Received().size() > sent || !web.Requests().isEmpty() || !(Take(t, w) == before); },
                500);
            const QString name = u'/' + QString::fromLatin1(word);
            if (!did)
                dead.append(name);
        }
    }
    EXPECT_THAT(dead, testing::IsEmpty()) << dead.join(u'\n').toStdString();
}

} // namespace
