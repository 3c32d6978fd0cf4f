// Front doors that one host cannot shut: connection caps per address, idle connections, slowed
// password guessing that leaves the owner free elsewhere, stale sessions, unreadable names; one
// server to a data folder; and a state store that survives kill -9 at any moment.
#include "ProtocolClients.h"
#include "ServerTestFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <sqlite3.h>

namespace {

// VCHT message kinds used by name below; other kinds appear as bare numbers.
constexpr quint8 Login = 0x01, LoggedOut = 0x02, Join = 0x11, Talk = 0x41, Private = 0x45, Ping = 0x62, Notice = 0xDC;

} // namespace

// The limits are 3 unsigned and 5 total connections per address. Two VCHT sockets and one
// messenger socket use up the unsigned places, so a fourth VCHT connection is closed.
TEST_F(ServerTest, SilentSocketsFromOneAddressShutOutOnlyThatAddress)
{
    ServerConfig config;
    config.limits.unsignedPerAddress = 3;
    config.limits.connectionsPerAddress = 5;
    Start(config);
    // Three silent sockets fill this address's unsigned places on every door together.
    std::vector<std::unique_ptr<VchtTestClient>> silent;
    for (int i = 0; i < 2; ++i)
        silent.push_back(Connected());
    YmsgTestClient third;
    ASSERT_TRUE(third.Connect(server->YmsgPort()));
    // All three must be counted before the fourth connects; otherwise it could arrive first and be
    // let in.
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 3; }));
    auto refused = Connected();
    EXPECT_TRUE(refused->WaitClosed());
    EXPECT_TRUE(Logged("refused a connection: too many unsigned connections from 127.0.0.1"));

    // Signing in frees the place; signed-in connections count against the address cap only.
    silent.pop_back();
    ASSERT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 2; }));
    auto a = SignedIn("a");
    auto b = SignedIn("b");
    // Two signed-in clients plus the one silent VCHT socket and the messenger socket make 4.
    // Client c makes 5, the address cap, so the sixth is refused with the other message while
    // signed-in a stays open.
    EXPECT_EQ(server->ConnectionCount(), 4);
    auto c = Connected();
    EXPECT_TRUE(c->LogOn("c"));
    EXPECT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 5; }));
    auto sixth = Connected();
    EXPECT_TRUE(sixth->WaitClosed());
    EXPECT_TRUE(Logged("refused a connection: too many connections from 127.0.0.1"));
    EXPECT_FALSE(a->IsClosed());
}

// The probe is sent after 150 ms of silence and the connection is dropped at 600 ms. Pinging every
// 50 ms keeps lively below the probe time. quiet receives a Ping and mute receives kind 24.
// Neither answers, so both are closed, and lively, still in the room, gets a 0x12 naming quiet.
TEST_F(ServerTest, SilentSignedInConnectionsAreProbedThenDropped)
{
    ServerConfig config;
    config.limits.idleProbeMs = 150;
    config.limits.idleDropMs = 600;
    Start(config);
    auto quiet = InRoom("quiet", "Lobby:1");
    auto lively = InRoom("lively", "Lobby:1");
    YmsgTestClient mute;
    ASSERT_TRUE(mute.Connect(server->YmsgPort()) && mute.LogOn("mute"));

    // The lively one pings on its own; the quiet ones get a probe, then are dropped.
    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, [&] { lively->Send(Ping, ""); });
    pinger.start(50);
    EXPECT_TRUE(quiet->WaitFor(Ping, {}, 5000));
    EXPECT_TRUE(mute.WaitFor(24, {}, 5000));
    EXPECT_TRUE(quiet->WaitClosed());
    EXPECT_TRUE(mute.WaitClosed());
    EXPECT_TRUE(lively->WaitFor(0x12, [](const Fields& f) { return f[1] == "quiet"; }));
    EXPECT_FALSE(lively->IsClosed());
    EXPECT_TRUE(Logged("closed: stopped answering"));
}

// After 3 failures an address is locked for 60 s, and each failure is delayed by 5 ms. Bob never
// failed, so the refusals on the messenger and web doors, which use bob's right password, come
// from the failures recorded against this address.
TEST_F(ServerTest, FailedSignInsAreSlowedThenRefusedForAWhile)
{
    ServerConfig config;
    QString error;
    config.accounts = Accounts::Load(WriteAccounts(data.path(), {{"alice", "right"}, {"bob", "bobs"}}), 24, &error);
    ASSERT_TRUE(config.accounts) << error.toStdString();
    config.limits.signInDelayMs = 5;
    config.limits.signInLockAfter = 3;
    config.limits.signInLockMs = 60000;
    Start(config);

    for (int i = 0; i < 3; ++i) {
        auto guess = Connected();
        EXPECT_FALSE(guess->LogOn("alice", "guess" + QByteArray::number(i)));
        // A wrong password gets the same text as an unknown name.
        EXPECT_EQ(guess->Next(LoggedOut), F({"Wrong user name or password."}));
    }
    // Locked now: even the right password is refused, at once, with the reason; on every door.
    auto right = Connected();
    EXPECT_FALSE(right->LogOn("alice", "right"));
    EXPECT_TRUE(right->Next(LoggedOut)[0].startsWith("Too many failed sign-ins: try again in "));
    YmsgTestClient messenger;
    ASSERT_TRUE(messenger.Connect(server->YmsgPort()));
    messenger.Send(87, {{"1", "bob"}});
    EXPECT_TRUE(messenger.Next(75).Value("16").startsWith("Too many failed sign-ins")); // the address is locked too
    EXPECT_TRUE(Http(server->WebPort(), "GET", "/config/login?login=bob&passwd=bobs").body.contains("Too many failed"));
}

// A wrong password for alice leaves her session open. The right one, even with the name in
// capitals, closes the old session with a reason, lets the watcher see alice leave, and leaves the
// new session free to join the same room.
TEST_F(ServerTest, TheRightPasswordReplacesAStaleSession)
{
    ServerConfig config;
    QString error;
    config.accounts = Accounts::Load(WriteAccounts(data.path(), {{"alice", "right"}, {"watcher", "w"}}), 24, &error);
    ASSERT_TRUE(config.accounts) << error.toStdString();
    config.limits.signInDelayMs = 1;
    Start(config);
    auto stale = Connected();
    ASSERT_TRUE(stale->LogOn("alice", "right") && stale->Join("Lobby:1"));
    auto watcher = Connected();
    ASSERT_TRUE(watcher->LogOn("watcher", "w") && watcher->Join("Lobby:1"));

    auto wrong = Connected();
    EXPECT_FALSE(wrong->LogOn("alice", "wrong"));
    EXPECT_FALSE(stale->IsClosed());

    auto fresh = Connected();
    EXPECT_TRUE(fresh->LogOn("ALICE", "right"));
    EXPECT_EQ(stale->Next(LoggedOut), F({"Your name signed in again elsewhere; this session is closed."}));
    EXPECT_TRUE(stale->WaitClosed());
    EXPECT_TRUE(watcher->WaitFor(0x12, [](const Fields& f) { return f[1] == "alice"; }));
    EXPECT_TRUE(fresh->Join("Lobby:1"));
    EXPECT_TRUE(Logged("the session of alice was replaced"));
}

// Each login carries a second field, "x", after a \x01. Ten thousand bytes hit the sign-in length
// limit, 30 bytes hit the 24-character name limit, control bytes are refused, and an empty name is
// asked for. The connection is closed after each reason.
TEST_F(ServerTest, UnreadableNamesAreRefusedAtOnceWithTheReason)
{
    struct Case {
        QByteArray login;
        QByteArrayView reason;
    } cases[] = {
        {QByteArray(10000, 'n') + "\x01x", "That sign-in is too long"},
        {QByteArray(30, 'n') + "\x01x", "That user name is too long: at most 24 characters."},
        {"bad\x02name\x01x", "That user name is not allowed"},
        {"\x01x", "Give a user name."},
    };
    for (const Case& c : cases) {
        auto client = Connected();
        client->Send(Login, c.login);
        EXPECT_TRUE(client->Next(LoggedOut)[0].startsWith(c.reason)) << c.reason.toByteArray().toStdString();
        EXPECT_TRUE(client->WaitClosed());
    }
    YmsgTestClient messenger;
    ASSERT_TRUE(messenger.Connect(server->YmsgPort()));
    messenger.Send(87, {{"1", QByteArray(10000, 'm')}});
    EXPECT_TRUE(messenger.Next(75).Value("16").startsWith("That sign-in is too long"));
    EXPECT_TRUE(messenger.WaitClosed());
}

// mal joins Lobby:1 by the messenger door, then sends a run of malformed and forged packets. The
// expectations show that the forged sender is ignored. vera sees "as vera" in Lobby:1 under mal's
// name, even though that packet named Other:1, and ok gets the private message from mal.
TEST_F(ServerTest, HostileBytesOnTheMessengerDoorLeaveOthersAlone)
{
    auto vera = InRoom("vera", "Lobby:1");
    YmsgTestClient mal, ok;
    ASSERT_TRUE(mal.Connect(server->YmsgPort()) && mal.LogOn("mal"));
    ASSERT_TRUE(ok.Connect(server->YmsgPort()) && ok.LogOn("ok"));
    mal.Send(152, {{"104", "Lobby:1"}});
    ASSERT_TRUE(mal.WaitFor(152));
    mal.SendRaw("garbage without a header");
    QByteArray liar = YmsgBytes(168, {{"104", "Lobby:1"}, {"117", "lie"}});
    liar[9] = char(2); // a length that cuts the packet short
    mal.SendRaw(liar);
    mal.Send(6, {{"5", "ok"}}); // no text
    mal.Send(168, {{"109", "vera"}, {"104", "Other:1"}, {"117", "as vera"}, {"124", "1"}});
    mal.Send(6, {{"4", "vera"}, {"5", "ok"}, {"14", "pm as vera"}});
    EXPECT_EQ(vera->Next(Talk, [](const Fields& f) { return f[2] == "as vera"; }), F({"Lobby:1", "mal", "as vera"}));
    EXPECT_EQ(ok.Next(6, [](const YPacket& p) { return p.Value("14") == "pm as vera"; }).Value("4"), "mal");

    // Flooding is cut off on this door as on the others.
    QByteArray burst;
    // A hundred packets go out in one write, each stamped with mal's session.
    for (int i = 0; i < 100; ++i)
        burst += YmsgBytes(161, {{"109", "mal"}}, mal.session);
    mal.SendRaw(burst);
    EXPECT_TRUE(mal.WaitClosed());
    EXPECT_FALSE(ok.IsClosed());
    EXPECT_FALSE(vera->IsClosed());
}

// The server closes a request that is left unfinished past 200 ms. A full request afterwards still
// gets status 200.
TEST_F(ServerTest, WebConnectionsEndAfterTheRequestTime)
{
    ServerConfig config;
    config.limits.webRequestMs = 200;
    Start(config);
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, server->WebPort());
    ASSERT_TRUE(slow.waitForConnected(5000));
    slow.write("GET /config/login?login=a"); // and never the rest
    EXPECT_TRUE(WaitUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(Http(server->WebPort(), "GET", "/").status, 200);
}

// The first load succeeds, so WriteAccounts leaves the file owner-only. Adding read permission for
// others makes the load fail with a message that says why.
TEST_F(ServerTest, AccountsFileMustBeOwnerOnly)
{
    const QString path = WriteAccounts(data.path(), {{"alice", "pw"}});
    QString error;
    EXPECT_TRUE(Accounts::Load(path, 24, &error));
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    EXPECT_FALSE(Accounts::Load(path, 24, &error));
    EXPECT_TRUE(error.contains(u"owner-only"_qs)) << error.toStdString();
}

TEST_F(ServerTest, GuessesFromOneAddressLeaveTheOwnerFreeToSignInFromAnother)
{
    ServerConfig config;
    QString error;
    config.accounts = Accounts::Load(WriteAccounts(data.path(), {{"alice", "right"}}), 24, &error);
    ASSERT_TRUE(config.accounts) << error.toStdString();
    config.limits.signInDelayMs = 5;
    config.limits.signInLockAfter = 3;
    Start(config);
    const quint16 port = server->WebPort();
    const QHostAddress guesser(u"127.0.0.1"_qs), owner(u"127.0.0.2"_qs);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Http(port, "GET", "/config/login?login=alice&passwd=guess", {}, {}, {}, guesser)
                        .body.contains("Invalid Cookie"));
    // The guessing address is refused, even with the right password ...
    EXPECT_TRUE(Http(port, "GET", "/config/login?login=alice&passwd=right", {}, {}, {}, guesser)
                    .body.contains("Too many failed sign-ins"));
    // ... the owner elsewhere is not, on the web or at a door.
    const HttpAnswer web = Http(port, "GET", "/config/login?login=alice&passwd=right", {}, {}, {}, owner);
    EXPECT_TRUE(web.body.contains("Welcome, alice")) << web.body.toStdString();
    IchatClient line;
    ASSERT_TRUE(line.Connect(server->IchatPort(), owner));
    EXPECT_TRUE(line.LogOn("alice", "right"));
}

// done is the encoded address of the profile page. A login with a name but no password answers
// with a password form that keeps that page and sets no cookie. Posting the password then shows
// the account page.
TEST_F(ServerTest, TheAccountPagesOfTheMenusAskForThePasswordFirst)
{
    ServerConfig config;
    QString error;
    config.accounts = Accounts::Load(WriteAccounts(data.path(), {{"alice", "right"}}), 24, &error);
    ASSERT_TRUE(config.accounts) << error.toStdString();
    Start(config);
    const quint16 port = server->WebPort();
    // The chat window's menu sends the browser with the name only: a sign-in form keeps the page.
    const QByteArray done = "http%3A%2F%2F127.0.0.1%2Fconfig%2Feval_profile%3F.src%3Dchat";
    const HttpAnswer form = Http(port, "GET", "/config/login?.src=chat&.done=" + done + "&login=alice");
    EXPECT_TRUE(form.body.contains("type=password")) << form.body.toStdString();
    EXPECT_TRUE(form.body.contains("/config/eval_profile")) << form.body.toStdString();
    EXPECT_TRUE(form.cookies.isEmpty());
    const HttpAnswer page = Http(port, "POST", "/config/login", {}, ".done=" + done + "&login=alice&passwd=right",
        {"Content-Type: application/x-www-form-urlencoded"});
    EXPECT_TRUE(page.body.contains("Account <b>alice</b>")) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains("ask them to change it")) << page.body.toStdString();
}

// The first server runs in this process, so the refusal must name this process's id. After it is
// destroyed, a third server on the same folder can listen.
TEST_F(ServerTest, ASecondServerOnTheSameDataFolderRefusesAndNamesTheFirst)
{
    ServerConfig config;
    config.dataDir = data.path();
    config.port = 0;
    for (DoorPort* door : {&config.ychtPort, &config.ymsgPort, &config.webPort, &config.ichatPort})
        *door = DoorPort{};
    ChatServer second(config);
    QString error;
    EXPECT_FALSE(second.Listen(&error));
    EXPECT_TRUE(error.contains(u"is in use by"_qs) &&
        error.contains(u"process "_qs + QString::number(QCoreApplication::applicationPid())))
        << error.toStdString();

    server.reset(); // the first one ends: the folder is free
    ChatServer third(config);
    EXPECT_TRUE(third.Listen(&error)) << error.toStdString();
}

// A private message with an empty text, and a buddy request without words, for a user who is
// away: both were once written so that the next start refused the whole state.
TEST_F(ServerTest, EmptyTextsForOfflineUsersSurviveARestart)
{
    {
        // ann's client lives only in this block, so it is gone before the restart.
        YmsgTestClient ann;
        ASSERT_TRUE(ann.Connect(server->YmsgPort()) && ann.LogOn("ann"));
        ann.Send(131, {{"1", "ann"}, {"7", "ben"}, {"14", ""}, {"65", "Pals"}});
        ASSERT_TRUE(ann.WaitFor(131));
        ann.Send(6, {{"1", "ann"}, {"5", "ben"}, {"14", ""}});
        // Waiting for the reply to kind 85 before ann's client goes.
        ann.Send(85, {{"1", "ann"}});
        ASSERT_TRUE(ann.WaitFor(85));
    }
    // Restarts on the same data folder. ben then receives the empty private message and a kind 15
    // packet naming ann.
    Start(ServerConfig{});
    YmsgTestClient ben;
    ASSERT_TRUE(ben.Connect(server->YmsgPort()) && ben.LogOn("ben"));
    const YPacket message = ben.Next(6);
    EXPECT_EQ(message.Value("4"), "ann");
    EXPECT_EQ(message.Value("14"), "");
    EXPECT_EQ(ben.Next(15).Value("3"), "ann");
}

// Private messages are "sender\x01recipient\x01text". mal's first three messages to users who are
// offline are accepted and the fourth is refused with the quota reason. ok can still queue a
// message for nobody0, so the limit counts per sender.
TEST_F(ServerTest, OneUserCannotFillTheStoreForEveryone)
{
    ServerConfig config;
    config.store.messagesFromUser = 3;
    Start(config);
    auto mal = SignedIn("mal");
    for (int i = 0; i < 4; ++i)
        mal->Send(Private, "mal\x01nobody" + QByteArray::number(i) + "\x01hello");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(mal->WaitFor(Notice, [](const Fields& f) { return f[0].contains("will be delivered"); }));
    EXPECT_TRUE(mal->WaitFor(Notice, [](const Fields& f) {
        return f[0] == "nobody3 is not online, and too many of your messages are waiting for users who are not.";
    }));
    auto ok = SignedIn("ok");
    ok->Send(Private, "ok\x01nobody0\x01hi");
    EXPECT_TRUE(ok->WaitFor(Notice, [](const Fields& f) { return f[0].contains("will be delivered"); }));
}

#ifdef VESPERSERV_PROGRAM
namespace {

// The real program on a data folder: the ports of its VCHT and messenger doors, or 0s.
std::pair<quint16, quint16> StartProgram(QProcess& p, const QString& dataDir)
{
    // Every door but VCHT and messenger is off, and those two get port 0. Stderr is read until the
    // messenger line appears or the process ends. A port that was not found comes back as 0.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral(VESPERSERV_PROGRAM),
        {u"--port"_qs, u"0"_qs, u"--ycht-port"_qs, u"off"_qs, u"--web-port"_qs, u"off"_qs, u"--messenger-port"_qs,
            u"0"_qs, u"--ivovu-port"_qs, u"off"_qs, u"--data-dir"_qs, dataDir});
    QByteArray out;
    const auto portAfter = [&](const QByteArray& marker) -> quint16 {
        const qsizetype at = out.indexOf(marker);
        const qsizetype end = at < 0 ? -1 : out.indexOf('\n', at);
        return end > 0 ? quint16(out.mid(at + marker.size(), end - at - marker.size()).toUInt()) : 0;
    };
    std::pair<quint16, quint16> ports;
    WaitUntil([&] {
        out += p.readAllStandardError();
        ports = {portAfter("vesperserv listening on 127.0.0.1:"), portAfter("messenger door on 127.0.0.1:")};
        return ports.second != 0 || p.state() == QProcess::NotRunning;
    });
    return ports;
}

} // namespace

// The real program, killed with SIGKILL in the middle of a stream of changes, again and again:
// every change it confirmed is there after each restart, in order and once, and SQLite finds the
// store whole.
TEST(ServerProcess, KillNineAtAnyMomentLeavesAWholeStore)
{
    // Each round adds buddy ben<round>, sends 20 messages "r<round>m<i>" to the offline ben, then
    // kills the process. After four rounds, SQLite must find the file intact and unreadable by
    // group and others. ben must then receive every confirmed message, and ann's list must hold
    // all four buddies.
    QTemporaryDir data;
    constexpr int Rounds = 4, PerRound = 20;
    for (int round = 0; round < Rounds; ++round) {
        QProcess server;
        const quint16 port = StartProgram(server, data.path()).first;
        ASSERT_NE(port, 0) << "round " << round;
        VchtTestClient ann;
        ASSERT_TRUE(ann.Connect(port) && ann.LogOn("ann"));
        ann.Send(0xCB,
            "buddy\x02"
            "add ben" +
                QByteArray::number(round));
        for (int i = 0; i < PerRound; ++i)
            ann.Send(Private,
                "ann\x01"
                "ben\x01"
                "r" +
                    QByteArray::number(round) + "m" + QByteArray::number(i));
        // Killed once a few of them are confirmed (the buddy is confirmed first), a different few
        // each round, the rest in flight.
        const int confirmed = 2 + round * 5;
        // More than confirmed means at least 3, 8, 13 and 18 notices in rounds 0 to 3. One of them
        // is for the buddy, so at least 2, 7, 12 and 17 messages were confirmed.
        WaitUntil([&] { return ann.Count(Notice) > confirmed; });
        server.kill();
        server.waitForFinished();
        // The result of WaitUntil is not checked. This assertion, made after the kill, is what
        // fails a round that timed out.
        ASSERT_GT(ann.Count(Notice), confirmed);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir(data.path()).filePath(u"state.db"_qs)).constData(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
    const QFile::Permissions mode = QFile(QDir(data.path()).filePath(u"state.db"_qs)).permissions();
    EXPECT_FALSE(mode & (QFileDevice::ReadOther | QFileDevice::ReadGroup));

    QProcess server;
    const auto [port, messengerPort] = StartProgram(server, data.path());
    ASSERT_NE(port, 0);
    VchtTestClient ben;
    ASSERT_TRUE(ben.Connect(port) && ben.LogOn("ben"));
    QByteArrayList texts;
    WaitUntil([&] {
        while (auto f = ben.WaitFor(Private, {}, 0))
            texts.append((*f)[2]);
        // 2+7+12+17 = 38: the messages confirmed across the four rounds.
        return texts.size() >= 2 + 7 + 12 + 17; // at least every confirmed one
    });
    // Each round's messages are a run from its first, none twice, none lost in between.
    for (int round = 0; round < Rounds; ++round) {
        QByteArrayList mine;
        for (const QByteArray& t : texts) {
            if (t.startsWith("r" + QByteArray::number(round) + "m"))
                mine.append(t);
        }
        EXPECT_GE(mine.size(), 2 + round * 5) << "round " << round;
        // The text at position i must end in m<i>, so a loss, a repeat or a swap inside a round
        // fails here.
        for (qsizetype i = 0; i < mine.size(); ++i)
            EXPECT_EQ(mine[i], "r" + QByteArray::number(round) + "m" + QByteArray::number(i));
    }
    YmsgTestClient ann;
    ASSERT_TRUE(ann.Connect(messengerPort) && ann.LogOn("ann"));
    ann.Send(85, {{"1", "ann"}});
    // All four buddies, each added before its round's kill, are in one group.
    EXPECT_EQ(ann.Next(85).Value("87"), "Vovu Friends:ben0,ben1,ben2,ben3\n");
    server.kill();
    server.waitForFinished();
}
#endif
