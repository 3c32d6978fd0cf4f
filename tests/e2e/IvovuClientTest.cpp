// End to end: a vesperserv with its iVovu door, an iVovu vchat and a VCHT vchat in one room on
// loopback. Each logs the other's line; a private message to the iVovu user reaches its log as
// a tell.

#include "storage/IniFile.h"
#include "support/FakeServers.h"
#include "support/VchtTestClient.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef VOVU_NO_PROGRAMS

using namespace Qt::StringLiterals;

namespace {

// Upper bound for each wait on a program, the server log or the watcher.
constexpr int kTimeoutMs = 60000;

// Runs one child program and gathers everything it prints into output.
struct Program {
    QProcess process;
    QByteArray output;

    explicit Program(const QString& path, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the GUI program run without a display.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(env);
        // Merging stderr into stdout puts log messages in output as well.
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
        process.start(path, arguments);
    }
    // A child still running is killed and waited for up to 5 s; locals are destroyed in reverse
    // order, so clients stop before the server declared ahead of them.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// Writes config/vchat.ini turning chat logging on and RunOnceMessage off, and returns the folder
// to pass as --profile.
QString MakeProfile(const QTemporaryDir& dir)
{
    const QString ini = dir.filePath(u"config"_s) + u"/vchat.ini"_s;
    QDir().mkpath(dir.filePath(u"config"_s));
    EXPECT_TRUE(WriteIniValue("VVovu", "LogChats", "1", ini));
    EXPECT_TRUE(WriteIniValue("VVovu", "RunOnceMessage", "False", ini));
    return dir.path();
}

// Everything the profile's logs hold for one server type and target.
QByteArray Log(const QString& profile, const QString& kind, const QString& target)
{
    QByteArray all;
    // Every *.log under logs/<kind>/<target> is joined; a folder that does not exist yields an
    // empty result.
    QDirIterator it(profile + u"/logs/"_s + kind + u'/' + target, {u"*.log"_s}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// Polls the server's output until the pattern matches and returns capture 1 as the port; 0 means
// no match before the timeout.
quint16 LoggedPort(const Program& server, const QString& pattern)
{
    quint16 port = 0;
    const QRegularExpression re(pattern);
    fake::WaitUntil(
        [&] {
            const auto m = re.match(QString::fromLatin1(server.output));
            port = m.hasMatch() ? static_cast<quint16>(m.captured(1).toUInt()) : 0;
            return port != 0;
        },
        kTimeoutMs);
    return port;
}

TEST(EndToEnd, IvovuAndVchtClientsShareARoom)
{
    QTemporaryDir data;
    // Port 0 makes the server pick free ports, which are then read from its output; the other
    // doors are off.
    Program server(QStringLiteral(VESPERSERV_PROGRAM),
        {u"--port"_s, u"0"_s, u"--ivovu-port"_s, u"0"_s, u"--ycht-port"_s, u"off"_s, u"--messenger-port"_s, u"off"_s,
            u"--web-port"_s, u"off"_s, u"--data-dir"_s, data.path()});
    const quint16 port = LoggedPort(server, u"listening on 127\\.0\\.0\\.1:(\\d+)"_s);
    const quint16 ivovuPort = LoggedPort(server, u"iVovu door on 127\\.0\\.0\\.1:(\\d+)"_s);
    // Both ports must have been found before any client can connect.
    ASSERT_TRUE(port && ivovuPort) << server.output.toStdString();

    VchtTestClient watcher;
    ASSERT_TRUE(watcher.Connect(port));
    ASSERT_TRUE(watcher.LogOn("Watcher"));
    ASSERT_TRUE(watcher.Join("Lobby:1").has_value());
    // Waits for a 0x11 packet whose fifth field is the given name.
    const auto arrived = [&](const char* name) {
        return watcher
            .WaitFor(
                0x11, [name](const Fields& f) { return f[4] == name; }, kTimeoutMs)
            .has_value();
    };
    // Waits for a 0x41 packet from the given name whose third field contains the line.
    const auto said = [&](const char* name, const QByteArray& line) {
        return watcher
            .WaitFor(
                0x41, [&](const Fields& f) { return f[1] == name && f[2].contains(line); }, kTimeoutMs)
            .has_value();
    };

    QTemporaryDir dirV, dirI, dirC;
    const QString profileV = MakeProfile(dirV), profileI = MakeProfile(dirI), profileC = MakeProfile(dirC);
    const QString room = u"Lobby:1"_s;
    // %1 is filled with each user's name by arg.
    const QString vcht = u"vcht://%1@127.0.0.1:"_s + QString::number(port) + u'/' + room;

    // The VCHT user is there first and logs the iVovu user's line.
    Program v(QStringLiteral(VCHAT_PROGRAM), {u"--profile"_s, profileV, vcht.arg(u"Vic"_s)});
    ASSERT_TRUE(arrived("Vic")) << v.output.toStdString();
    const QByteArray fromI = "hello from iVovu, 7";
    Program i(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileI, u"--say"_s, QString::fromLatin1(fromI),
            u"ivovu://Ivy@127.0.0.1:"_s + QString::number(ivovuPort) + u'/' + room});
    ASSERT_TRUE(arrived("Ivy")) << i.output.toStdString() << server.output.toStdString();
    EXPECT_TRUE(said("Ivy", fromI)) << i.output.toStdString();
    EXPECT_TRUE(
        fake::WaitUntil([&] { return Log(profileV, u"VCHT"_s, room).contains("] Ivy says, " + fromI); }, kTimeoutMs))
        << "Vic's log: " << Log(profileV, u"VCHT"_s, room).toStdString();

    // A VCHT user who speaks as it enters: the iVovu user logs that line.
    const QByteArray fromC = "hello from VCHT, 9";
    // Cam says its line as it enters, so the watcher sees it under Cam.
    Program c(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileC, u"--say"_s, QString::fromLatin1(fromC), vcht.arg(u"Cam"_s)});
    ASSERT_TRUE(said("Cam", fromC)) << c.output.toStdString();
    EXPECT_TRUE(fake::WaitUntil([&] { return Log(profileI, u"iVovu"_s, room).contains(fromC); }, kTimeoutMs))
        << "Ivy's log: " << Log(profileI, u"iVovu"_s, room).toStdString() << "\nIvy: " << i.output.toStdString();

    // A private message to the iVovu user arrives as a tell and is logged under its sender.
    watcher.SendFields(0x45, {"Watcher\x01Ivy\x01psst, Ivy"});
    // The tell is logged under its sender's name, not under the room.
    EXPECT_TRUE(
        fake::WaitUntil([&] { return Log(profileI, u"iVovu"_s, u"Watcher"_s).contains("psst, Ivy"); }, kTimeoutMs))
        << "Ivy's logs: " << Log(profileI, u"iVovu"_s, u"Watcher"_s).toStdString();

    // An iVovu user's tell reaches the VCHT user as a private message, logged under its sender.
    QTemporaryDir dirT;
    const QString profileT = MakeProfile(dirT);
    // Tia only sends a tell to Vic, which must land in Vic's log under Tia.
    Program t(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileT, u"--say"_s, u"/tell Vic psst, Vic"_s,
            u"ivovu://Tia@127.0.0.1:"_s + QString::number(ivovuPort) + u'/' + room});
    EXPECT_TRUE(fake::WaitUntil([&] { return Log(profileV, u"VCHT"_s, u"Tia"_s).contains("psst, Vic"); }, kTimeoutMs))
        << "Vic's logs: " << Log(profileV, u"VCHT"_s, u"Tia"_s).toStdString() << "\nTia: " << t.output.toStdString();

    // Neither program may have exited during the exchanges.
    EXPECT_EQ(i.process.state(), QProcess::Running);
    EXPECT_EQ(v.process.state(), QProcess::Running);
}

} // namespace

#endif
