// Room-entered packets (0x11): the client's own entry, other users' arrivals, quiet mode, room
// names, voice rooms, full rooms and the retried join.
#include "DispatchTestKit.h"
#include "session/Receive.h"

#include "display/MarkupColors.h"
#include "session/SendData.h"

#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// The third field of an entry. Own-entry rows pair it with a topic; the arrival test shows that
// six fields with another address, or with no topic, are announced as an arrival instead.
const QByteArray kAd = "http://chat.example/ad.html?room=1";

// The colour of the first run of a line of the main view.
QColor FirstColour(DispatchFixture& f, int line)
{
    // findBlockByNumber takes the line's index in the main view's document; the block's first
    // fragment is its first run of text, and the colour is that run's foreground.
    const QTextBlock block = f.t.client.Display().MainView().Document().findBlockByNumber(line);
    return block.begin().fragment().charFormat().foreground().color();
}

TEST(OwnEntry, ShowsTopicPeopleAndFillsTheList)
{
    DispatchFixture f;
    QByteArrayList captions;
    // Connected before the feed, because the caption signal fires while the packet is being
    // handled and a later connection would miss it.
    QObject::connect(
        &f.t.client.Display(), &DisplayPipeline::RoomCaptionChanged, [&](const QByteArray& c) { captions.append(c); });
    // The fields are room, topic, address, "0", the user list, "" and "extra". In the list \x01
    // separates users and \x02 starts a flag for the name before it, so "bob\x02" "1" gives bob
    // the webcam icon. The seventh field ends up in RoomExtra.
    f.Feed(0x11,
        {"Lobby:12", "Welcome to the Lobby", kAd, "0",
            QByteArray("me\x01"
                       "bob\x02"
                       "1\x01"
                       "carol"),
            "", "extra"});

    // The topic comes first and is drawn in red; the names follow in the packet's own order,
    // joined by ", ", while ListNames is sorted.
    EXPECT_EQ(f.ViewLines(), (QByteArrayList{"Welcome to the Lobby", "You see here:", "me, bob, carol"}));
    EXPECT_EQ(FirstColour(f, 0), QColor(255, 0, 0));
    EXPECT_EQ(f.ListNames(), (QByteArrayList{"bob", "carol", "me"}));
    EXPECT_EQ(f.users.UserIcon("bob"), UserListModel::IconWebcam);
    EXPECT_EQ(f.hand.calls, QByteArrayList{"History Lobby:12"});
    const VovuSession& s = f.Session();
    EXPECT_EQ(s.RoomName, "Lobby:12");
    EXPECT_EQ(s.RoomBase, "Lobby");
    EXPECT_EQ(s.RoomNumber, 12);
    EXPECT_EQ(s.RoomExtra, "extra");
    EXPECT_EQ(s.LastRoomRequest, "Lobby:12");
    EXPECT_EQ(s.RoomCaption, "Lobby:12");
    EXPECT_TRUE(captions.contains("Lobby:12"));
}

// The away packet names the room the room button shows: the one entered.
TEST(OwnEntry, TheRoomButtonShowsTheRoomEntered)
{
    DispatchFixture f;
    f.Feed(0x11, {"Den:4", "Topic", kAd, "0", "me", ""});
    EXPECT_EQ(f.Session().RoomCaption, "Den:4");
    // EncodeCommand builds the away packet without sending it, so its bytes can be read directly.
    const auto away = EncodeCommand(f.t.client.Context(), "2", Command::Away);
    ASSERT_TRUE(away.has_value());
    // The first 16 bytes are the packet header; the payload has to start with the caption "Den:4",
    // the \xC0\x80 separator, and then the away code "2".
    EXPECT_TRUE(away->bytes.mid(16).startsWith("Den:4\xC0\x80"
                                               "2"))
        << away->bytes.toStdString();
}

TEST(OwnEntry, ALongTopicGoesToAWarningBox)
{
    DispatchFixture f;
    // A 60-character topic is shown as a line and also raised in a box titled "VesperVovu", while
    // the "You see here:" lines are left out.
    const QByteArray topic(60, 't');
    f.Feed(0x11,
        {"Lobby:12", topic, kAd, "0",
            "me\x01"
            "bob",
            ""});
    EXPECT_EQ(f.ViewLines(), QByteArrayList{topic});
    EXPECT_EQ(f.Boxes(), QStringList{QStringLiteral("VesperVovu|") + QString::fromLatin1(topic)});
    // The user list is still filled even though its lines are not shown.
    EXPECT_EQ(f.ListNames(), (QByteArrayList{"bob", "me"}));
}

// A guest in the room must not cost the client its own entry: the user list of an entry is
// nobody's name.
TEST(OwnEntry, AGuestInTheRoomDoesNotDropTheEntry)
{
    DispatchFixture f;
    // bob is ignored and amy.guest carries a guest name, but the entry is still taken as the
    // client's own: the room name is set and all three names are shown and listed.
    f.Ignore("bob", UserIgnore::kIgnored);
    f.Feed(0x11,
        {"Lobby:12", "Topic", kAd, "0",
            QByteArray("me\x01"
                       "amy.guest\x01"
                       "bob"),
            ""});
    EXPECT_EQ(f.Session().RoomName, "Lobby:12");
    EXPECT_EQ(f.ViewLines(), (QByteArrayList{"Topic", "You see here:", "me, amy.guest, bob"}));
    EXPECT_EQ(f.ListNames(), (QByteArrayList{"amy.guest", "bob", "me"}));
}

TEST(OwnEntry, AVchtRoomListIsSplitAtCommas)
{
    DispatchFixture f("VCHT");
    // On a VCHT server the list is split at commas for the user list, while the view line keeps
    // the raw text unchanged.
    f.Feed(0x11, {"Lobby:1", "Topic", kAd, "0", "me,amy.guest,bob", ""});
    EXPECT_EQ(f.ViewLines(), (QByteArrayList{"Topic", "You see here:", "me,amy.guest,bob"}));
    EXPECT_EQ(f.ListNames(), (QByteArrayList{"amy.guest", "bob", "me"}));
}

TEST(Arrivals, AnotherUserEnters)
{
    DispatchFixture f;
    f.users.PopulateUserList("me");
    // Five fields with an empty topic count as an arrival: the room name stays "Lobby:3" and no
    // History hand-off is made.
    f.Feed(0x11, {"Lobby:3", "", "", "0", "dave"});
    EXPECT_EQ(f.ViewLines(), QByteArrayList{"dave enters"});
    EXPECT_EQ(f.ListNames(), (QByteArrayList{"dave", "me"}));
    EXPECT_TRUE(f.hand.calls.isEmpty());
    EXPECT_EQ(f.Session().RoomName, "Lobby:3");
    // Already there: listed once, no second line.
    f.Feed(0x11, {"Lobby:3", "", "", "0", "dave"});
    EXPECT_EQ(f.ViewLines(), QByteArrayList{"dave enters"});
    EXPECT_EQ(f.ListNames(), (QByteArrayList{"dave", "me"}));
}

// Six fields without a topic, or without the advertisement address, name the room and announce
// an arrival.
TEST(Arrivals, SixFieldsWithoutTheOwnEntryMarks)
{
    const struct {
        QByteArray topic;
        QByteArray address;
    } cases[] = {{"", kAd}, {"Topic", "http://chat.example/"}};
    for (const auto& c : cases) {
        DispatchFixture f;
        // Six fields are enough to take the room name and make the History hand-off, yet without
        // the own-entry marks the packet is announced as "zed enters", and the list holds only
        // zed.
        f.Feed(0x11, {"Den:4", c.topic, c.address, "0", "zed", ""});
        EXPECT_EQ(f.Session().RoomName, "Den:4");
        EXPECT_EQ(f.hand.calls, QByteArrayList{"History Den:4"});
        EXPECT_EQ(f.ViewLines(), QByteArrayList{"zed enters"});
        EXPECT_EQ(f.ListNames(), QByteArrayList{"zed"});
    }
}

TEST(Arrivals, IgnoredUsersComeAndGoQuietly)
{
    DispatchFixture f;
    f.users.PopulateUserList("me");
    f.Ignore("pest", UserIgnore::kIgnored);
    // The ignored name is matched without regard to case ("pest" against "Pest"); it is listed as
    // sent, with the ignored icon, and produces no line on entering or leaving.
    f.Feed(0x11, {"Lobby:3", "", "", "0", "Pest"});
    EXPECT_TRUE(f.ViewLines().isEmpty());
    EXPECT_EQ(f.ListNames(), (QByteArrayList{"me", "Pest"}));
    EXPECT_EQ(f.users.UserIcon("pest"), UserListModel::IconIgnored);
    f.Feed(0x12, {"Lobby:3", "Pest"});
    EXPECT_TRUE(f.ViewLines().isEmpty());
    EXPECT_EQ(f.ListNames(), QByteArrayList{"me"});
}

TEST(Arrivals, QuietModeKeepsTheRoomAsItIs)
{
    DispatchFixture f;
    f.Ignore("pest", UserIgnore::kIgnored);
    // Although shaped like an own entry, this packet's list names only an ignored user, so the
    // room name, the hand-offs and the earlier "Lobby:3" are all left as they were, and only pest
    // is listed.
    f.Feed(0x11, {"Den:4", "Topic", kAd, "0", "pest", ""});
    EXPECT_EQ(f.Session().RoomName, "Lobby:3");
    EXPECT_TRUE(f.hand.calls.isEmpty());
    EXPECT_EQ(f.ListNames(), QByteArrayList{"pest"});
}

// An arrival without a name is nobody's.
TEST(Arrivals, ANamelessArrivalShowsNothing)
{
    // An empty name and a flag with no name before it ("\x02" "1") both add no line and leave the
    // list empty.
    for (const QByteArray& name : {QByteArray(),
             QByteArray("\x02"
                        "1")}) {
        DispatchFixture f;
        f.Feed(0x11, {"Lobby:3", "", "", "0", name});
        EXPECT_TRUE(f.ViewLines().isEmpty()) << f.ViewLines().join('/').toStdString();
        EXPECT_EQ(f.users.Count(), 0);
    }
}

TEST(Arrivals, FewerThanFiveFieldsDoNothing)
{
    DispatchFixture f;
    // With only four fields the packet is ignored: no line, no hand-off, and the start room
    // "Lobby:3" is kept.
    f.Feed(0x11, {"Den:4", "Topic", kAd, "0"});
    EXPECT_TRUE(f.ViewLines().isEmpty());
    EXPECT_TRUE(f.hand.calls.isEmpty());
    EXPECT_EQ(f.Session().RoomName, "Lobby:3");
}

// Only the last five characters of a long name are searched for the colon.
TEST(RoomNames, NameAndNumber)
{
    const struct {
        QByteArray field;
        QByteArray base; // empty: the name is not taken
        // A number of 0 goes with a name whose colon has nothing after it, as in "x:".
        int number;
    } cases[] = {
        {"Lobby:12", "Lobby", 12},
        {"Ab:7", "Ab", 7},
        {"Chat Room:123", "Chat Room", 123},
        {"x:", "x", 0},
        {"Lobby", "", 0},
        {"Lobby:12345", "", 0},
        {"Lo:ng Name", "", 0},
        {"Room 1:2345", "Room 1", 2345},
    };
    for (const auto& c : cases) {
        DispatchFixture f;
        f.Feed(0x11, {c.field, "", "", "0", "zed", ""});
        const VovuSession& s = f.Session();
        SCOPED_TRACE(c.field.toStdString());
        // A rejected name leaves the fixture's start room in place. For example, "Lobby:12345" has
        // no colon in its last five characters "12345", while "Room 1:2345" has one in ":2345" and
        // is taken.
        if (c.base.isEmpty()) {
            EXPECT_EQ(s.RoomName, "Lobby:3");
            EXPECT_EQ(s.RoomBase, "Lobby");
            EXPECT_EQ(s.RoomNumber, 3);
            continue;
        }
        EXPECT_EQ(s.RoomName, c.field);
        EXPECT_EQ(s.LastRoomRequest, c.field);
        EXPECT_EQ(s.RoomBase, c.base);
        EXPECT_EQ(s.RoomNumber, c.number);
    }
}

// The advertisement address of a "YCHT" room tells whether it has voice chat.
TEST(Voice, TheAddressQueryTells)
{
    // Only YCHT is checked. The key ".vc" is found without regard to case and with spaces trimmed,
    // and its value must be exactly "1"; "11", "0" and a key without the leading dot all fail.
    const struct {
        QByteArray kind;
        QByteArray address;
        bool voice;
    } cases[] = {
        {"YCHT", "http://v.example/ad.html?.vc=1", true},
        {"YCHT", "http://v.example/ad.html?a=2&  .VC =1&b", true},
        {"YCHT", "http://v.example/ad.html?.vc=0", false},
        {"YCHT", "http://v.example/ad.html?.vc=11", false},
        {"YCHT", "http://v.example/ad.html?vc=1", false},
        {"YCHT", "http://v.example/ad.html", false},
        {"YCHT", "   ", false},
        {"VCHT", "http://v.example/ad.html?.vc=1", false},
    };
    for (const auto& c : cases) {
        DispatchFixture f(c.kind);
        f.Feed(0x11, {"Den:4", "", c.address, "0", "zed"});
        // The voice line comes before the arrival line.
        const QByteArrayList want =
            c.voice ? QByteArrayList{"Den:4 is voice enabled", "zed enters"} : QByteArrayList{"zed enters"};
        EXPECT_EQ(f.ViewLines(), want) << c.kind.toStdString() << ' ' << c.address.toStdString();
    }
}

// The room and user of the query come after the server's own: a room named like a query pair
// does not make a voice room of it.
TEST(Voice, TheRoomAndUserComeLast)
{
    DispatchFixture f;
    // The room name holds ".vc=1", but the address's own ".vc=0" is what counts here, so no voice
    // line is shown.
    f.Feed(0x11, {"Den&.vc=1:4", "", "http://v.example/ad.html?.vc=0", "0", "zed"});
    EXPECT_EQ(f.ViewLines(), QByteArrayList{"zed enters"});
}

// It is compared exactly, double space after the full stop included; the one-space text below is
// not taken as a full room.
const QByteArray kFull = "That room is full.  Try a similar room?";

TEST(RoomFull, AsksWhetherToJoinTheSimilarRoom)
{
    for (const bool yes : {true, false}) {
        DispatchFixture f;
        ASSERT_TRUE(f.Connect());
        f.t.prompter.answer = yes;
        f.server.SendPacket(0x11, {kFull, "Lobby:7"});
        ASSERT_TRUE(WaitUntil([&] { return !f.t.prompter.questions.isEmpty(); }));
        EXPECT_EQ(f.Questions(), QStringList{QString::fromLatin1(kFull)});
        // A ping behind the answer shows that everything the answer sends has arrived.
        SendData(f.t.client.Context(), {}, Command::Ping);
        // WaitForPackets counts one packet more than Sent lists, hence 2 with a "no" answer and 3
        // with a "yes", the join packet going before the ping.
        ASSERT_TRUE(f.server.WaitForPackets(2 + (yes ? 1 : 0)));
        const QByteArrayList want = yes ? QByteArrayList{"71:join Lobby:7", "62:"} : QByteArrayList{"62:"};
        EXPECT_EQ(f.Sent(), want);
        EXPECT_TRUE(f.ViewLines().isEmpty());
    }
}

// The question does not hold up the packets behind it: it answers later, through its callback.
TEST(RoomFull, TheQuestionDoesNotBlock)
{
    // Ask only stores the callback, so the answer comes only when the test calls pending itself.
    struct LaterPrompter : FakePrompter {
        void Ask(const QString& title, const QString& text, std::function<void(bool)> done) override
        {
            questions.append({title, text, false});
            pending = std::move(done);
        }
        std::function<void(bool)> pending;
    };
    QTemporaryDir dir;
    LaterPrompter prompter;
    MemorySecretStore secrets;
    VovuClient client(ProfilePaths::ForProfile(dir.path()), prompter, secrets);
    client.Context().Session().Kind = ProtocolKind::Ycht;
    client.Context().Session().LoginId = "me";
    // Both packets arrive in one buffer; the second is shown while the question is still open, so
    // the question does not hold up the rest of the stream.
    ReceiveVovuData(client.Context(),
        fake::VovuPacketBytes("YCHT", 0x11, {kFull, "Lobby:7"}) + fake::VovuPacketBytes("YCHT", 0x7A, {"Next packet"}));
    ASSERT_TRUE(prompter.pending);
    EXPECT_EQ(client.Display().MainView().LineText(0), "Next packet");
    // The join target is set only when the callback answers yes.
    EXPECT_TRUE(client.Context().Session().JoinTarget.isEmpty());
    prompter.pending(true);
    EXPECT_EQ(client.Context().Session().JoinTarget, "Lobby:7");
}

// A repeated room entry is handled each time, unlike other repeats.
TEST(RoomFull, ARepeatedPacketAsksAgain)
{
    DispatchFixture f;
    f.t.prompter.answer = false;
    f.Feed(0x11, {kFull, "Lobby:7"});
    f.Feed(0x11, {kFull, "Lobby:7"});
    // Room entries skip the repeat check, so the identical packet asks a second time.
    EXPECT_EQ(f.t.prompter.questions.size(), 2);
}

TEST(RoomFull, OnlyTheExactTextIsTheFullRoom)
{
    DispatchFixture f;
    f.Feed(0x11, {"That room is full. Try a similar room?", "Lobby:7"});
    EXPECT_TRUE(f.t.prompter.questions.isEmpty());
}

// With "AutoRetryJoin" the client joins the room again by itself, later each time, and stops
// after a few attempts; a room entry starts the count again.
TEST(RoomFull, RetriesTheJoinWithGrowingWaits)
{
    DispatchFixture f;
    f.Set(Setting::AutoRetryJoin, "1");
    ASSERT_TRUE(f.Connect());
    RetryBackoff& retry = f.t.client.Context().JoinRetry();
    // With a first wait of 1 ms the waits double: after attempt n, NextDelayMs is 1 << n, so after
    // attempt 3 it is 8.
    retry.SetFirstDelay(1);
    JoinRoom(f.t.client.Context(), "Busy:1");
    // Two packets: the one counted at connect, and this join.
    ASSERT_TRUE(f.server.WaitForPackets(2));

    const QByteArray line = "Busy:1 is full, retrying join. Say something in chat to cancel";
    QByteArrayList lines;
    QByteArrayList joins{"71:join Busy:1"};
    // Each full-room packet while retrying adds the "retrying join" line and sends the join again;
    // no question is asked during the five attempts.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        f.server.SendPacket(0x11, {kFull, "Lobby:7"});
        lines.append(line);
        joins.append("71:join Busy:1");
        ASSERT_TRUE(f.server.WaitForPackets(joins.size() + 1)) << attempt;
        EXPECT_EQ(f.Sent(), joins);
        EXPECT_EQ(retry.Attempts(), attempt);
        EXPECT_EQ(retry.NextDelayMs(), 1 << attempt);
    }
    EXPECT_TRUE(f.t.prompter.questions.isEmpty());

    // A sixth full-room packet finds the attempts used up: it shows the "stopped retrying" line
    // and leaves nothing pending.
    f.server.SendPacket(0x11, {kFull, "Lobby:7"});
    lines.append("Busy:1 is still full; the client stopped retrying.");
    ASSERT_TRUE(WaitUntil([&] { return f.ViewLines().size() == lines.size(); }));
    EXPECT_EQ(f.ViewLines(), lines);
    EXPECT_FALSE(retry.Pending());

    // Entering the room resets the count to 0.
    f.server.SendPacket(0x11, {"Busy:1", "Topic", kAd, "0", "me", ""});
    ASSERT_TRUE(WaitUntil([&] { return f.Session().RoomName == "Busy:1"; }));
    EXPECT_EQ(retry.Attempts(), 0);
}

// A line the user sends cancels the pending retry (the composer calls Cancel).
TEST(RoomFull, CancelStopsThePendingRetry)
{
    DispatchFixture f;
    f.Set(Setting::AutoRetryJoin, "1");
    ASSERT_TRUE(f.Connect());
    f.t.client.Context().JoinRetry().SetFirstDelay(0);
    // JoinTarget is set directly, so there is a room to retry without first sending a join.
    f.Session().JoinTarget = "Busy:1";
    f.Feed(0x11, {kFull, "Lobby:7"});
    // It is still pending even with a zero wait, because the timer can only run once the event
    // loop does, and Cancel comes first.
    EXPECT_TRUE(f.t.client.Context().JoinRetry().Pending());
    f.t.client.Context().JoinRetry().Cancel();
    EXPECT_FALSE(f.t.client.Context().JoinRetry().Pending());
    SendData(f.t.client.Context(), "hello", Command::Talk);
    ASSERT_TRUE(f.server.WaitForPackets(2));
    // Only the talk line is sent after the extra packet counted by WaitForPackets, so the
    // cancelled join was never sent.
    EXPECT_EQ(f.Sent(), QByteArrayList{"41:\x01hello"});
}

TEST(ModeratedEvent, AnEntryWithAnEventCookieOpensTheEventConnection)
{
    DispatchFixture f;
    fake::FakeServer events;
    f.Session().ServerHost = "127.0.0.1";
    f.Session().EventPort = events.Port();
    // A fourth field other than "0" acts as an event cookie, which opens a connection to
    // ServerHost at EventPort and sends the event packet built from it.
    f.Feed(0x11, {"Stage:1", "Topic", kAd, "cookie", "me", ""});
    ASSERT_TRUE(events.WaitForBytes(BuildEventPacket("cookie").size()));
    // The bytes are compared as hex so that a mismatch prints readable bytes.
    EXPECT_EQ(events.Received().toHex(' '), BuildEventPacket("cookie").toHex(' '));
    EXPECT_TRUE(f.Session().EventActive);
}

TEST(ModeratedEvent, NoEventPortMeansTheUsualOne)
{
    DispatchFixture f;
    f.Session().EventPort = 0;
    // An EventPort of 0 is replaced by 8004 even by an arrival without a cookie, and no event
    // connection is opened.
    f.Feed(0x11, {"Stage:1", "", "", "", "zed"});
    EXPECT_EQ(f.Session().EventPort, 8004);
    EXPECT_FALSE(f.Session().EventActive);
}

} // namespace
