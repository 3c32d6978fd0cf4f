// A received line never waits for the disk: what a busy room brings (web addresses, smileys,
// avatars, colours, emotes, people coming and going, away notices, private messages, buddy
// notices, the client's own room entry) changes lists and caches in memory, and their files are
// written behind, together, about a second later. The chat log buffers on its own and is left
// out of the comparison; its search index (outside the logs folder) is compared with the rest and
// takes the logged lines in memory, written a second later too.
#include "client/VovuClient.h"
#include "display/Avatars.h"
#include "display/Links.h"
#include "display/LogIndex.h"
#include "session/Prompter.h"
#include "session/Receive.h"
#include "session/SecretStore.h"
#include "storage/DatFile.h"
#include "storage/SafeFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every file of the profile but the chat logs: name -> size, time and a hash of the bytes.
QMap<QString, QByteArray> ProfileFiles(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        if (name.startsWith(QStringLiteral("logs/")))
            continue;
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        files.insert(name,
            QByteArray::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()) + ' ' +
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    }
    return files;
}

struct Received {
    const char* what;
    quint8 type;
    QList<QByteArray> fields;
};

// A client in "Lobby:3" of a VCHT server, with the shipped smileys and avatars in its profile and
// its own hand-offs (room history and all), as the program runs it.
struct RoadFixture {
    RoadFixture()
    {
        for (const QString& dir : {QStringLiteral("Smileys"), QStringLiteral("support")})
            QDir().mkpath(t.ProgramFile(dir));
        t.InstallDataFile(QStringLiteral("smileys.txt"));
        t.InstallDataFile(QStringLiteral("support/stdavs.dat"));
        for (const QString& name : QDir(QStringLiteral(VOVU_SOURCE_DATA_DIR "/Smileys")).entryList(QDir::Files))
            t.InstallDataFile(QStringLiteral("Smileys/") + name);
        t.client.Pictures().LoadSmileyTable();
        t.client.Context().Settings().Write(Setting::LogChats, "1");
        LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Lobby:3");
    }
    void Feed(const Received& r)
    {
        ReceiveVovuData(t.client.Context(), fake::VovuPacketBytes("VCHT", r.type, r.fields));
        // What the packet posted for later (a settings store's own save, say) runs too.
        QCoreApplication::processEvents();
    }
    TestClient t;
};

const QList<Received> kBusyRoom = {
    {"own room entry", 0x11, {"Lobby:3", "Welcome", "", "0", "me,ann,bob", "3"}},
    {"talk with web addresses", 0x41, {"Lobby:3", "ann", "see http://a.example/1 and https://b.example/2 now"}},
    {"another address", 0x41, {"Lobby:3", "bob", "and www.c.example/3 too"}},
    {"smileys", 0x41, {"Lobby:3", "ann", "ha :) :D ;)"}},
    {"avatar tag", 0x41, {"Lobby:3", "bob", "<font ext ^;1A>hello with my picture"}},
    {"colours and fades", 0x41, {"Lobby:3", "ann", "\x1b[31mred <fade #ff0000,#0000ff>fading</fade>"}},
    {"emote", 0x43, {"Lobby:3", "bob", "waves"}},
    {"somebody comes", 0x11, {"Lobby:3", "", "", "0", "carol"}},
    {"somebody goes", 0x12, {"Lobby:3", "carol"}},
    {"away notice", 0x21, {"ann", "Lobby:3", "10", "Out to lunch"}},
    {"private message", 0x45, {"dave", "dave", "psst http://d.example/4 :)"}},
    {"buddy comes online", 0x68, {"1", "erin", "1"}},
};

TEST(ReceivedLines, WriteNoFileAndTheirListsFollowBehind)
{
    RoadFixture f;
    LogIndex& index = f.t.client.LogSearch();
    for (const Received& r : kBusyRoom) {
        const qint64 writes = SafeFile::WriteCount();
        const qint64 indexWrites = index.Writes();
        const auto before = ProfileFiles(f.t.client.Context().Paths().programDir);
        f.Feed(r);
        EXPECT_EQ(SafeFile::WriteCount(), writes) << r.what;
        EXPECT_EQ(index.Writes(), indexWrites) << r.what;
        EXPECT_EQ(ProfileFiles(f.t.client.Context().Paths().programDir), before) << r.what;
    }
    EXPECT_GT(index.Waiting(), 0); // the logged lines, in memory

    // About a second later every list is on disk, each file written once for all its changes.
    const qint64 writes = SafeFile::WriteCount();
    const QString links = f.t.ProgramFile(QStringLiteral("vweblink.dat"));
    const QList<QByteArray>& held = f.t.client.Links().Links();
    EXPECT_TRUE(held.contains("http://a.example/1"));
    EXPECT_TRUE(fake::WaitUntil([&] { return DatFile::SimpleDATLoad(links) == held; }));
    EXPECT_TRUE(fake::WaitUntil([&] { return index.Waiting() == 0 && !index.Rebuilding(); }));
    LogIndex::Query query;
    query.text = QStringLiteral("psst");
    EXPECT_EQ(index.Search(query).hits.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(f.t.ProgramFile(QStringLiteral("Cache/smile.imd"))));
    QSettings store(f.t.ConfigFile(QStringLiteral("VesperVovu.conf")), QSettings::IniFormat);
    EXPECT_EQ(store.value(UserSetting::LastRoom.Path()).toString(), QStringLiteral("Lobby:3"));
    const QStringList cache = QDir(f.t.ProgramFile(QStringLiteral("Cache"))).entryList(QDir::Files);
    // The links, a cache file for each smiley shown, the settings store: nothing twice.
    EXPECT_LE(SafeFile::WriteCount() - writes, 1 + cache.size());
}

TEST(ReceivedLines, ListsChangedJustBeforeTheEndAreWrittenAtTheEnd)
{
    QTemporaryDir dir;
    const ProfilePaths paths = ProfilePaths::ForProfile(dir.path());
    QDir().mkpath(paths.configDir);
    const QString links = paths.ProgramFile(QStringLiteral("vweblink.dat"));
    {
        NullPrompter prompter;
        MemorySecretStore secrets;
        VovuClient client(paths, prompter, secrets);
        LogOnSession(client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Lobby:3");
        ReceiveVovuData(client.Context(),
            fake::VovuPacketBytes("VCHT", 0x41, {"Lobby:3", "ann", "the last one http://z.example/9"}));
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFileInfo::exists(links));
    }
    // The client has gone as at a normal exit: what it held was written on the way out.
    EXPECT_EQ(DatFile::SimpleDATLoad(links), QList<QByteArray>{"http://z.example/9"});
}

} // namespace
