// Files written behind their changes: many changes make one write of the newest contents, a
// little later; what is pending is written when the owner goes; every write is reported, a failed
// one too; an adopted settings store waits for the round too.
#include "storage/WriteBehind.h"
#include "storage/SafeFile.h"
#include "support/FakeServers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

TEST(WriteBehind, ManyChangesMakeOneWriteOfTheNewestContentsARoundLater)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.dat"));
    WriteBehind files(50ms);
    QByteArray list;
    const qint64 writes = SafeFile::WriteCount();
    for (int i = 0; i < 1000; ++i) {
        list += QByteArray::number(i) + ',';
        files.Mark(path, [&list] { return list; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(SafeFile::WriteCount(), writes);

    ASSERT_TRUE(fake::WaitUntil([&] { return QFileInfo::exists(path); }));
    EXPECT_EQ(ReadAll(path), list);
    EXPECT_EQ(SafeFile::WriteCount(), writes + 1);
    EXPECT_TRUE(files.PendingPaths().isEmpty());
}

TEST(WriteBehind, WhatIsPendingIsWrittenWhenTheOwnerGoesOrAsksForIt)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.dat"));
    const QString b = dir.filePath(QStringLiteral("b.imd"));
    const QString c = dir.filePath(QStringLiteral("c.imd"));
    {
        WriteBehind files(1h); // no round comes in this test
        files.Mark(a, [] { return QByteArray("list"); });
        files.Put(b, "picture");
        files.Put(c, "dropped");
        EXPECT_EQ(files.PendingBytes(b), QByteArray("picture")); // readers see it before the disk does
        files.Forget(c);
        EXPECT_EQ(files.PendingBytes(c), std::nullopt);

        EXPECT_TRUE(files.Flush(b));
        EXPECT_EQ(ReadAll(b), "picture");
        EXPECT_FALSE(QFileInfo::exists(a));
    }
    EXPECT_EQ(ReadAll(a), "list");
    EXPECT_FALSE(QFileInfo::exists(c));
}

TEST(WriteBehind, EachWriteIsReportedAndAFailureDoesNotStopTheOthers)
{
    QTemporaryDir dir;
    const QString lost = dir.filePath(QStringLiteral("gone/links.dat")); // its folder is missing
    const QString kept = dir.filePath(QStringLiteral("pictures.imd"));
    WriteBehind files(1h);
    QStringList told;
    files.SetOutcome(
        [&](const QString& p, bool ok) { told.append(p + (ok ? QStringLiteral(" ok") : QStringLiteral(" failed"))); });
    files.Mark(lost, [] { return QByteArray("new"); });
    files.Put(kept, "picture");
    EXPECT_FALSE(files.Flush());
    told.sort();
    EXPECT_EQ(told, (QStringList{lost + QStringLiteral(" failed"), kept + QStringLiteral(" ok")}));
    EXPECT_EQ(ReadAll(kept), "picture");
}

TEST(WriteBehind, AnAdoptedSettingsStoreWaitsForTheRound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.conf"));
    WriteBehind files(50ms);
    QSettings store(path, QSettings::IniFormat);
    files.Adopt(store);
    store.setValue(QStringLiteral("History/0"), QStringLiteral("Lobby:3"));
    QCoreApplication::processEvents(); // QSettings would write here on its own
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(fake::WaitUntil([&] { return QFileInfo::exists(path); }));
    EXPECT_TRUE(ReadAll(path).contains("0=Lobby:3"));
}

} // namespace
