/*
 * Runs the client's start-up against a throwaway profile and checks what it leaves on disk and
 * what it tells the view. FakeStartupView stands in for the window. It records each call in order,
 * along with the status lines, the chosen font and whether the read-aloud menu shows, and its
 * aliases flag decides what NeedsYahooAccount answers. Most tests build a TestClient, call
 * Startup::Run once, and then read files back through the profile paths or count the prompter's
 * boxes. The smileys and pending-update tests call single steps directly on a temporary folder.
 */
#include "client/Startup.h"
#include "storage/IniFile.h"
#include "support/FakeDesktop.h"
#include "users/RoomUserList.h"
#include "users/UserFilters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each override appends to calls or statuses or sets a field, so a test can compare the exact
// order of view calls. ProcessEvents does nothing because these tests pump no event loop.
struct FakeStartupView : StartupView {
    void ShowLogonDialog() override { calls.append(QStringLiteral("show")); }
    void SetLogonButtonsEnabled(bool enabled) override
    {
        calls.append(enabled ? QStringLiteral("enable") : QStringLiteral("disable"));
    }
    void SetStatus(const QString& text) override { statuses.append(text); }
    void ProcessEvents() override { }
    void ApplyChatViewFont(const QString& family, int size) override { font = family + u' ' + QString::number(size); }
    void ShowReadAloudMenu(bool shown) override { readAloud = shown; }
    void ShowFirstRunNotice() override { calls.append(QStringLiteral("firstrun")); }
    // Answers the inverse of aliases. A fresh view reports that an account is needed, which leads
    // to the Log On prompt as the last status; setting aliases to true leads to the pick-a-server
    // text instead.
    bool NeedsYahooAccount() const override { return !aliases; }

    QStringList calls;
    QStringList statuses;
    QString font;
    bool readAloud = false;
    bool aliases = false;
};

// ASSERT_TRUE inside a void helper returns only from this helper, so a failed open marks the test
// failed while the caller keeps running.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Startup, EmptyProfileIsSeededAndLeavesTheDialogWaiting)
{
    TestClient t;
    FakeStartupView view;
    Startup::Run(t.client, view);

    EXPECT_TRUE(QFileInfo(t.client.Context().Paths().ProgramFile(QStringLiteral("Smileys"))).isDir());
    EXPECT_TRUE(QFileInfo::exists(t.client.Context().Paths().ProgramFile(QStringLiteral("vverinfo.ini"))));
    EXPECT_TRUE(QFileInfo(t.client.Context().Paths().configDir).isDir());
    // The seeded vverinfo.ini must already hold an entry for the loopback host in the VesperServ
    // group.
    EXPECT_EQ(ReadIniValue("Server-VesperServ", "127.0.0.1", {},
                  t.client.Context().Paths().ProgramFile(QStringLiteral("vverinfo.ini"))),
        "8001");

    // The buttons are disabled before the dialog shows and enabled after it, and the first-run
    // notice comes last. Any other order fails the comparison.
    EXPECT_EQ(view.calls,
        (QStringList{
            QStringLiteral("disable"), QStringLiteral("show"), QStringLiteral("enable"), QStringLiteral("firstrun")}));
    ASSERT_FALSE(view.statuses.isEmpty());
    EXPECT_EQ(view.statuses.front(), QStringLiteral("Please wait..Loading Server Interfaces"));
    EXPECT_EQ(view.statuses.back(),
        QStringLiteral(
            "Click Log On to add your credentials for Yahoo! Vovu. Or select your preferred chat server type!"));
    // Start-up applies the chat font, shows the read-aloud menu and gives a fresh profile a
    // default away message. No box may appear on an empty profile.
    EXPECT_EQ(view.font, QStringLiteral("Arial 11"));
    EXPECT_TRUE(view.readAloud);
    EXPECT_EQ(t.client.Context().Settings().Read(Setting::AwayMessage), "I'm not available");
    EXPECT_TRUE(t.prompter.boxes.isEmpty());
}

// A first start: the profile's folders do not exist yet. They are made before any part writes, so
// saving a list right away works and no box says a file could not be written.
TEST(Startup, AFirstStartMakesTheProfileFoldersBeforeAnythingIsWritten)
{
    // A profile path two folders deep inside an empty temporary home means neither folder exists
    // until the client is constructed.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    FakePrompter prompter;
    MemorySecretStore secrets;
    VovuClient client(ProfilePaths::ForProfile(home.filePath(QStringLiteral("new/profile"))), prompter, secrets);
    // The folders must exist right after construction, before any Startup::Run, because saving the
    // custom filters below writes vfilter.dat into programDir.
    EXPECT_TRUE(QFileInfo(client.Context().Paths().programDir).isDir());
    EXPECT_TRUE(QFileInfo(client.Context().Paths().configDir).isDir());
    EXPECT_TRUE(client.UserList().Filters().SaveCustomFilters(
        {UserFilters::CustomFilter{"spam", UserFilters::FilterFromLine}}));
    EXPECT_TRUE(QFileInfo::exists(client.Context().Paths().ProgramFile(QStringLiteral("vfilter.dat"))));
    EXPECT_TRUE(prompter.boxes.isEmpty());
}

TEST(Startup, WithAliasesTheStatusLineSaysPickAServer)
{
    TestClient t;
    FakeStartupView view;
    view.aliases = true;
    Startup::Run(t.client, view);
    EXPECT_EQ(view.statuses.back(),
        QStringLiteral("Select server type, and press Log On to enter chat. Press F1 for more help"));
}

TEST(Startup, ShippedFilesDoNotOverwriteTheUsersOwn)
{
    TestClient t;
    // The user's own vverinfo.ini is written before start-up. Seeding must leave the existing key
    // and its value as they are.
    QDir().mkpath(t.client.Context().Paths().programDir);
    WriteFile(t.client.Context().Paths().ProgramFile(QStringLiteral("vverinfo.ini")),
        "[Server-VesperServ]\r\nchat.example=9000\r\n");
    FakeStartupView view;
    Startup::Run(t.client, view);
    EXPECT_EQ(ReadIniValue("Server-VesperServ", "chat.example", {},
                  t.client.Context().Paths().ProgramFile(QStringLiteral("vverinfo.ini"))),
        "9000");
}

TEST(Startup, SmileysFileBecomesAFolderThatReceivesThePictures)
{
    QTemporaryDir dir;
    // A plain file named Smileys sits where the folder belongs. PrepareSmileysFolder replaces it
    // with a folder, moves the .bmp files into it and leaves other files where they are.
    WriteFile(dir.filePath(QStringLiteral("Smileys")), "not a folder");
    WriteFile(dir.filePath(QStringLiteral("a.bmp")), "BMa");
    WriteFile(dir.filePath(QStringLiteral("b.bmp")), "BMb");
    WriteFile(dir.filePath(QStringLiteral("keep.txt")), "text");

    Startup::PrepareSmileysFolder(dir.path());

    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Smileys"))).isDir());
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("Smileys/a.bmp"))), "BMa");
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("Smileys/b.bmp"))), "BMb");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a.bmp"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("keep.txt"))));
}

TEST(Startup, UnreadableFilesAreKeptAsideAndReportedOnce)
{
    TestClient t;
    QDir().mkpath(t.client.Context().Paths().configDir);
    QDir().mkpath(t.client.Context().Paths().programDir);
    // Eight bytes including a NUL, so the length is passed explicitly. The constructor without it
    // would stop at the first zero byte.
    const QByteArray junk("\x00\x01\x02junk\xff", 8);
    WriteFile(t.client.Context().Paths().ConfigFile(QStringLiteral("vchat.ini")), junk);
    WriteFile(t.client.Context().Paths().ProgramFile(QStringLiteral("favrooms.dat")), junk);
    FakeStartupView view;
    Startup::Run(t.client, view);

    EXPECT_EQ(ReadFile(t.client.Context().Paths().ConfigFile(QStringLiteral("vchat.ini.unreadable"))), junk);
    EXPECT_EQ(ReadFile(t.client.Context().Paths().ProgramFile(QStringLiteral("favrooms.dat.unreadable"))), junk);
    // Both unreadable files are moved aside with an .unreadable suffix and named together in a
    // single box, not in one box per file.
    ASSERT_EQ(t.prompter.boxes.size(), 1);
    EXPECT_TRUE(t.prompter.boxes.front().text.contains(QStringLiteral("vchat.ini.unreadable")));
    EXPECT_TRUE(t.prompter.boxes.front().text.contains(QStringLiteral("favrooms.dat.unreadable")));
    // Saving anew writes a fresh file and never touches the junk.
    EXPECT_TRUE(t.client.Context().Settings().UpdateFile());
    EXPECT_EQ(ReadFile(t.client.Context().Paths().ConfigFile(QStringLiteral("vchat.ini.unreadable"))), junk);
}

// Saves killed half-way left temporary copies in both folders; start-up clears them and only them.
TEST(Startup, StaleTemporaryCopiesOfSavesAreCleared)
{
    TestClient t;
    const ProfilePaths& paths = t.client.Context().Paths();
    QDir().mkpath(paths.configDir);
    QDir().mkpath(paths.programDir);
    // The stale names are save targets with a random-looking suffix. The kept ones are a .backup
    // file and the same kind of suffix on smileys.txt, so clearing must match the file name and
    // not only the suffix shape.
    const QStringList stale = {paths.ConfigFile(QStringLiteral("vchat.ini.hGtRwQ")),
        paths.ConfigFile(QStringLiteral("VesperVovu.conf.pLmNkB")),
        paths.ProgramFile(QStringLiteral("yaliases.dat.ZxCvBn"))};
    const QStringList kept = {
        paths.ConfigFile(QStringLiteral("vchat.ini.backup")), paths.ProgramFile(QStringLiteral("smileys.txt.hGtRwQ"))};
    for (const QString& path : stale + kept) {
        WriteFile(path, "half");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Backdating every file by 600 seconds makes stale and kept files equally old, so the test
        // shows that the name, not the age, decides what is cleared.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime);
    }
    FakeStartupView view;
    Startup::Run(t.client, view);
    for (const QString& path : stale)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_EQ(ReadFile(path), "half") << path.toStdString();
}

TEST(PendingUpdate, AppliedOnlyForAProgramRunFromItsProgramFolder)
{
    QTemporaryDir dir;
    // ApplyPendingUpdate takes the folder, the path of the running program and the update's file
    // name. The update replaces the program only when that path is the program inside this folder,
    // not one elsewhere such as /usr/bin.
    const QString program = dir.filePath(QStringLiteral("vchat"));
    WriteFile(program, "old");
    WriteFile(dir.filePath(QStringLiteral("vchat.exe.new")), "new");

    // Installed elsewhere: the files stay as they are.
    EXPECT_FALSE(
        Startup::ApplyPendingUpdate(dir.path(), QStringLiteral("/usr/bin/vchat"), QStringLiteral("vchat.exe.new")));
    EXPECT_EQ(ReadFile(program), "old");

    EXPECT_TRUE(Startup::ApplyPendingUpdate(dir.path(), program, QStringLiteral("vchat.exe.new")));
    EXPECT_EQ(ReadFile(program), "new");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("vchat.exe.new"))));
}

TEST(PendingUpdate, NotAppliedWhileAnotherProcessRunsTheProgram)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("vchat"));
    // A copy of /bin/sleep under the program's name runs for 30 seconds in another process, so the
    // program is in use while the update is tried.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    WriteFile(dir.filePath(QStringLiteral("vchat.exe.new")), "new");
    QProcess other;
    other.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());

    EXPECT_FALSE(Startup::ApplyPendingUpdate(dir.path(), program, QStringLiteral("vchat.exe.new")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("vchat.exe.new"))));
    other.kill();
    other.waitForFinished();
}

} // namespace
