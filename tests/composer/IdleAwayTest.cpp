// The idle timer on an injected clock (auto-away, keep-alive ping, logon watchdog), the away
// command and menu, and whether the user counts as away for a sender.
#include "composer/Away.h"
#include "composer/Composer.h"
#include "composer/ComposerHandoffs.h"
#include "composer/Connected.h"
#include "composer/IdleTimer.h"
#include "session/SendData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using fake::FakeVovuServer;
using fake::FakeYmsgServer;

// Parses ISO text into a QDateTime; text that does not parse gives an invalid QDateTime.
QDateTime At(const char* time)
{
    return QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
}

// Records what the idle code hands out. IsFriend lower-cases the sender first, so "AMY" counts as
// the friend "amy".
struct Handoffs : ComposerHandoffs {
    QList<QByteArray> calls;
    QSet<QByteArray> friends{"amy"};
    bool IsFriend(const QByteArray& sender) override { return friends.contains(sender.toLower()); }
    void ClearRepliedSet() override { calls.append("clear replied"); }
};

// A room-chat client whose idle timer reads the test's clock.
struct Idle {
    // Members are built in declaration order, so the server exists before Connected connects to
    // its port. The body then installs the handoffs, records alias retrieval requests as "alias
    // id|message", points the idle clock at now, and sets every session time to 10:00:59 so that
    // each tick is measured from there.
    explicit Idle(const QByteArray& kind = "YCHT") : server(kind), k(kind, server)
    {
        k.t.client.Compose().Handoffs().Use(&handoffs);
        QObject::connect(&k.t.client.Compose(), &Composer::AliasRetrievalWanted,
            [this](const QByteArray& message, const QByteArray& id) {
                handoffs.calls.append("alias " + id + '|' + message);
            });
        // The clock reads now at every tick; it stays invalid until TickAt or a test sets it.
        k.t.client.Compose().Idle().SetClock([this] { return now; });
        VovuSession& s = k.t.client.Context().Session();
        // A packet counts as seen, so the logon watchdog leaves the connection alone in the away
        // and ping tests.
        s.PacketSeen = true;
        s.LastActivity = s.LastPingTime = s.ConnectTime = At("2026-03-01T10:00:59");
    }
    // Members are destroyed in reverse order, so handoffs goes before k; it is detached first so
    // the composer keeps no pointer to it.
    ~Idle() { k.t.client.Compose().Handoffs().Use(nullptr); }
    // Ticks at a time; the types of the packets it sent.
    QList<int> TickAt(const char* time)
    {
        now = At(time);
        const qsizetype before = server.Packets().size();
        k.t.client.Compose().Idle().Tick();
        SendData(k.t.client.Context(), "marker", Command(0x7e)); // a type nothing else sends
        server.WaitForPackets(before + 1);
        QList<int> types;
        const auto packets = server.Packets();
        for (qsizetype i = before; i < packets.size(); ++i)
            if (packets[i].type != 0x7e)
                types.append(packets[i].type);
        return types;
    }

    FakeVovuServer server;
    Connected k;
    Handoffs handoffs;
    QDateTime now;
};

TEST(IdleTimer, StartsAndStopsWithTheConnection)
{
    Idle i;
    EXPECT_TRUE(i.k.t.client.Compose().Idle().IsActive());
    i.k.t.client.Context().Connection().DisconnectSocket();
    EXPECT_FALSE(i.k.t.client.Compose().Idle().IsActive());
}

// Activity is at 10:00:59 and the away time is "10". The tick at 10:06:59 sends nothing. At
// 10:10:00, only nine minutes and one second later, one 0x21 packet goes out and IsAway is set, so
// the setting does not wait ten full seconds-counted minutes. LastPingTime is set to 10:10:00 so
// that no ping appears among these ticks.
TEST(IdleTimer, AutoAwayAfterTheIdleTimeOnce)
{
    Idle i;
    i.k.t.client.Context().Settings().Write(Setting::AutoAwayTime, "10");
    i.k.t.client.Context().Session().LastPingTime = At("2026-03-01T10:10:00");
    // The marker packet of each tick counts as activity on the real clock, so put it back.
    const auto idleSince = [&] { i.k.t.client.Context().Session().LastActivity = At("2026-03-01T10:00:59"); };
    EXPECT_EQ(i.TickAt("2026-03-01T10:06:59"), QList<int>{});
    idleSince();
    EXPECT_EQ(i.TickAt("2026-03-01T10:10:00"), QList<int>{0x21});
    const auto packets = i.server.Packets();
    // The last packet is the tick's marker, so the one before it is the away packet; its second
    // field is "11".
    EXPECT_EQ(packets[packets.size() - 2].fields[1], "11");
    EXPECT_TRUE(i.k.t.client.Context().Session().IsAway);
    idleSince();
    // A tick once the user is already away sends nothing more.
    EXPECT_EQ(i.TickAt("2026-03-01T10:10:32"), QList<int>{});
}

TEST(IdleTimer, AutoAwayOff)
{
    Idle i;
    i.k.t.client.Context().Settings().Write(Setting::AutoAway, "0");
    // The later LastPingTime keeps the ping from firing at 11:00:30, so the empty list shows only
    // that auto-away is off.
    i.k.t.client.Context().Session().LastPingTime = At("2026-03-01T11:00:00");
    EXPECT_EQ(i.TickAt("2026-03-01T11:00:30"), QList<int>{});
}

// The ping (0x62) goes out at the seventh change of the minute and moves LastPingTime to that
// tick. The count then starts again, so 32 seconds later nothing is sent.
TEST(IdleTimer, PingAfterSevenMinuteChanges)
{
    Idle i;
    i.k.t.client.Context().Settings().Write(Setting::AutoAway, "0");
    // 10:00:59 to 10:06:59 is six changes of the minute; 10:07:00 the seventh.
    EXPECT_EQ(i.TickAt("2026-03-01T10:06:59"), QList<int>{});
    EXPECT_EQ(i.TickAt("2026-03-01T10:07:00"), QList<int>{0x62});
    EXPECT_EQ(i.k.t.client.Context().Session().LastPingTime, At("2026-03-01T10:07:00"));
    EXPECT_EQ(i.TickAt("2026-03-01T10:07:32"), QList<int>{});
}

// A "YCHT" logon that has seen no packet still stands at 10:01:59, sixty seconds after the connect
// time, and fails one second later. Failing stops the timer, drops the connection, shows the error
// line and asks for the alias with the login id. Tick is called directly because a marker could
// not be sent once the connection has closed.
TEST(IdleTimer, SilentYchtLogonFailsAfterAMinute)
{
    Idle i;
    VovuSession& s = i.k.t.client.Context().Session();
    s.PacketSeen = false;
    s.LoginId = "bobby";
    i.now = At("2026-03-01T10:01:59");
    i.k.t.client.Compose().Idle().Tick();
    EXPECT_TRUE(i.k.t.client.Context().Connection().IsConnected());
    i.now = At("2026-03-01T10:02:00");
    i.k.t.client.Compose().Idle().Tick();
    EXPECT_FALSE(i.k.t.client.Compose().Idle().IsActive());
    EXPECT_FALSE(i.k.t.client.Context().Connection().IsConnected());
    EXPECT_THAT(i.k.t.lines,
        testing::Contains(
            testing::HasSubstr("<b><font color=#FF0000>*** VesperVovu was unable to log into Yahoo! Vovu with the "
                               "authentication info recorded. Please readd your account information and try again")));
    EXPECT_EQ(i.handoffs.calls,
        QList<QByteArray>{"alias bobby|Please reenter the account information for the account "
                          "you were trying to log on as and press Add Alias"});
}

// On "YMSG" five minutes with no packet seen neither drops the connection nor stops the timer.
TEST(IdleTimer, MessengerLogonIsNotWatched)
{
    FakeYmsgServer server;
    Connected k("YMSG", server);
    ASSERT_TRUE(k.ok);
    k.t.client.Context().Session().PacketSeen = false;
    k.t.client.Context().Session().ConnectTime = At("2026-03-01T10:00:00");
    k.t.client.Compose().Idle().SetClock([] { return At("2026-03-01T10:05:00"); });
    k.t.client.Compose().Idle().Tick();
    EXPECT_TRUE(k.t.client.Context().Connection().IsConnected());
    EXPECT_TRUE(k.t.client.Compose().Idle().IsActive());
}

// While Closing is set, a tick sends nothing and stops the timer.
TEST(IdleTimer, ClosingStopsIt)
{
    Idle i;
    i.k.t.client.Context().Session().Closing = true;
    EXPECT_EQ(i.TickAt("2026-03-01T12:00:00"), QList<int>{});
    EXPECT_FALSE(i.k.t.client.Compose().Idle().IsActive());
}

// The rows show that state "0" is never away and that "1" and "7" are away even for a friend. "2"
// is away only for senders who are not friends, and an empty sender counts as away. IsFriend comes
// from the handoffs that Idle installed.
TEST(Away, CheckifIsAway)
{
    Idle i;
    struct Row {
        const char* state;
        const char* sender;
        bool away;
    };
    const Row rows[] = {
        {"0", "zed", false},
        {"1", "amy", true},
        {"2", "AMY", false},
        {"2", "zed", true},
        {"2", "", true},
        {"7", "amy", true},
    };
    for (const Row& r : rows) {
        i.k.t.client.Context().Settings().Write(Setting::AwayState, r.state);
        EXPECT_EQ(CheckifIsAway(i.k.t.client.Context().Settings(), i.k.t.client.Compose(), r.sender), r.away)
            << r.state << ' ' << r.sender;
    }
}

// Choice 10 asks with the title, the question and the stored message as its default, joined by
// '|'. Once an answer is given, the away packet carries "10" and the answered text. Choice 0 then
// clears the replied set.
TEST(Away, MenuCustomMessageAsksFirst)
{
    Idle i;
    i.k.t.client.Context().Settings().Write(Setting::AwayMessage, "I'm not available");
    i.k.t.prompter.textAnswer = QString();
    const qsizetype before = i.server.Packets().size();
    ChooseAwayState(i.k.t.client.Context(), i.k.t.client.Compose(), 10);
    EXPECT_EQ(i.k.t.prompter.textQuestions, QStringList{"Custom Away|Enter custom away message|I'm not available"});
    i.k.t.prompter.textAnswer = QStringLiteral("at the dentist");
    ChooseAwayState(i.k.t.client.Context(), i.k.t.client.Compose(), 10);
    ASSERT_TRUE(i.server.WaitForPackets(before + 1));
    EXPECT_EQ(i.server.Packets().last().body,
        "Lobby:3\xc0\x80"
        "10\xc0\x80"
        "at the dentist");
    ChooseAwayState(i.k.t.client.Context(), i.k.t.client.Compose(), 0);
    EXPECT_EQ(i.handoffs.calls.last(), "clear replied");
}

// The web-style messenger room hears of the change as an emote before the status.
TEST(Away, WebMessengerAnnouncesInTheRoom)
{
    FakeYmsgServer server;
    Connected k("YMSG", server);
    ASSERT_TRUE(k.ok);
    // With MessengerMode off, each change is sent as a room line (service 168) before the status
    // packet: service 3 for away and service 4 for back.
    k.t.client.Context().Session().MessengerMode = false;
    const qsizetype before = server.Packets().size();
    ChooseAwayState(k.t.client.Context(), k.t.client.Compose(), 8);
    ChooseAwayState(k.t.client.Context(), k.t.client.Compose(), 0);
    ASSERT_TRUE(server.WaitForPackets(before + 4));
    const auto p = server.Packets();
    EXPECT_EQ(p[before].service, 168);
    EXPECT_THAT(p[before].body.toStdString(), testing::HasSubstr("is away (Out to lunch)"));
    EXPECT_EQ(p[before + 1].service, 3);
    EXPECT_THAT(p[before + 2].body.toStdString(), testing::HasSubstr("is back"));
    EXPECT_EQ(p[before + 3].service, 4);
}

} // namespace
