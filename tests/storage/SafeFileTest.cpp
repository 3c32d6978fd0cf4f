// Whole-file writes through a temporary file, owner-only files, and keeping unreadable files aside.

#include "StorageTestFiles.h"
#include "storage/SafeFile.h"

#include <QFile>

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
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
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
    EXPECT_EQ(SafeFile::Read(dir_.path(), &missing), std::nullopt);  // a folder cannot be read as a file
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
    EXPECT_TRUE(SafeFile::KeepAside(f).isEmpty());  // nothing there to move
}

TEST_F(Safe, WriteIntoMissingFolderFails)
{
    const QString f = Path(QStringLiteral("sub/none/x.dat"));  // the folder does not exist
    EXPECT_FALSE(SafeFile::Write(f, "x"));
}

}  // namespace
