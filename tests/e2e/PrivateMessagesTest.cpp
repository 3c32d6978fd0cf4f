// End to end: private messages between real vchat programs through vesperserv, on the VCHT door
// and on the messenger door. B's PM window shows A's message (B's debug output says what the
// window shows) and B's chat log has it; A's log has the echo. While B is away, B answers a
// sender once, however many messages come.

#include "Programs.h"
#include "support/VchtTestClient.h"

#include <gtest/gtest.h>

#ifndef VOVU_NO_PROGRAMS

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

const QString kRoom = u"Lobby:1"_s;
const QString kDebug = u"QT_LOGGING_RULES=vovu.*.debug=true"_s;

QString Address(const Server& server, bool messenger, const char* name)
{
    return (messenger ? u"ymsg://%1:pw@127.0.0.1:%2/"_s : u"vcht://%1@127.0.0.1:%2/"_s)
               .arg(QLatin1StringView(name))
               .arg(messenger ? server.messenger : server.vcht) +
        kRoom;
}

bool Arrived(VchtTestClient& watcher, QByteArrayView name)
{
    return watcher
        .WaitFor(
            0x11, [&](const Fields& f) { return f[4] == name; }, kTimeoutMs)
        .has_value();
}

class PrivateMessageDoors : public testing::TestWithParam<bool> { };

TEST_P(PrivateMessageDoors, ShowsInThePmWindowAndTheLog)
{
    const bool messenger = GetParam();
    const QString type = messenger ? u"YMSG"_s : u"VCHT"_s;
    Server server;
    ASSERT_TRUE(server.Started()) << server.program.output.toStdString();
    VchtTestClient watcher;
    ASSERT_TRUE(watcher.Connect(server.vcht) && watcher.LogOn("Watcher") && watcher.Join(kRoom.toLatin1()));
    QTemporaryDir dirA, dirB;
    const QString profileA = MakeProfile(dirA), profileB = MakeProfile(dirB);

    Program b(QStringLiteral(VCHAT_PROGRAM), {u"--profile"_s, profileB, Address(server, messenger, "bert")}, {kDebug});
    ASSERT_TRUE(Arrived(watcher, "bert")) << b.output.toStdString();
    const QByteArray text = "hello bert, in private 51";
    Program a(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileA, u"--say"_s, u"/tell bert "_s + QString::fromLatin1(text),
            Address(server, messenger, "anna")});

    EXPECT_TRUE(fake::WaitUntil([&] { return b.Said("\"PM: anna\" shows: anna: " + text); }, kTimeoutMs))
        << "B: " << b.output.toStdString() << "\nA: " << a.output.toStdString();
    EXPECT_TRUE(fake::WaitUntil(
        [&] { return ChatLogOf(profileB, type, u"anna"_s).contains("] anna: " + text + "\r\n"); }, kTimeoutMs))
        << "B's log: " << ChatLogOf(profileB, type, u"anna"_s).toStdString();
    // A's own message is echoed in its main view, and logged under B.
    EXPECT_TRUE(fake::WaitUntil(
        [&] { return ChatLogOf(profileA, type, u"bert"_s).contains("] You tell bert " + text + "\r\n"); }, kTimeoutMs))
        << "A's log: " << ChatLogOf(profileA, type, u"bert"_s).toStdString();
    EXPECT_EQ(b.process.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, PrivateMessageDoors, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Messenger" : "Vcht"; });

TEST(EndToEnd, AwayUserAnswersEachSenderOnce)
{
    Server server(false);
    ASSERT_TRUE(server.Started(false)) << server.program.output.toStdString();
    VchtTestClient watcher;
    ASSERT_TRUE(watcher.Connect(server.vcht) && watcher.LogOn("Watcher") && watcher.Join(kRoom.toLatin1()));
    QTemporaryDir dirA, dirB;
    const QString profileA = MakeProfile(dirA), profileB = MakeProfile(dirB);
    const QString iniB = profileB + u"/config/vchat.ini"_s;
    ASSERT_TRUE(WriteIniValue("VVovu", "AwayState", "1", iniB));
    const QByteArray away = "out to lunch, back at 2";
    ASSERT_TRUE(WriteIniValue("VVovu", "AwayMessage", away, iniB));

    Program b(QStringLiteral(VCHAT_PROGRAM), {u"--profile"_s, profileB, Address(server, false, "bert")}, {kDebug});
    ASSERT_TRUE(Arrived(watcher, "bert")) << b.output.toStdString();

    // A raw user sends three messages; B refuses all three and answers once.
    VchtTestClient raw;
    ASSERT_TRUE(raw.Connect(server.vcht) && raw.LogOn("dora"));
    for (const char* text : {"one", "two", "three"})
        raw.Send(0x45,
            "dora\x01"
            "bert\x01" +
                QByteArray(text));
    ASSERT_TRUE(raw.WaitFor(
        0x45, [&](const Fields& f) { return f[0] == "bert" && f[2].contains(away); }, kTimeoutMs))
        << b.output.toStdString();
    ASSERT_TRUE(fake::WaitUntil([&] { return b.output.count("refused a private message from dora") == 3; }, kTimeoutMs))
        << b.output.toStdString();
    EXPECT_EQ(b.output.count("away reply to dora"), 1);
    EXPECT_EQ(raw.Count(0x45), 0);
    // Refused messages are not logged; the reply's echo is.
    const QByteArray logB = ChatLogOf(profileB, u"VCHT"_s, u"dora"_s);
    EXPECT_FALSE(logB.contains("] dora")) << logB.toStdString();
    EXPECT_TRUE(logB.contains("] You tell dora " + away)) << logB.toStdString();

    // A vchat user gets the reply too, in its PM window and its log.
    Program a(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileA, u"--say"_s, u"/tell bert are you there?"_s, Address(server, false, "anna")},
        {kDebug});
    EXPECT_TRUE(fake::WaitUntil([&] { return a.Said("\"PM: bert\" shows: bert: " + away); }, kTimeoutMs))
        << "A: " << a.output.toStdString() << "\nB: " << b.output.toStdString();
    EXPECT_TRUE(fake::WaitUntil(
        [&] { return ChatLogOf(profileA, u"VCHT"_s, u"bert"_s).contains("] bert: " + away); }, kTimeoutMs));
    EXPECT_EQ(b.output.count("away reply to anna"), 1);
}

} // namespace

#endif
