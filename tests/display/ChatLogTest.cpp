// Chat logs: where lines go, what a line looks like, and that names from the network stay inside
// the logs folder.

#include "DisplayTestKit.h"
#include "support/FakeServers.h"

#include "display/ChatLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under dir, relative to it, sorted.
QStringList FilesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    files.sort();
    return files;
}

TEST(ChatLog, SafeComponentKeepsNamesInsideTheFolder)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"Lobby:1", u"Lobby:1"_s},
        {"..", u"_"_s},
        {".", u"_"_s},
        {"", u"_"_s},
        {"../../etc", u"_.._etc"_s},
        {"..\\..\\x", u"_.._x"_s},
        {".hidden", u"hidden"_s},
        {"a/b", u"a_b"_s},
        {"a..b", u"a..b"_s},
        {QByteArray("t\x01\x1f\x7fz\n", 6), u"t___z_"_s},
        {QByteArray("nul\0x", 5), u"nul_x"_s},
        {"Caf\xE9", u"Caf\u00e9"_s},
        {QByteArray(100, 'x'), QString(64, u'x')},
        {"..." + QByteArray(100, 'y'), QString(64, u'y')},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ChatLog::SafeComponent(name), expected) << name.toStdString();
}

TEST(ChatLog, AppendsStampedLinesPerTargetAndDay)
{
    QTemporaryDir dir;
    QDateTime now(QDate(2026, 3, 4), QTime(23, 59, 58));
    ChatLog log(dir.path(), [&] { return now; });

    EXPECT_TRUE(log.Append("VCHT", "Lobby:1", "A says, hello"));
    now = now.addSecs(1);
    EXPECT_TRUE(log.Append("VCHT", "Lobby:1", "B says, two\r\nlines"));
    EXPECT_TRUE(log.Append("VCHT", "bob", "bob tells you, hi"));
    now = now.addSecs(2); // past midnight: a new file
    EXPECT_TRUE(log.Append("VCHT", "Lobby:1", "A says, next day"));
    EXPECT_TRUE(log.Append("VCHT", "../../../escape", "x"));
    log.Flush();

    EXPECT_EQ(FilesUnder(dir.path()),
        (QStringList{u"VCHT/Lobby:1/2026-03-04.log"_s, u"VCHT/Lobby:1/2026-03-05.log"_s,
            u"VCHT/_.._.._escape/2026-03-05.log"_s, u"VCHT/bob/2026-03-04.log"_s}));
    EXPECT_EQ(ReadAll(dir.filePath(u"VCHT/Lobby:1/2026-03-04.log"_s)),
        "[23:59:58] A says, hello\r\n[23:59:59] B says, two  lines\r\n");
    EXPECT_EQ(ReadAll(dir.filePath(u"VCHT/Lobby:1/2026-03-05.log"_s)), "[00:00:01] A says, next day\r\n");
    EXPECT_EQ(ReadAll(dir.filePath(u"VCHT/bob/2026-03-04.log"_s)), "[23:59:59] bob tells you, hi\r\n");
}

TEST(ChatLog, KeepsAppendingToAnExistingLogAndAcrossManyTargets)
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2026, 1, 2), QTime(10, 0, 0));
    {
        ChatLog first(dir.path(), [&] { return now; });
        EXPECT_TRUE(first.Append("YCHT", "Room:1", "one"));
    }
    ChatLog log(dir.path(), [&] { return now; });
    // More targets than files kept open: the oldest are closed and opened again as needed.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(log.Append("YCHT", "user" + QByteArray::number(i), "line"));
    }
    EXPECT_TRUE(log.Append("YCHT", "Room:1", "two"));
    log.Flush();
    EXPECT_EQ(ReadAll(dir.filePath(u"YCHT/Room:1/2026-01-02.log"_s)), "[10:00:00] one\r\n[10:00:00] two\r\n");
    EXPECT_EQ(ReadAll(dir.filePath(u"YCHT/user7/2026-01-02.log"_s)), "[10:00:00] line\r\n[10:00:00] line\r\n");
    // A folder removed while its log was closed is made again when the log opens again.
    ASSERT_TRUE(QDir(dir.filePath(u"YCHT/user3"_s)).removeRecursively());
    EXPECT_TRUE(log.Append("YCHT", "user3", "again"));
    log.Flush();
    EXPECT_EQ(ReadAll(dir.filePath(u"YCHT/user3/2026-01-02.log"_s)), "[10:00:00] again\r\n");
}

TEST(ChatLog, FailsCleanlyWhenTheFolderCannotBeMade)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(u"logs"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    ChatLog log(dir.filePath(u"logs"_s));
    EXPECT_FALSE(log.Append("VCHT", "Lobby:1", "x"));
}

// The permission bits of a path ("0600"), or "missing".
std::string Mode(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

// Logs hold private messages: whoever else shares the machine reads none of them, whether the log
// is new, or was left open to all by an earlier version and is tightened at start-up.
TEST(ChatLog, LogsAreTheOwnersAloneNewOrFromBefore)
{
    const auto earlierVersion = [](const QString& logs) {
        // What a plain mkpath and open left under the usual umask: 0755 folders, 0644 files.
        QDir().mkpath(logs + u"/YCHT/Room:1"_s);
        QFile old(logs + u"/YCHT/Room:1/2026-01-01.log"_s);
        old.open(QIODevice::WriteOnly);
        old.write("[09:00:00] secret\r\n");
        old.close();
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        old.setPermissions(open);
        for (const QString& folder : {logs, logs + u"/YCHT"_s, logs + u"/YCHT/Room:1"_s})
            QFile::setPermissions(folder, open | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    };
    const struct {
        const char* name;
        bool before; // logs of an earlier version are there
        bool append; // a line is logged after start-up
    } cases[] = {
        {"a new log", false, true},
        {"old logs, tightened at start-up", true, false},
        {"old logs appended to", true, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString logs = dir.filePath(u"logs"_s);
        if (c.before)
            earlierVersion(logs);
        const QDateTime now(QDate(2026, 1, 1), QTime(10, 0, 0));
        ChatLog log(logs, [&] { return now; });
        if (c.append) {
            EXPECT_TRUE(log.Append("YCHT", "Room:1", "hello")) << c.name;
            EXPECT_TRUE(log.Append("YMSG", "carol", "a private word")) << c.name;
            EXPECT_EQ(Mode(logs + u"/YMSG/carol/2026-01-01.log"_s), "0600") << c.name;
            EXPECT_EQ(Mode(logs + u"/YMSG/carol"_s), "0700") << c.name;
            EXPECT_EQ(Mode(logs + u"/YMSG"_s), "0700") << c.name;
        }
        EXPECT_EQ(Mode(logs + u"/YCHT/Room:1/2026-01-01.log"_s), "0600") << c.name;
        for (const QString& folder : {logs, logs + u"/YCHT"_s, logs + u"/YCHT/Room:1"_s})
            EXPECT_EQ(Mode(folder), "0700") << c.name << ' ' << folder.toStdString();
    }
}

// Writes wait in a buffer: they reach the file once the event loop is free again, and whatever
// still waits when the log ends, so no line is lost.
TEST(ChatLog, BufferedLinesReachTheFileInOrderWhenTheLoopIsFreeAndWhenTheLogEnds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"VCHT/Lobby:1/2026-01-02.log"_s);
    const QDateTime now(QDate(2026, 1, 2), QTime(10, 0, 0));
    QByteArray expected;
    auto log = std::make_unique<ChatLog>(dir.path(), [&] { return now; });
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(log->Append("VCHT", "Lobby:1", "line " + QByteArray::number(i)));
        expected += "[10:00:00] line " + QByteArray::number(i) + "\r\n";
    }
    EXPECT_TRUE(fake::WaitUntil([&] { return ReadAll(file) == expected; }));
    for (int i = 3000; i < 3500; ++i) {
        ASSERT_TRUE(log->Append("VCHT", "Lobby:1", "line " + QByteArray::number(i)));
        expected += "[10:00:00] line " + QByteArray::number(i) + "\r\n";
    }
    log.reset(); // the client ends before the loop runs again
    EXPECT_EQ(ReadAll(file), expected);
}

// The road: lines shown by the pipeline reach the log of their room or correspondent.
class ChatLogRoad : public DisplayFixture {
protected:
    QString LogsDir() const { return client->Context().Paths().ProgramFile(u"logs"_s); }
    QString Today() const { return QDate::currentDate().toString(u"yyyy-MM-dd"_s); }
    // The lines of a log without their time stamps.
    QByteArrayList LinesOf(const QString& relative)
    {
        Pipeline().Logs().Flush();
        QByteArrayList lines;
        for (const QByteArray& l : ReadAll(LogsDir() + u'/' + relative).split('\n')) {
            if (!l.isEmpty())
                lines.append(l.mid(11).chopped(1)); // "[HH:mm:ss] " ... "\r"
        }
        return lines;
    }
};

TEST_F(ChatLogRoad, RoomLinesAndPrivateMessagesAreLoggedWhenSet)
{
    Set(Setting::LogChats, "1");
    Session().Kind = ProtocolKind::Vcht;
    Session().RoomName = "Lobby:1";
    Pipeline().DisplayText("A", "hello \x1b[1mthere", MsgKind::Talk);
    Pipeline().DisplayText("A", "waves", MsgKind::Emote);
    Pipeline().DisplayText("bob", "psst", MsgKind::PmInMainView);
    Pipeline().DisplayText("bob", "ok", MsgKind::OwnPmEcho);
    Pipeline().DisplayText("carol", "pm window", MsgKind::PrivateMessage);
    Pipeline().PrintText("Connecting...", 0); // system lines are not logged
    Pipeline().DisplayText("../x", "sneaky", MsgKind::PmInMainView);

    const QString day = Today();
    EXPECT_EQ(LinesOf(u"VCHT/Lobby:1/"_s + day + u".log"_s), (QByteArrayList{"A says, hello there", "A waves"}));
    EXPECT_EQ(LinesOf(u"VCHT/bob/"_s + day + u".log"_s), (QByteArrayList{"bob tells you, psst", "You tell bob ok"}));
    EXPECT_EQ(LinesOf(u"VCHT/carol/"_s + day + u".log"_s), (QByteArrayList{"carol: pm window"}));
    EXPECT_EQ(LinesOf(u"VCHT/_x/"_s + day + u".log"_s), (QByteArrayList{"../x tells you, sneaky"}));
    EXPECT_EQ(FilesUnder(LogsDir()).size(), 4);
}

TEST_F(ChatLogRoad, NothingIsLoggedByDefault)
{
    Session().RoomName = "Lobby:1";
    Pipeline().DisplayText("A", "hello", MsgKind::Talk);
    EXPECT_FALSE(QDir(LogsDir()).exists());
}

} // namespace
