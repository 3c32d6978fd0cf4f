// Whole-file writes through a temporary file, owner-only files, keeping unreadable files aside,
// and clearing the temporary copies that killed saves left.

#include "storage/SafeFile.h"
#include "StorageTestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <chrono>

namespace {

using Safe = StorageTest;

TEST_F(Safe, WriteReplacesWholeAndLeavesNoTemporaryFiles)
{
    const QString f = Path(QStringLiteral("x.dat"));
    ASSERT_TRUE(SafeFile::Write(f, "first version, longer"));
    ASSERT_TRUE(SafeFile::Write(f, "second"));
    EXPECT_EQ(Get(f), "second");
    EXPECT_EQ(Files(), QStringList({QStringLiteral("x.dat")}));
}

TEST_F(Safe, OwnerOnlyAccess)
{
    const QString f = Path(QStringLiteral("secret.dat"));
    ASSERT_TRUE(SafeFile::Write(f, "s", SafeFile::Access::OwnerOnly));
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(f) & others, QFileDevice::Permissions{});
}

TEST_F(Safe, ReadTellsMissingFromUnreadable)
{
    bool missing = false;
    EXPECT_EQ(SafeFile::Read(Path(QStringLiteral("none")), &missing), std::nullopt);
    EXPECT_TRUE(missing);
    const QString f = Path(QStringLiteral("there"));
    Put(f, "abc");
    EXPECT_EQ(SafeFile::Read(f, &missing), QByteArray("abc"));
    EXPECT_FALSE(missing);
    EXPECT_EQ(SafeFile::Read(dir_.path(), &missing), std::nullopt); // a folder cannot be read as a file
    EXPECT_FALSE(missing);
}

TEST_F(Safe, KeepAsideNumbersTakenNames)
{
    const QString f = Path(QStringLiteral("v.ini"));
    Put(f, "one");
    EXPECT_EQ(SafeFile::KeepAside(f), f + QStringLiteral(".unreadable"));
    Put(f, "two");
    EXPECT_EQ(SafeFile::KeepAside(f), f + QStringLiteral(".unreadable2"));
    EXPECT_EQ(Get(f + QStringLiteral(".unreadable")), "one");
    EXPECT_EQ(Get(f + QStringLiteral(".unreadable2")), "two");
    EXPECT_FALSE(QFile::exists(f));
    EXPECT_TRUE(SafeFile::KeepAside(f).isEmpty()); // nothing there to move
}

TEST_F(Safe, WriteIntoMissingFolderFails)
{
    const QString f = Path(QStringLiteral("sub/none/x.dat")); // the folder does not exist
    EXPECT_FALSE(SafeFile::Write(f, "x"));
}

} // namespace

// What a save killed half-way leaves: the saved file's name, a dot and six random letters.
TEST_F(Safe, StaleTemporariesOfOurSavesAreRemovedAndNothingElse)
{
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const auto make = [&](const QString& name, bool stale) {
        const QString path = Path(name);
        Put(path, "x");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stale ? old : QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
    };
    const struct {
        const char* name;
        bool stale;
        bool removed;
    } cases[] = {
        {"vchat.ini.qKzTbA", true, true},
        {"VesperVovu.conf.AbCdEf", true, true},
        {"favrooms.dat.zzzzzQ", true, true},
        {"blend.ini.xYzAbC", false, false}, // a save going on right now
        {"vchat.ini.backup", true, false},  // names a person gives
        {"vchat.ini.BACKUP", true, false},
        {"vchat.ini.Backup", true, false},
        {"notes.txt.qKzTbA", true, false}, // not a kind of file we save here
        {"vchat.ini.qKzTb1", true, false},
        {"vchat.ini.qKzTbAx", true, false},
        {"vchat.ini", true, false},
    };
    for (const auto& c : cases)
        make(QString::fromLatin1(c.name), c.stale);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
    make(QStringLiteral("sub/vchat.ini.qKzTbA"), true); // subfolders are not ours to clean

    const QStringList removed = SafeFile::RemoveStaleTemporaries(dir_.path(),
        {QStringLiteral("*.ini"), QStringLiteral("*.conf"), QStringLiteral("*.dat")}, std::chrono::seconds(10));
    for (const auto& c : cases) {
        EXPECT_EQ(removed.contains(QString::fromLatin1(c.name)), c.removed) << c.name;
        EXPECT_EQ(QFile::exists(Path(QString::fromLatin1(c.name))), !c.removed) << c.name;
    }
    EXPECT_EQ(removed.size(), 3);
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("sub/vchat.ini.qKzTbA"))));
}

// The shape above is the one Qt gives the temporary file of a save of "vchat.ini".
TEST_F(Safe, QtNamesTemporaryCopiesAsExpected)
{
    QTemporaryFile f(Path(QStringLiteral("vchat.ini")));
    ASSERT_TRUE(f.open());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/vchat\\.ini\\.[A-Za-z]{6}$")).match(f.fileName()).hasMatch())
        << f.fileName().toStdString();
}
