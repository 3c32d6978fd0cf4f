// End to end: two vchat programs on the messenger door of one vesperserv. A adds B; B's program
// opens the request window (B lets it stand, which accepts: only a refusal goes back on the
// wire); A's buddy window lists B online, and offline once B's program has gone.

#include "Programs.h"

#include <gtest/gtest.h>

#ifndef VOVU_NO_PROGRAMS

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

QString MessengerAddress(const Server& server, const char* name)
{
    return u"ymsg://%1:pw@127.0.0.1:%2/Lobby:1"_s.arg(QLatin1StringView(name)).arg(server.messenger);
}

TEST(EndToEnd, BuddyWindowFollowsAnAcceptedBuddy)
{
    Server server;
    ASSERT_TRUE(server.Started()) << server.program.output.toStdString();
    QTemporaryDir dirA, dirB;
    const QString profileA = MakeProfile(dirA), profileB = MakeProfile(dirB);
    const QStringList debug{u"QT_LOGGING_RULES=vovu.*.debug=true"_s};

    auto b = std::make_unique<Program>(
        QStringLiteral(VCHAT_PROGRAM), QStringList{u"--profile"_s, profileB, MessengerAddress(server, "bert")}, debug);
    ASSERT_TRUE(fake::WaitUntil([&] { return server.program.Said("bert entered Lobby:1"); }, kTimeoutMs))
        << b->output.toStdString();
    Program a(QStringLiteral(VCHAT_PROGRAM),
        {u"--profile"_s, profileA, u"--say"_s, u"/buddy add bert be my buddy"_s, MessengerAddress(server, "anna")},
        debug);

    EXPECT_TRUE(fake::WaitUntil([&] { return b->Said("buddy request window: anna"); }, kTimeoutMs))
        << b->output.toStdString();
    ASSERT_TRUE(fake::WaitUntil([&] { return a.Said("buddy window: bert online"); }, kTimeoutMs))
        << a.output.toStdString();

    const qsizetype before = a.output.size();
    b.reset();
    EXPECT_TRUE(
        fake::WaitUntil([&] { return a.output.mid(before).contains("buddy window: bert offline"); }, kTimeoutMs))
        << a.output.toStdString();
}

} // namespace

#endif
