/*
 * Drives start-up and shut-down in a fixed order. Run seeds the program folder from the shipped
 * data, clears stale save temporaries, loads settings, tables, pictures and canned text while
 * updating the logon dialog's status, then tries a pending program update and reports files kept
 * aside in one notice. Shutdown saves window state, logs off and starts the exit timer, and
 * returns at once while the session is marked closing. The helpers above Run work on paths alone,
 * so they can be called without the windows.
 */
#include "client/Startup.h"

#include "messenger/Messenger.h"

#include "client/VovuClient.h"
#include "common/Log.h"
#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "composer/Hotkeys.h"
#include "display/Avatars.h"
#include "display/Links.h"
#include "media/Media.h"
#include "rooms/Rooms.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"
#include "storage/IniFile.h"
#include "storage/SafeFile.h"
#include "users/RoomUserList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

// A file kept aside at start-up: the user hears of all of them once, at the end.
void NoteUnreadable(QStringList& problems, const QString& keptAs)
{
    if (!keptAs.isEmpty())
        problems.append(keptAs);
}

// The list gets the name the table kept the file aside as; when the table gives no such name, the
// original path is listed instead.
void LoadCollection(KeyedCollection& table, const QString& path, int mode, QStringList& problems)
{
    QString aside;
    if (table.LoadFromFile(path, mode, &aside) == KeyedCollection::LoadResult::Unreadable)
        NoteUnreadable(problems, aside.isEmpty() ? path : aside);
}

// Whether a process other than this one runs the program file (Linux: /proc/<pid>/exe).
bool RunByAnotherProcess(const QString& program)
{
    // Canonical paths make a symlink or a relative path to the same program compare equal; each
    // /proc/<pid>/exe link resolves to that process's executable. Where /proc is absent the entry
    // list is empty and the answer is false.
    const QString target = QFileInfo(program).canonicalFilePath();
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Entries of /proc whose names do not start with a digit are not processes.
        if (pid == self || !pid.front().isDigit())
            continue;
        if (QFileInfo(proc.filePath(pid + QStringLiteral("/exe"))).canonicalFilePath() == target)
            return true;
    }
    return false;
}

void ShowStatus(StartupView& view, int id)
{
    const QString text = Startup::NumberedText(id);
    // An unknown number falls back to the generic loading text instead of blanking the status
    // line.
    view.SetStatus(text.isEmpty() ? QStringLiteral("Please wait.. loading settings") : text);
}

} // namespace

namespace Startup {

// Numbers 10001 to 10008 map to fixed texts; any other number gives an empty string, which
// ShowStatus replaces with its default.
QString NumberedText(int id)
{
    switch (id) {
    case 10001:
        return QStringLiteral("Please wait..Loading Server Interfaces");
    case 10002:
        return QStringLiteral("Please wait..Loading Custom Settings");
    case 10003:
        return QStringLiteral("Please wait..Loading User Designs and Macros");
    case 10004:
        return QStringLiteral("Please wait..Loading Custom Emotions");
    case 10005:
        return QStringLiteral("Please wait..Loading Custom Quotes");
    case 10006:
        return QStringLiteral("Please wait..Loading Custom Blends");
    case 10007:
        return QStringLiteral("Select server type, and press Log On to enter chat. Press F1 for more help");
    case 10008:
        return QStringLiteral("Click Log On to add your credentials for Yahoo! Vovu. Or select your preferred chat "
                              "server type!");
    default:
        return {};
    }
}

QString ShippedDataDir()
{
    // Tried in order: the environment override, the install layout beside the executable, then the
    // two build-time paths. The first folder holding vverinfo.ini wins; when none does the result
    // is empty, and SeedProgramFolder then only creates the two folders.
    const QString env = qEnvironmentVariable("VOVU_DATA_DIR");
    const QStringList candidates = {
        env,
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vesper-vovu"),
        QStringLiteral(VOVU_SHARE_DIR),
        QStringLiteral(VOVU_SOURCE_DATA_DIR),
    };
    for (const QString& dir : candidates) {
        if (!dir.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/vverinfo.ini")))
            return QDir(dir).absolutePath();
    }
    return {};
}

void SeedProgramFolder(const VovuClient& client, const QString& shippedDir)
{
    const ProfilePaths& paths = client.Context().Paths();
    QDir().mkpath(paths.programDir);
    QDir().mkpath(paths.configDir);
    if (shippedDir.isEmpty())
        return;
    const QDir from(shippedDir);
    const QDir to(paths.programDir);
    // Walk the shipped tree; files already in the program folder are the user's and stay.
    QStringList pending = {QString()};
    // Depth-first walk with an explicit stack of relative paths; the empty path stands for the
    // shipped root.
    while (!pending.isEmpty()) {
        const QString rel = pending.takeLast();
        const QDir dir(from.filePath(rel));
        // Each shipped folder is created in the program folder even when none of its files needs
        // copying.
        to.mkpath(rel.isEmpty() ? QStringLiteral(".") : rel);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString relPath = rel.isEmpty() ? entry.fileName() : rel + u'/' + entry.fileName();
            // A failed copy is ignored; since the file is still missing, the next start tries it
            // again.
            if (entry.isDir())
                pending.append(relPath);
            else if (!QFileInfo::exists(to.filePath(relPath)))
                QFile::copy(entry.filePath(), to.filePath(relPath));
        }
    }
}

void PrepareSmileysFolder(const QString& programDir)
{
    const QDir program(programDir);
    const QString smileys = program.filePath(QStringLiteral("Smileys"));
    const QFileInfo info(smileys);
    // Already a folder: nothing is moved, even if loose *.bmp files remain in the program folder.
    if (info.isDir())
        return;
    // A plain file named Smileys would block the folder, so it is deleted; if the folder still
    // cannot be made, the pictures stay where they are.
    if (info.exists())
        QFile::remove(smileys);
    if (!program.mkpath(QStringLiteral("Smileys")))
        return;
    for (const QString& name : program.entryList({QStringLiteral("*.bmp")}, QDir::Files)) {
        // A picture leaves the program folder only once it is safely in "Smileys".
        const QString target = smileys + u'/' + name;
        // A name already in Smileys is skipped and the loose copy stays, so no picture in the
        // folder is overwritten.
        if (QFileInfo::exists(target) || !QFile::copy(program.filePath(name), target))
            continue;
        QFile::remove(program.filePath(name));
    }
}

bool ApplyPendingUpdate(const QString& programDir, const QString& runningProgram, const QString& pendingName)
{
    const QDir program(programDir);
    const QString pending = program.filePath(pendingName);
    const QString target = program.filePath(QStringLiteral("vchat"));
    // Only a portable install (the program runs from its program folder) updates itself.
    if (!QFileInfo::exists(pending) ||
        QFileInfo(runningProgram).canonicalFilePath() != QFileInfo(target).canonicalFilePath())
        return false;
    // While another process runs the program the pending file stays in place for a later call.
    if (RunByAnotherProcess(target))
        return false;
    // rename() replaces the file in one step; the running program keeps its own copy open.
    return ::rename(QFile::encodeName(pending).constData(), QFile::encodeName(target).constData()) == 0;
}

void Run(VovuClient& client, StartupView& view)
{
    // Names of files kept aside by the settings, the tables and the canned text, shown together at
    // the end.
    QStringList unreadable;
    VovuSession& session = client.Context().Session();
    const ProfilePaths& paths = client.Context().Paths();

    // 1-3: the shared cookie jar and the tables (held by the client); the settings store.
    SeedProgramFolder(client, ShippedDataDir());
    // Temporary copies that saves of a killed run left behind; a save of another run going on
    // right now is younger than a few seconds and keeps its copy.
    using namespace std::chrono_literals;
    SafeFile::RemoveStaleTemporaries(paths.configDir, {QStringLiteral("*.ini"), QStringLiteral("*.conf")}, 10s);
    SafeFile::RemoveStaleTemporaries(paths.programDir, {QStringLiteral("*.dat"), QStringLiteral("*.ini")}, 10s);
    // The settings store is pointed at the config folder's vchat.ini before any later step reads a
    // setting.
    client.Context().Settings().Rename(paths.ConfigFile(QStringLiteral("vchat.ini")));
    NoteUnreadable(unreadable, client.Context().Settings().LoadProblem());
    LoadCollection(client.Context().FavouriteRooms(), paths.ProgramFile(QStringLiteral("favrooms.dat")), 0, unreadable);
    LoadCollection(client.Context().Aliases(), paths.ProgramFile(QStringLiteral("yaliases.dat")), 1, unreadable);
    client.Rooms().LoadHistory();
    client.Links().Load();

    // The logon buttons stay disabled until step 17, so a logon cannot start while emotions,
    // macros and quotes are loading.
    view.SetLogonButtonsEnabled(false);     // 4
    PrepareSmileysFolder(paths.programDir); // 5
    // The codes come from "smileys.txt" alone, so a typed ":)" stays talk without any picture.
    client.Pictures().LoadSmileyTable();
    client.Media().Sounds().PrepareSoundFolder();
    view.ShowLogonDialog(); // 6
    // Lets the freshly shown dialog paint before the slower loading below.
    view.ProcessEvents();
    view.ApplyChatViewFont(QString::fromLatin1(client.Context().Settings().Read(Setting::FontName)),
        client.Context().Settings().ReadInt(Setting::FontSize));
    client.Context().LoadProtocolConstants(); // 7
    client.UserList().LoadSettings();
    ShowDebugDetails(client.Context().Settings().ReadBool(Setting::LogData));

    ShowStatus(view, 10001); // 8
    // 9: the proxy password is the keyring's (asked only when the proxy wants one).
    if (client.Context().Settings().ReadInt(Setting::ProxyAuthenticate) != 0) {
        // The proxy password is set only when the callback receives one; without one it stays as
        // it was.
        client.Context().Secrets().Read(
            QString::fromLatin1(Setting::ProxyPassword.key), [&client](std::optional<QByteArray> password) {
                if (password)
                    client.Context().SetProxyPassword(*password);
            });
    }
    view.ProcessEvents();
    ShowStatus(view, 10002); // 10
    // Shown back to back, so the 10002 text is replaced at once by the 10004 text before emotions
    // load.
    ShowStatus(view, 10004); // 11
    CannedText& canned = client.Compose().Canned();
    canned.LoadEmotions();
    view.ShowReadAloudMenu(!client.Context().Settings().ReadBool(Setting::DisableAgent)); // 12
    // From here on the away message is never empty.
    if (client.Context().Settings().Read(Setting::AwayMessage).isEmpty())                 // 13
        client.Context().Settings().Write(Setting::AwayMessage, "I'm not available");
    ShowStatus(view, 10003); // 14
    canned.LoadMacros();
    ShowStatus(view, 10005); // 15
    canned.LoadQuotes();
    // Problems from all three canned-text loads join the list after quotes, the last of them.
    unreadable += canned.LoadProblems();
    view.SetLogonButtonsEnabled(true);                                 // 17
    if (client.Context().Settings().ReadBool(Setting::RunOnceMessage)) // 18
        view.ShowFirstRunNotice();
    // For example, a Yahoo! tab without an account shows 10008, the hint to add credentials;
    // otherwise 10007.
    ShowStatus(view, view.NeedsYahooAccount() ? 10008 : 10007); // 19

    client.Compose().Hotkeys().Load(); // 21
    // Start-up looks for vchat.exe.new, shut-down for vchat.tmp; a refused or failed update is
    // ignored here.
    ApplyPendingUpdate(
        paths.programDir, QCoreApplication::applicationFilePath(), QStringLiteral("vchat.exe.new")); // 22

    // Nothing is shown when every file was read.
    if (!unreadable.isEmpty()) {
        client.Context().Ui().Inform(QStringLiteral("VesperVovu"),
            QStringLiteral("These files could not be read and were kept aside untouched; "
                           "defaults are used instead:\n") +
                unreadable.join(u'\n'),
            true);
    }
    // Clearing Closing lets a later Shutdown proceed; Shutdown sets it again, so a second call
    // returns at once.
    session.Closing = false;
}

void Shutdown(VovuClient& client, ShutdownView& view)
{
    VovuSession& session = client.Context().Session();
    if (session.Closing)
        return;
    const ProfilePaths& paths = client.Context().Paths();
    client.Pictures().Smileys().ClearCacheFolder();
    ApplyPendingUpdate(paths.programDir, QCoreApplication::applicationFilePath(), QStringLiteral("vchat.tmp"));
    view.SavePanelLayout();
    // Removing the aliases file and the dialog's list means the saved logons are gone at the next
    // start too.
    if (session.ForgetLogon) {
        QFile::remove(paths.ProgramFile(QStringLiteral("yaliases.dat")));
        view.ClearAliasList();
    }
    view.LeaveFullScreen();
    client.Messenger().LogOff(); // 6
    view.HideChatWindow();
    // Set after LogOff and after the chat window is hidden.
    session.Closing = true;
    view.SaveFormatChoices(client.Context().UserStore());
    view.ClearLists();
    client.Context().RoomUsers().RemoveAll();
    view.StartExitTimer();
}

} // namespace Startup
