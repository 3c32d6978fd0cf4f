// End to end across the server's doors: real vchat programs on the messenger door and the VCHT
// door of one vesperserv, in one room, with private messages kept for a user who is offline and
// buddies whose presence reaches the user who added them.

#include "Programs.h"
#include "support/VchtTestClient.h"

#include <gtest/gtest.h>
#include <memory>

#ifndef VOVU_NO_PROGRAMS

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

const QString kRoom = u"Lobby:1"_s;

// A logon address for a door of the server.
QString Address(const Server& server, bool messenger, const char* name)
{
    return (messenger ? u"ymsg://%1:pw@127.0.0.1:%2/"_s : u"vcht://%1@127.0.0.1:%2/"_s)
               .arg(QLatin1StringView(name))
               .arg(messenger ? server.messenger : server.vcht) +
        kRoom;
}

// A raw VCHT user in the room tells the test who has arrived or left.
struct Watcher {
    VchtTestClient client;
    bool Enter(quint16 port)
    {
        return client.Connect(port) && client.LogOn("Watcher") && client.Join(kRoom.toLatin1()).has_value();
    }
    bool Arrived(QByteArrayView name)
    {
        return client
            .WaitFor(
                0x11, [&](const Fields& f) { return f[4] == name; }, kTimeoutMs)
            .has_value();
    }
    bool Left(QByteArrayView name)
    {
        return client
            .WaitFor(
                0x12, [&](const Fields& f) { return f[1] == name; }, kTimeoutMs)
            .has_value();
    }
};

struct Pairing {
    const char* what;
    bool aMessenger;
    bool bMessenger;
};

class RoomAcrossDoors : public testing::TestWithParam<Pairing> { };

// Messenger ids are lower case, so every user here has a lower-case name.
// A enters while B is in the room and says its line; B goes and comes back saying its own while
// A is there. Each program's chat log holds the other's line under the other's name.
TEST_P(RoomAcrossDoors, EachLogsTheOthersLine)
{
    const Pairing p = GetParam();
    Server server;
    ASSERT_TRUE(server.Started()) << server.program.output.toStdString();
    Watcher watcher;
    ASSERT_TRUE(watcher.Enter(server.vcht));

    QTemporaryDir dirA, dirB;
    const QString profileA = MakeProfile(dirA), profileB = MakeProfile(dirB);
    const QString typeA = p.aMessenger ? u"YMSG"_s : u"VCHT"_s, typeB = p.bMessenger ? u"YMSG"_s : u"VCHT"_s;
    const QByteArray lineA = "first from A, 17", lineB = "and B answers, 23";

    auto b = std::make_unique<Program>(
        QStringLiteral(VCHAT_PROGRAM), QStringList{u"--profile"_s, profileB, Address(server, p.bMessenger, "bert")});
    ASSERT_TRUE(watcher.Arrived("bert")) << b->output.toStdString() << server.program.output.toStdString();

    Program a(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileA, u"--say"_s, QString::fromLatin1(lineA), Address(server, p.aMessenger, "anna")});
    ASSERT_TRUE(watcher.Arrived("anna")) << a.output.toStdString();
    EXPECT_TRUE(fake::WaitUntil(
        [&] { return ChatLogOf(profileB, typeB, kRoom).contains("] anna says, " + lineA + "\r\n"); }, kTimeoutMs))
        << "B's log: " << ChatLogOf(profileB, typeB, kRoom).toStdString() << "\nB: " << b->output.toStdString();

    b.reset();
    ASSERT_TRUE(watcher.Left("bert"));
    b = std::make_unique<Program>(QStringLiteral(VCHAT_PROGRAM),
        QStringList{
            u"--profile"_s, profileB, u"--say"_s, QString::fromLatin1(lineB), Address(server, p.bMessenger, "bert")});
    EXPECT_TRUE(fake::WaitUntil(
        [&] { return ChatLogOf(profileA, typeA, kRoom).contains("] bert says, " + lineB + "\r\n"); }, kTimeoutMs))
        << "A's log: " << ChatLogOf(profileA, typeA, kRoom).toStdString() << "\nA: " << a.output.toStdString()
        << "\nB: " << b->output.toStdString();
    EXPECT_EQ(a.process.state(), QProcess::Running);
    EXPECT_EQ(b->process.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, RoomAcrossDoors,
    testing::Values(Pairing{"BothOnMessenger", true, true}, Pairing{"VchtAndMessenger", false, true},
        Pairing{"MessengerAndVcht", true, false}),
    [](const testing::TestParamInfo<Pairing>& info) { return std::string(info.param.what); });

// A tells B while B is offline; the server keeps the message and B, logging on later, shows it
// in its PM window (and logs it under A's name).
TEST(EndToEnd, PrivateMessageWaitsForTheNextLogon)
{
    Server server;
    ASSERT_TRUE(server.Started()) << server.program.output.toStdString();
    Watcher watcher;
    ASSERT_TRUE(watcher.Enter(server.vcht));
    QTemporaryDir dirA, dirB;
    const QString profileA = MakeProfile(dirA), profileB = MakeProfile(dirB);
    const QByteArray text = "kept for you, 31";

    Program a(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileA, u"--say"_s, u"/tell bert "_s + QString::fromLatin1(text),
            Address(server, true, "anna")});
    ASSERT_TRUE(watcher.Arrived("anna")) << a.output.toStdString();
    ASSERT_TRUE(fake::WaitUntil([&] { return server.KeptMessages().contains(text); }, kTimeoutMs))
        << a.output.toStdString() << server.program.output.toStdString();

    Program b(QStringLiteral(VCHAT_PROGRAM), {u"--profile"_s, profileB, Address(server, true, "bert")});
    EXPECT_TRUE(fake::WaitUntil(
        [&] { return ChatLogOf(profileB, u"YMSG"_s, u"anna"_s).contains("] anna: " + text); }, kTimeoutMs))
        << "B's log: " << ChatLogOf(profileB, u"YMSG"_s, u"anna"_s).toStdString() << "\nB: " << b.output.toStdString();
    // Delivered once: the server no longer keeps it.
    EXPECT_TRUE(fake::WaitUntil([&] { return !server.KeptMessages().contains(text); }, kTimeoutMs));
}

// A adds B (B does not refuse, which accepts); A is told B is online at once, offline when B
// goes, and online again when B comes back.
TEST(EndToEnd, AcceptedBuddyShowsOnline)
{
    Server server;
    ASSERT_TRUE(server.Started()) << server.program.output.toStdString();
    Watcher watcher;
    ASSERT_TRUE(watcher.Enter(server.vcht));
    QTemporaryDir dirA, dirB;
    const QString profileA = MakeProfile(dirA), profileB = MakeProfile(dirB);

    auto b = std::make_unique<Program>(
        QStringLiteral(VCHAT_PROGRAM), QStringList{u"--profile"_s, profileB, Address(server, true, "bert")});
    ASSERT_TRUE(watcher.Arrived("bert")) << b->output.toStdString();
    Program a(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileA, u"--say"_s, u"/buddy add bert be my buddy"_s, Address(server, true, "anna")},
        {u"QT_LOGGING_RULES=vovu.*.debug=true"_s});
    EXPECT_TRUE(fake::WaitUntil([&] { return a.Said("buddy bert is online"); }, kTimeoutMs)) << a.output.toStdString();

    b.reset();
    EXPECT_TRUE(fake::WaitUntil([&] { return a.Said("buddy bert has gone offline"); }, kTimeoutMs))
        << a.output.toStdString();
    b = std::make_unique<Program>(
        QStringLiteral(VCHAT_PROGRAM), QStringList{u"--profile"_s, profileB, Address(server, true, "bert")});
    EXPECT_TRUE(fake::WaitUntil([&] { return a.output.count("buddy bert is online") == 2; }, kTimeoutMs))
        << a.output.toStdString();
}

} // namespace

#endif
