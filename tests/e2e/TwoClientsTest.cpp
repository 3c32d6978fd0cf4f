// End to end: a vesperserv and two real vchat programs on loopback. A says a line as it enters the
// room; B shows it, and with "LogChats" set its chat log holds it under A's name.

#include "storage/IniFile.h"
#include "support/VchtTestClient.h"
#include "support/FakeServers.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#ifndef VOVU_NO_PROGRAMS

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 60000;

// A program started by the test; killed when the test ends, however it ends.
struct Program {
    QProcess process;
    QByteArray output;  // standard output and error, as far as read

    explicit Program(const QString& path, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(path, arguments);
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// A profile with chat logs on, and the first-run notice already seen.
QString MakeProfile(const QTemporaryDir& dir)
{
    const QString config = dir.filePath(u"config"_s);
    QDir().mkpath(config);
    const QString ini = config + u"/vchat.ini"_s;
    EXPECT_TRUE(WriteIniValue("VVovu", "LogChats", "1", ini));
    EXPECT_TRUE(WriteIniValue("VVovu", "RunOnceMessage", "False", ini));
    return dir.path();
}

// Everything the profile's logs of the room hold.
QByteArray RoomLog(const QString& profile, const QString& room)
{
    QByteArray all;
    QDirIterator it(profile + u"/logs/VCHT/"_s + room, {u"*.log"_s}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

TEST(EndToEnd, TwoClientsTalkThroughVesperServ)
{
    Program server(QStringLiteral(VESPERSERV_PROGRAM), {u"--address"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s});
    quint16 port = 0;
    const QRegularExpression listening(u"listening on 127\\.0\\.0\\.1:(\\d+)"_s);
    ASSERT_TRUE(fake::WaitUntil(
        [&] {
            const auto m = listening.match(QString::fromLatin1(server.output));
            port = m.hasMatch() ? static_cast<quint16>(m.captured(1).toUInt()) : 0;
            return port != 0;
        },
        kTimeoutMs))
        << server.output.toStdString();

    // A raw watcher in the room tells the test when B has arrived, so that A speaks only then.
    VchtTestClient watcher;
    ASSERT_TRUE(watcher.Connect(port));
    ASSERT_TRUE(watcher.LogOn("Watcher"));
    ASSERT_TRUE(watcher.Join("Lobby:1").has_value());

    QTemporaryDir dirA, dirB;
    const QString profileA = MakeProfile(dirA), profileB = MakeProfile(dirB);
    const QString room = u"Lobby:1"_s;
    const QString address = u"vcht://%1@127.0.0.1:"_s + QString::number(port) + u'/' + room;

    Program b(QStringLiteral(VCHAT_PROGRAM), {u"--profile"_s, profileB, address.arg(u"B"_s)});
    const auto arrived = [&](const char* name) {
        return watcher.WaitFor(0x11, [name](const Fields& f) { return f[4] == name; }, kTimeoutMs).has_value();
    };
    ASSERT_TRUE(arrived("B")) << b.output.toStdString();

    const QByteArray line = "hello from A, 42";
    Program a(QStringLiteral(VCHAT_PROGRAM),
              {u"--profile"_s, profileA, u"--say"_s, QString::fromLatin1(line), address.arg(u"A"_s)});
    ASSERT_TRUE(arrived("A")) << a.output.toStdString();
    EXPECT_TRUE(watcher.WaitFor(0x41, [&](const Fields& f) { return f[1] == "A" && f[2].contains(line); }, kTimeoutMs))
        << a.output.toStdString();

    EXPECT_TRUE(fake::WaitUntil([&] { return RoomLog(profileB, room).contains("] A says, " + line + "\r\n"); }, kTimeoutMs))
        << "B's log: " << RoomLog(profileB, room).toStdString() << "\nB: " << b.output.toStdString();
    // A sees its own line come back from the server and logs it too.
    EXPECT_TRUE(fake::WaitUntil([&] { return RoomLog(profileA, room).contains("] A says, " + line + "\r\n"); }, kTimeoutMs))
        << "A's log: " << RoomLog(profileA, room).toStdString();
    // Both programs are still running: nothing on the way made them end.
    EXPECT_EQ(a.process.state(), QProcess::Running);
    EXPECT_EQ(b.process.state(), QProcess::Running);
}

}  // namespace

#endif
