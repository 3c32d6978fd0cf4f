// Sign-in, rooms and relaying between real connections on loopback.
#include "ServerTestFixture.h"

#include <QTcpSocket>

namespace {

// Packet types used below. Goto (0x71) and the owner commands (0xCB) are written inline in the
// tests.
constexpr quint8 Login = 0x01, LoggedOut = 0x02, Join = 0x11, Leave = 0x12, Invite = 0x17, Away = 0x21, Talk = 0x41,
                 Emote = 0x43, Private = 0x45, UserList = 0xC8, RoomList = 0xC9, Notice = 0xDC;

// A relayed talk line holds the room in field 0, the sender in 1 and the text in 2. Only sender
// and text are compared here.
bool TalkFrom(const Fields& f, QByteArrayView sender, QByteArrayView text)
{
    return f[1] == sender && f[2] == text;
}

} // namespace

// The server is driven with hand-built bytes on a raw socket, so framing is checked byte for byte:
// a 16-byte header and then the body. Clients separate fields with 0x01, while the server's
// answers separate them with C0 80.
TEST_F(ServerTest, LoginAnswerAndTalkAreExactBytes)
{
    ServerConfig config;
    config.filterWords = "w";
    Start(config);
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server->Port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    // "VCHT", version 100, type 0x01, status 0, length 4, "al" 0x01 "p".
    raw.write(QByteArray::fromHex("5643485400000064000000010000000461"
                                  "6c0170"));
    // The login answer is 21 bytes: the 16-byte header and a 5-byte body.
    ASSERT_TRUE(WaitUntil([&] { return raw.bytesAvailable() >= 21; }));
    EXPECT_EQ(raw.readAll().toHex().toStdString(),
        "5643485400000064000000010000000561"
        "6cc08077");

    raw.write(QByteArray::fromHex("5643485400000064000000110000000341"
                                  "3a31")); // join "A:1"
    raw.write(QByteArray::fromHex("564348540000006400000041000000054"
                                  "13a310168")); // talk "A:1" 0x01 "h"
    const QByteArray entry = "A:1"
                             "\xC0\x80"
                             "Welcome to A:1"
                             "\xC0\x80"
                             "/ad.html"
                             "\xC0\x80"
                             "0"
                             "\xC0\x80"
                             "al"
                             "\xC0\x80"
                             "1";
    // The talk body is "A:1" (3 bytes), C0 80 (2), "al" (2), C0 80 (2) and "h" (1), which makes 10
    // bytes, hence length 0x0a. The entry is 39 bytes, hence 0x27 in the join header below.
    const QByteArray talk = QByteArray::fromHex("5643485400000064000000410000000a") +
        "A:1\xC0\x80"
        "al\xC0\x80"
        "h";
    // The join answer and the talk echo are awaited together, because the speaker receives its own
    // talk too.
    ASSERT_TRUE(WaitUntil([&] { return raw.bytesAvailable() >= 16 + entry.size() + talk.size(); }));
    EXPECT_EQ(raw.readAll().toHex().toStdString(),
        (QByteArray::fromHex("56434854000000640000001100000027") + entry + talk).toHex().toStdString());
}

// A join answer carries the room, the welcome line, the ad path, "0", the member list and the
// count. "lobby:1" joins "Lobby:1", so room names ignore case. Members already present get a Join
// with empty middle fields naming the newcomer.
TEST_F(ServerTest, ThreeUsersArriveTalkEmoteWhisperAndLeave)
{
    auto alice = SignedIn("Alice");
    EXPECT_EQ(alice->Join("Lobby:1"), F({"Lobby:1", "Welcome to Lobby:1", "/ad.html", "0", "Alice", "1"}));

    auto bob = SignedIn("bob");
    EXPECT_EQ(bob->Join("lobby:1"), F({"Lobby:1", "Welcome to Lobby:1", "/ad.html", "0", "Alice, bob", "2"}));
    EXPECT_EQ(alice->Next(Join), F({"Lobby:1", "", "", "0", "bob"}));

    auto carol = InRoom("carol", "Lobby:1");
    EXPECT_EQ(alice->Next(Join), F({"Lobby:1", "", "", "0", "carol"}));
    EXPECT_EQ(bob->Next(Join), F({"Lobby:1", "", "", "0", "carol"}));

    // Talk with an avatar code reaches everyone, the speaker included.
    alice->SendFields(Talk, {"Lobby:1\x01hello all", "\x1b[$m"});
    for (auto* c : {alice.get(), bob.get(), carol.get()})
        EXPECT_EQ(c->Next(Talk), F({"Lobby:1", "Alice", "hello all", "\x1b[$m"}));

    bob->Say("Lobby:1", "waves", Emote);
    for (auto* c : {alice.get(), bob.get(), carol.get()})
        EXPECT_EQ(c->Next(Emote), F({"Lobby:1", "bob", "waves"}));

    // A private message goes to its recipient only, its extra fields unchanged.
    alice->SendFields(Private,
        {"Alice\x01"
         "CAROL\x01psst",
            "extra"});
    EXPECT_EQ(carol->Next(Private), F({"Alice", "Alice", "psst", "extra"}));
    // This later talk is a marker: once Bob has it, the private message has had its chance to
    // arrive, so the zero counts mean he and Alice got none.
    alice->Say("Lobby:1", "after");
    ASSERT_TRUE(bob->WaitFor(Talk, [](const Fields& f) { return f[2] == "after"; }));
    EXPECT_EQ(bob->Count(Private), 0);
    EXPECT_EQ(alice->Count(Private), 0);

    // A join with an empty body leaves the current room.
    bob->Send(Join, ""); // leave
    EXPECT_EQ(alice->Next(Leave), F({"Lobby:1", "bob"}));
    EXPECT_EQ(carol->Next(Leave), F({"Lobby:1", "bob"}));

    // Destroying the client closes its socket. The server sends the leave notice, drops to two
    // connections and logs the departure.
    carol.reset(); // a dropped connection leaves its room
    EXPECT_EQ(alice->Next(Leave), F({"Lobby:1", "carol"}));
    EXPECT_TRUE(WaitUntil([&] { return server->ConnectionCount() == 2; }));
    EXPECT_TRUE(Logged("carol left Lobby:1"));
}

// Eve names alice as the sender, but Bob receives eve in both sender fields.
TEST_F(ServerTest, RelayedLinesCarryTheSignedInNameNeverOneFromThePacket)
{
    auto alice = InRoom("alice", "Lobby:1");
    auto bob = InRoom("bob", "Lobby:1");
    auto eve = InRoom("eve", "Other:1");
    alice->WaitFor(Join);

    // A private message whose "from" part names someone else.
    eve->SendFields(Private,
        {"alice\x01"
         "bob\x01I am alice"});
    EXPECT_EQ(bob->Next(Private), F({"eve", "eve", "I am alice"}));

    // Talk naming another room still goes to the speaker's own room only.
    eve->Say("Lobby:1", "intrusion");
    // Eve's "intrusion" named Lobby:1 but comes back to her as a line of Other:1, her own room.
    eve->Say("Other:1", "marker");
    EXPECT_TRUE(eve->WaitFor(Talk, [](const Fields& f) { return TalkFrom(f, "eve", "marker"); }));
    EXPECT_EQ(eve->Next(Talk), F({"Other:1", "eve", "intrusion"}));
    // Once Alice's marker has reached Bob, no other talk is waiting for him, so "intrusion" never
    // reached Lobby:1.
    alice->Say("Lobby:1", "marker");
    ASSERT_TRUE(bob->WaitFor(Talk, [](const Fields& f) { return TalkFrom(f, "alice", "marker"); }));
    EXPECT_EQ(bob->Count(Talk), 0);
}

// The refusals are: a name in use in another case, a space, a comma, an empty name, a leading
// underscore, and a 25-character name. Each refused connection gets LoggedOut, is closed, never
// gets a Login answer, and the log records the reason.
TEST_F(ServerTest, SignInRefusals)
{
    auto alice = SignedIn("alice");
    struct Case {
        QByteArray login;
        QByteArray why;
    } cases[] = {
        {"ALICE\x01x", "name in use"}, {"bad name\x01x", "bad name"}, {"a,b\x01x", "bad name"}, {"\x01x", "bad name"},
        {"_lead\x01x", "bad name"}, {"abcdefghijklmnopqrstuvwxy\x01x", "bad name"}, // 25 characters
    };
    for (const Case& c : cases) {
        auto client = Connected();
        client->Send(Login, c.login);
        EXPECT_TRUE(client->WaitFor(LoggedOut)) << c.login.toStdString();
        EXPECT_TRUE(client->WaitClosed());
        EXPECT_EQ(client->Count(Login), 0);
        EXPECT_TRUE(Logged("sign-in refused: " + c.why)) << c.why.toStdString();
    }
    // Refused sign-ins leave the first user's name and connection alone.
    EXPECT_FALSE(alice->IsClosed());
}

// Account lines are "name:hash", and lines starting with '#' are skipped. A wrong password and an
// unknown name are both refused, while "Alice" matches "alice". No log line contains the password
// text.
TEST_F(ServerTest, AccountsFileDecidesWhoSignsIn)
{
    ServerConfig config;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("# users\nalice:" + Accounts::Hash("right") + "\n");
    file.close();
    QString error;
    config.accounts = Accounts::Load(file.fileName(), 24, &error);
    ASSERT_TRUE(config.accounts) << error.toStdString();
    Start(config);

    auto wrong = Connected();
    EXPECT_FALSE(wrong->LogOn("alice", "wrong"));
    EXPECT_TRUE(wrong->WaitFor(LoggedOut));
    auto stranger = Connected();
    EXPECT_FALSE(stranger->LogOn("mallory", "right"));
    auto alice = Connected();
    EXPECT_TRUE(alice->LogOn("Alice", "right"));
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QByteArray& l) { return l.contains("right"); }));
}

// Room capacity is 2. A bare "Chat" is numbered Chat:1 for a and, regardless of case, for b. When
// c names Chat:1, he gets the full notice. The bare name then places him in Chat:2.
TEST_F(ServerTest, BareRoomNamesFillRoomsInOrderAndFullRoomsSaySo)
{
    ServerConfig config;
    config.limits.roomCapacity = 2;
    Start(config);
    auto a = SignedIn("a");
    auto b = SignedIn("b");
    auto c = SignedIn("c");
    EXPECT_EQ(a->Join("Chat").value_or(Fields())[0], "Chat:1");
    EXPECT_EQ(b->Join("chat").value_or(Fields())[0], "Chat:1");
    c->Send(Join, "Chat:1");
    EXPECT_EQ(c->Next(Join), F({"That room is full.  Try a similar room?", "Chat"}));
    EXPECT_EQ(c->Join("Chat").value_or(Fields())[0], "Chat:2");

    // An emptied room goes away and its number is free again, but a room with a place comes first.
    a->Send(Join, "");
    b->Send(Join, "");
    EXPECT_TRUE(WaitUntil([&] { return server->FindRoom("Chat:1") == nullptr; }));
    auto d = SignedIn("d");
    EXPECT_EQ(d->Join("Chat").value_or(Fields())[0], "Chat:2");
    auto e = SignedIn("e");
    EXPECT_EQ(e->Join("Chat").value_or(Fields())[0], "Chat:1");
}

// The user list is comma-joined without spaces. Room-list rows read "name\t- count: names". Away
// lines reach the other members with the sender put first, but go neither back to the sender nor
// to other rooms.
TEST_F(ServerTest, UserListRoomListAwayAndInvitation)
{
    auto alice = InRoom("alice", "Lobby:1");
    auto bob = InRoom("bob", "Lobby:1");
    auto carol = InRoom("carol", "Den:3");

    bob->Send(UserList, "Lobby:1");
    EXPECT_EQ(bob->Next(UserList), F({"Lobby:1", "", "alice,bob"}));
    bob->Send(RoomList, "Lobby:1");
    EXPECT_EQ(bob->Next(RoomList),
        F({"Lobby:1", "", "Rooms on this server\r\nDen:3\t- 1: carol\r\nLobby:1\t- 2: alice, bob\r\n"}));

    alice->SendFields(Away, {"Lobby:1", "10", "out to lunch"});
    EXPECT_EQ(bob->Next(Away), F({"alice", "Lobby:1", "10", "out to lunch"}));
    // The valid packet after the dropped one shows that Bob's next Away line is the "0" one.
    alice->SendFields(Away, {"Lobby:1", "x", " "}); // not a status number: dropped
    alice->SendFields(Away, {"Lobby:1", "0", " "});
    EXPECT_EQ(bob->Next(Away), F({"alice", "Lobby:1", "0", " "}));
    EXPECT_EQ(alice->Count(Away), 0);
    EXPECT_EQ(carol->Count(Away), 0);

    // Carol gets the invite text, the room and the inviter, and Alice gets a confirmation. An
    // unknown name gets a notice instead.
    alice->Send(Invite, "Carol");
    EXPECT_EQ(carol->Next(Invite), F({"alice invites you to join Lobby:1", "Lobby:1", "alice"}));
    EXPECT_EQ(alice->Next(Invite), F({"carol has been invited to join this room"}));
    alice->Send(Invite, "nobody");
    EXPECT_EQ(alice->Next(Notice), F({"That user is not online."}));

    // The invitation's room and "goto" both lead there.
    carol->Send(0x71, "goto alice");
    EXPECT_EQ((carol->Next(Join, [](const Fields& f) { return f[2] == "/ad.html"; }))[0], "Lobby:1");
    // Going to someone who is not there says who is missing, not where.
    carol->Send(0x71, "goto nobody");
    EXPECT_EQ(carol->Next(Notice), F({"That user is not online."}));
}

// 0xCB bodies are "word\x02argument". The user named owner joined first. Bob's kill and topic
// change are refused with a notice, and the room keeps all 3 members.
TEST_F(ServerTest, OnlyTheOwnerSetsTheTopicKillsAndBans)
{
    auto owner = InRoom("owner", "Club:1");
    auto bob = InRoom("bob", "Club:1");
    auto carol = InRoom("carol", "Club:1");

    bob->Send(0xCB, "kill\x02owner");
    EXPECT_EQ(bob->Next(Notice), F({"Only the owner of Club:1 can do that."}));
    bob->Send(0xCB, "room\x02mine now");
    EXPECT_EQ(bob->Next(Notice), F({"Only the owner of Club:1 can do that."}));
    EXPECT_EQ(server->FindRoom("Club:1")->members.size(), 3);

    owner->Send(0xCB, "room\x02Jazz tonight");
    EXPECT_EQ(carol->Next(Notice), F({"owner changed the topic to: Jazz tonight"}));
    EXPECT_EQ(server->FindRoom("Club:1")->topic, "Jazz tonight");

    // The kill removes Bob: he is told, Carol sees the leave, and the owner gets a confirmation.
    // Bob's later talk gets "You are not in a room." He may rejoin, and his join answer shows the
    // new topic in field 1.
    owner->Send(0xCB,
        "kill\x02"
        "bob");
    const auto about = [](QByteArrayView word) { return [word](const Fields& f) { return f[0].contains(word); }; };
    EXPECT_EQ(bob->Next(Notice, about("removed")), F({"You were removed from Club:1 by owner."}));
    EXPECT_EQ(carol->Next(Leave), F({"Club:1", "bob"}));
    EXPECT_EQ(owner->Next(Notice, about("removed")), F({"bob was removed from Club:1."}));
    bob->Say("Club:1", "still here?");
    EXPECT_EQ(bob->Next(Notice, about("not in a room")), F({"You are not in a room."}));
    EXPECT_EQ(bob->Join("Club:1").value_or(Fields())[1], "Jazz tonight"); // killed, not banned

    // "BOB" matches bob regardless of case. Bob, who had rejoined, is removed again and refused on
    // joining until the unban.
    owner->Send(0xCB,
        "ban\x02"
        "BOB");
    EXPECT_EQ(carol->Next(Leave, [](const Fields& f) { return f[1] == "bob"; }), F({"Club:1", "bob"}));
    bob->Send(Join, "Club:1");
    EXPECT_EQ(bob->Next(Notice, about("You are banned")), F({"You are banned from Club:1."}));
    owner->Send(0xCB,
        "unban\x02"
        "bob");
    EXPECT_TRUE(owner->WaitFor(Notice, about("again")));
    EXPECT_TRUE(bob->Join("Club:1"));
}

// The preset room takes its topic and owner "boss" from the config. The first user in is not the
// owner. After the room empties, "Boss" still finds the topic kept and may change it.
TEST_F(ServerTest, PresetRoomsKeepTheirOwnerAndTopicWhenEmpty)
{
    ServerConfig config;
    config.rooms = {{"Lounge:1", "Be nice", "boss"}};
    Start(config);
    auto user = InRoom("user", "Lounge:1");
    user->Send(0xCB,
        "room\x02"
        "changed");
    EXPECT_EQ(user->Next(Notice), F({"Only the owner of Lounge:1 can do that."}));
    user->Send(Join, "");
    auto boss = SignedIn("Boss");
    EXPECT_EQ(boss->Join("Lounge:1").value_or(Fields())[1], "Be nice");
    boss->Send(0xCB,
        "room\x02"
        "changed");
    EXPECT_TRUE(boss->WaitFor(Notice, [](const Fields& f) { return f[0].endsWith("changed"); }));
}
