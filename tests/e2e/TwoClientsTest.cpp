// End to end: a vesperserv and two real vchat programs on loopback. A says a line as it enters the
// room; B shows it, and with "LogChats" set its chat log holds it under A's name.

#include "Programs.h"
#include "support/VchtTestClient.h"

#include <gtest/gtest.h>

#ifndef VOVU_NO_PROGRAMS

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

QByteArray RoomLog(const QString& profile, const QString& room)
{
    return ChatLogOf(profile, u"VCHT"_s, room);
}

TEST(EndToEnd, TwoClientsTalkThroughVesperServ)
{
    Server server(false);
    ASSERT_TRUE(server.Started(false)) << server.program.output.toStdString();
    const quint16 port = server.vcht;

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
        return watcher
            .WaitFor(
                0x11, [name](const Fields& f) { return f[4] == name; }, kTimeoutMs)
            .has_value();
    };
    ASSERT_TRUE(arrived("B")) << b.output.toStdString();

    const QByteArray line = "hello from A, 42";
    Program a(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileA, u"--say"_s, QString::fromLatin1(line), address.arg(u"A"_s)});
    ASSERT_TRUE(arrived("A")) << a.output.toStdString();
    EXPECT_TRUE(watcher.WaitFor(
        0x41, [&](const Fields& f) { return f[1] == "A" && f[2].contains(line); }, kTimeoutMs))
        << a.output.toStdString();

    EXPECT_TRUE(
        fake::WaitUntil([&] { return RoomLog(profileB, room).contains("] A says, " + line + "\r\n"); }, kTimeoutMs))
        << "B's log: " << RoomLog(profileB, room).toStdString() << "\nB: " << b.output.toStdString();
    // A sees its own line come back from the server and logs it too.
    EXPECT_TRUE(
        fake::WaitUntil([&] { return RoomLog(profileA, room).contains("] A says, " + line + "\r\n"); }, kTimeoutMs))
        << "A's log: " << RoomLog(profileA, room).toStdString();
    // Both programs are still running: nothing on the way made them end.
    EXPECT_EQ(a.process.state(), QProcess::Running);
    EXPECT_EQ(b.process.state(), QProcess::Running);
}

} // namespace

#endif
