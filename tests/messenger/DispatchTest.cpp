// The messenger dispatcher, service by service: packet bytes in, the chat view, the user list and
// the hand-offs out.
#include "MessengerTestKit.h"

#include "messenger/YmsgDispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// PresenceNotice turns a state number into the text that follows a buddy's name. States 0 to 9
// have fixed texts and -1 means offline. Any other number checked here, such as 12 or 99, takes
// the custom text given as the second argument, in brackets.
TEST(MessengerPresence, EveryStateText)
{
    // Each pair holds a state and its exact text. The two last rows check the fallback for numbers
    // outside 0..9 and -1.
    const std::pair<int, const char*> cases[] = {
        {0, " is online"},
        {1, " is away (Be Right Back)"},
        {2, " is away (Busy)"},
        {3, " is away (Not At Home)"},
        {4, " is away (Not At My Desk)"},
        {5, " is away (Not In The Office)"},
        {6, " is away (On The Phone)"},
        {7, " is away (On Vacation)"},
        {8, " is away (Out To Lunch)"},
        {9, " is away (Stepped Out)"},
        {-1, " has gone offline"},
        {99, " is away (Gaming)"},
        {12, " is away (Gaming)"},
    };
    // The state is streamed into the failure message, so a mismatch names its case.
    for (const auto& [state, text] : cases)
        EXPECT_EQ(PresenceNotice(state, "Gaming"), text) << state;
}

// Service 1 brings a buddy online, 3 changes its state and 2 takes it offline. Each change gives
// one view line, and the online table follows them.
TEST(MessengerPresence, BuddiesComeGoAndChangeState)
{
    MessengerFixture f;
    // One service-1 packet with two key-7 values announces both buddies, in the order given.
    f.Feed(1, {{"7", "alice"}, {"7", "bob"}});
    EXPECT_THAT(f.ViewLines(), ElementsAre("Your buddy alice is online", "Your buddy bob is online"));
    // Said once: a second "online" for the same buddy shows nothing.
    f.Feed(1, {{"7", "alice"}});
    // Still two lines: a repeated online notice for alice adds nothing.
    EXPECT_EQ(f.ViewLines().size(), 2);

    f.ClearView();
    // Key 10 is the state and key 19 its custom text. State 99 has no fixed text, so "Gaming" is
    // shown, as in the table above.
    f.Feed(3, {{"7", "alice"}, {"10", "99"}, {"19", "Gaming"}, {"47", "1"}});
    f.Feed(3, {{"7", "bob"}, {"10", "2"}});
    f.Feed(2, {{"7", "alice"}});
    EXPECT_THAT(f.ViewLines(),
        ElementsAre(
            "Your buddy alice is away (Gaming)", "Your buddy bob is away (Busy)", "Your buddy alice has gone offline"));
    // Each row of the online table holds the name, the state number and the bracketed reason.
    // alice is gone from it after service 2.
    KeyedCollection& online = f.t.client.Context().OnlineBuddies();
    EXPECT_FALSE(online.Exists("alice"));
    EXPECT_EQ(online.Item("bob").value<QList<QByteArray>>(), (QList<QByteArray>{"bob", "2", "(Busy)"}));

    // With "BuddyMovement" set the table still follows, silently.
    f.ClearView();
    // With BuddyMovement at "1" the view stays empty, but alice is still put back in the table.
    f.Set(Setting::BuddyMovement, "1");
    f.Feed(1, {{"7", "alice"}});
    EXPECT_THAT(f.ViewLines(), IsEmpty());
    EXPECT_TRUE(online.Exists("alice"));
}

TEST(MessengerPresence, HighlightAndSpeech)
{
    MessengerFixture f;
    f.Set(Setting::HighlightBuddies, "1");
    f.Set(Setting::BuddyRead, "1");
    // The room join puts amy in the user list first, so the highlight has a user to mark. The
    // calls made by the join are cleared before the presence packets.
    f.Feed(152, {{"104", "Lobby:1"}, {"128", "1"}, {"108", "1"}, {"109", "amy"}});
    f.hand.calls.clear();
    f.Feed(1, {{"7", "amy"}});
    // With HighlightBuddies set, coming online highlights amy and service 2 removes the highlight.
    // With BuddyRead set, the online line becomes one Speak hand-off.
    EXPECT_TRUE(f.users.IsHighlighted("amy"));
    EXPECT_THAT(f.hand.calls, ElementsAre("Speak amy is online"));
    f.Feed(2, {{"7", "amy"}});
    EXPECT_FALSE(f.users.IsHighlighted("amy"));
}

// 16 and -16 share a text. An unlisted code such as 7 gets the generic text with its number in it.
TEST(MessengerErrors, EveryCodeText)
{
    const std::pair<int, const char*> cases[] = {
        {16, "You are already in the room."},
        {-16, "You are already in the room."},
        {-11, "That person is not online."},
        {-15, "Error: Cannot Join Room. Please try another room."},
        {-2, "Room creation failed."},
        {-35, "Error: Cannot Join Room - Room is Full. Please try another room."},
        {-33, "Error: Cannot Join Room - Room is Private. Please try another room."},
        {7, "Error 7. Please try logging on again"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(YmsgErrorText(code), text) << code;

    // Key 114 of services 75, 151, 169, of an unlisted service and of a room join.
    MessengerFixture f;
    // Five packets give exactly four lines, the last being code 7's text. Two packets carry a 7
    // and one carries an "x", yet only one such line appears.
    f.Feed(75, {{"114", "-35"}});
    f.Feed(151, {{"114", "-11"}});
    f.Feed(169, {{"114", "-2"}});
    f.Feed(200, {{"114", "7"}, {"114", "x"}});
    f.Feed(24, {{"114", "7"}}); // no handling of its own
    EXPECT_THAT(
        f.ViewLines(), ElementsAre(YmsgErrorText(-35), YmsgErrorText(-11), YmsgErrorText(-2), YmsgErrorText(7)));
}

// Each service-85 packet adds its key-87 group lines to a pending list. Only key 88 hands off the
// whole list, joined by "|" without the trailing newline, and marks the session logged on.
TEST(MessengerBuddyList, CollectedUntilTheEndKeyAndRebuiltWhole)
{
    MessengerFixture f;
    ASSERT_TRUE(f.Connect());
    f.Feed(85, {{"87", "Friends:alice,bob\n"}});
    // Nothing is handed off yet, because the first packet had no key 88.
    EXPECT_THAT(f.hand.calls, IsEmpty());
    f.Feed(85, {{"87", "Work:carol\n"}, {"88", ""}});
    EXPECT_THAT(f.hand.calls, ElementsAre("Buddies Friends:alice,bob|Work:carol"));
    EXPECT_TRUE(f.State().loggedOn);

    // Service 10 asks for the list again; the answer replaces the list, no group twice.
    f.hand.calls.clear();
    // Service 10 makes the client send "85:1=me", which the fake server sees as the third packet.
    f.Feed(10, {{"7", "alice"}});
    ASSERT_TRUE(f.server.WaitForPackets(3));
    EXPECT_EQ(f.Sent().last(), "85:1=me");
    f.Feed(85, {{"87", "Friends:alice,dave\n"}, {"88", ""}});
    EXPECT_THAT(f.hand.calls, ElementsAre("Buddies Friends:alice,dave"));
    // The new list replaced the old one: one Friends group, not two.
    ASSERT_EQ(f.State().buddies.size(), 1);

    // Added by the server's confirmation, once.
    f.hand.calls.clear();
    // Service 131 uses key 65 for the group and key 7 for the name. The repeated confirmation
    // hands off nothing more.
    f.Feed(131, {{"65", "Friends"}, {"7", "erin"}});
    f.Feed(131, {{"65", "Friends"}, {"7", "erin"}});
    EXPECT_THAT(f.hand.calls, ElementsAre("AddToGroup Friends|erin"));
    // Removed: gone from the online table.
    f.Feed(132, {{"7", "alice"}});
    EXPECT_FALSE(f.t.client.Context().OnlineBuddies().Exists("alice"));
    f.Feed(134, {{"7", "zed"}});
    EXPECT_EQ(f.LastLine(), "You have been removed from zed's buddy list");
}

TEST(MessengerBuddyList, ListsNeverPileUpAndTheirTextIsBounded)
{
    MessengerFixture f;
    ASSERT_TRUE(f.Connect());
    // Lists the server sends on its own, one after another: each one replaces the last.
    for (const char* list : {"Friends:alice,bob\n", "Friends:zoe\n", "Work:carol\n"}) {
        f.hand.calls.clear();
        f.Feed(85, {{"87", list}, {"88", ""}});
        // Every complete list gives its own hand-off. chopped(1) drops the newline that the
        // handed-off text does not keep.
        EXPECT_THAT(f.hand.calls, ElementsAre("Buddies " + QByteArray(list).chopped(1))) << list;
    }
    // A list text past its bound: what came before it stays, the rest is left out.
    f.hand.calls.clear();
    f.Feed(85, {{"87", "Friends:ann\n"}});
    // This line is longer than kMaxBuddyListText, so it is left out. The earlier "Friends:ann"
    // line survives until the end key in the next packet.
    f.Feed(85, {{"87", "Huge:" + QByteArray(MessengerState::kMaxBuddyListText, 'x') + "\n"}});
    f.Feed(85, {{"88", ""}});
    EXPECT_THAT(f.hand.calls, ElementsAre("Buddies Friends:ann"));

    // Presence of ever new names is remembered up to a bound.
    for (int i = 0; i < MessengerState::kMaxBuddyPresence + 100; ++i)
        f.Feed(1, {{"7", "name" + QByteArray::number(i)}});
    // After kMaxBuddyPresence + 100 distinct names, the presence table holds exactly
    // kMaxBuddyPresence of them.
    EXPECT_EQ(f.State().buddyOnline.size(), MessengerState::kMaxBuddyPresence);
}

TEST(MessengerBuddyList, TextsParse)
{
    // Only lines between BEGIN BUDDYLIST and END BUDDYLIST become groups. Lines with no names or
    // no colon are dropped. A repeated group is merged without duplicates, so a,b then c,a gives
    // a,b,c. The first line after BEGIN IDENTITIES becomes the identities.
    const BuddyListText list = ParseBuddyListText(
        "junk\r\nBEGIN BUDDYLIST\r\nFriends:a,b\r\nEmpty:\r\nno colon\r\nFriends:c,a\r\nEND BUDDYLIST\r\n"
        "BEGIN IDENTITIES\r\nme,Me2\r\nOut:x\r\n");
    EXPECT_EQ(list.groups, (QList<BuddyGroup>{{"Friends", {"a", "b", "c"}}}));
    EXPECT_EQ(list.identities, "me,Me2");

    // A name followed by brackets gets child rows and true in its third field: a holds b and c,
    // and c holds d. Empty items between commas are skipped.
    EXPECT_EQ(ParseNestedList("a(b,c(d)),e,,"),
        (QList<NestedRow>{{"a", {{"b", {}, false}, {"c", {{"d", {}, false}}, true}}, true}, {"e", {}, false}}));
    // Only names that carry brackets are returned, here Friends and bob; carol has none. Text
    // without a comma gives nothing.
    EXPECT_EQ(BuddyGroupTextOnline("3,Friends(),bob(x),carol"), (QList<QByteArray>{"Friends", "bob"}));
    EXPECT_TRUE(BuddyGroupTextOnline("no comma").isEmpty());
    // Unbalanced and very deep text: one pass, bounded depth.
    EXPECT_EQ(ParseNestedList("a(b"), (QList<NestedRow>{{"a", {{"b", {}, false}}, true}}));
    EXPECT_EQ(ParseNestedList(")a)"), (QList<NestedRow>{{"a", {}, false}}));
    // Even with 200000 brackets on each side, the parse yields one row, and its chain of first
    // children stays within kMaxNesting.
    const QList<NestedRow> deep = ParseNestedList(QByteArray(200000, '(') + "x" + QByteArray(200000, ')'));
    ASSERT_EQ(deep.size(), 1);
    int depth = 0;
    // Walks down the first children, counting levels until a row has none.
    for (const NestedRow* r = &deep[0]; !r->rows.isEmpty(); r = &r->rows[0])
        ++depth;
    EXPECT_LE(depth, kMaxNesting);
}

TEST(MessengerPm, ShownInTheMainViewWhenConversationsAreOff)
{
    MessengerFixture f;
    // The client's own road, with private messages set to show in the main view.
    f.t.client.Messenger().Handoffs().Use(nullptr);
    f.t.client.Context().Settings().Write(Setting::PMWindowState, "0");
    f.Feed(6, {{"4", "alice"}, {"5", "me"}, {"14", "hello there"}});
    f.Feed(32, {{"4", "bob"}, {"14", "web hello"}});
    f.Ignore("carol");
    f.Feed(6, {{"4", "carol"}, {"14", "spam"}});
    EXPECT_THAT(f.ViewLines(), ElementsAre(HasSubstr("alice"), HasSubstr("bob")));
    EXPECT_THAT(f.ViewLines()[0].toStdString(), HasSubstr("hello there"));
    // LastPmSender is bob, the service-32 sender. Ignored carol's later message does not replace
    // it.
    EXPECT_EQ(f.Session().LastPmSender, "bob");

    // The hand-offs get them.
    f.t.client.Messenger().Handoffs().Use(&f.hand);
    // Once hand-offs are set, a message goes to them as "IM sender|text".
    f.Feed(6, {{"4", "alice"}, {"14", "again"}});
    EXPECT_THAT(f.hand.calls, ElementsAre("IM alice|again"));
}

TEST(MessengerNotices, MailRequestsRefusalsAndInvitations)
{
    MessengerFixture f;
    // The client's own road without windows: requests and invitations are lines of the main view.
    ASSERT_TRUE(f.Connect());
    f.t.client.Messenger().Handoffs().Use(nullptr);
    // Service 11 key 9 is the new-mail count.
    f.Feed(11, {{"9", "3"}});
    EXPECT_EQ(f.LastLine(), "You have 3 new messages in your mailbox");
    // Service 15 with key 14 is a buddy request. The line names the requester and includes the
    // request text.
    f.Feed(15, {{"1", "me"}, {"3", "alice"}, {"14", "add me please"}});
    EXPECT_THAT(f.LastLine().toStdString(), HasSubstr("alice added you as a buddy on "));
    EXPECT_THAT(f.LastLine().toStdString(), HasSubstr("add me please"));
    f.Feed(157, {{"104", "Lobby:2"}, {"117", "come over"}, {"119", "bob"}, {"129", "77"}});
    EXPECT_THAT(f.LastLine().toStdString(), HasSubstr("bob invites you to Lobby:2"));
    f.t.client.Messenger().Handoffs().Use(&f.hand);
    f.Feed(157, {{"104", "Lobby:2"}, {"117", "come over"}, {"119", "bob"}, {"129", "77"}});
    // The invite hand-off joins, with "|": the sender, the room, the shown line with key 117's
    // message after CRLF, and key 129.
    EXPECT_THAT(f.hand.calls, ElementsAre("Invite bob|Lobby:2|bob invites you to Lobby:2\r\ncome over|77"));
    f.t.client.Messenger().Handoffs().Use(nullptr);
    f.Ignore("eve");
    f.ClearView();
    // An invitation from the ignored eve shows nothing.
    f.Feed(157, {{"104", "Lobby:2"}, {"119", "eve"}});
    EXPECT_THAT(f.ViewLines(), IsEmpty());

    // A refusal is a box, and the buddy states are asked for again.
    f.Feed(15, {{"3", "carol"}, {"14", "no thanks"}});
    // This service-15 packet, unlike the request above, has no key 1. It is shown as a message
    // box, and "10:0=me" follows as the second packet sent.
    EXPECT_THAT(
        f.t.Boxes(), ElementsAre("VesperVovu|carol has denied your request with the following reason:\nno thanks"));
    ASSERT_TRUE(f.server.WaitForPackets(2));
    EXPECT_EQ(f.Sent().last(), "10:0=me");
    // A buddy request with key 8 says the buddy is online.
    f.ClearView();
    f.Feed(15, {{"7", "dave"}, {"8", "1"}});
    EXPECT_EQ(f.LastLine(), "Your buddy dave is online");
}

TEST(MessengerRoom, JoinEnterTalkLeave)
{
    MessengerFixture f;
    ASSERT_TRUE(f.Connect());
    // Key 104 is the room as base:number, 105 the topic, 129 the space id and 108 the user count.
    // Each 109 is a user, and the keys 141, 142 and 113 after it describe that user.
    f.Feed(152,
        {{"104", "Lobby:1"}, {"105", "Welcome all"}, {"128", "1600326591"}, {"129", "1600326591"}, {"61", "0"},
            {"108", "3"}, {"109", "me"}, {"109", "alice"}, {"141", "Al\xC3\xA9"}, {"142", "Paris"}, {"113", "1104"},
            {"109", "bob"}, {"113", "1088"}});
    VovuSession& s = f.Session();
    EXPECT_EQ(s.RoomName, "Lobby:1");
    EXPECT_EQ(s.RoomBase, "Lobby");
    EXPECT_EQ(s.RoomNumber, 1);
    EXPECT_EQ(s.MessengerRoomTopic, "Welcome all");
    EXPECT_EQ(s.MessengerRoomSpaceId, "1600326591");
    EXPECT_THAT(f.ListNames(), ElementsAre("alice", "bob", "me")); // sorted
    // The nickname keeps the UTF-8 it came in; the views read it as such.
    EXPECT_EQ(f.users.GetUserAttribute("alice", "Nickname"), "Al\xC3\xA9");
    EXPECT_EQ(f.users.GetUserAttribute("alice", "Location"), "Paris");
    // Capabilities 1104 gives icon 14 and webcam "1". bob's 1088, which is 16 less, gives icon 13.
    EXPECT_EQ(f.users.UserIcon("alice"), 14);
    EXPECT_EQ(f.users.GetUserAttribute("alice", "webcam"), "1");
    EXPECT_EQ(f.users.UserIcon("bob"), 13);
    EXPECT_THAT(f.hand.calls, ElementsAre("History Lobby:1"));
    // The join hands off "History" with the room name. It shows the topic, then the users in the
    // order received, while the list itself is sorted.
    EXPECT_THAT(f.ViewLines(), ElementsAre("Welcome all", "You see here:", "me, alice, bob"));

    // Users entering an occupied room; one who follows an ignored user enters silently.
    f.ClearView();
    f.Ignore("eve");
    // carol's single entry shows "carol enters". In the two-user packet eve comes first, and
    // neither eve nor frank gets a line, though both are listed.
    f.Feed(152, {{"104", "Lobby:1"}, {"108", "1"}, {"109", "carol"}});
    f.Feed(152, {{"104", "Lobby:1"}, {"108", "2"}, {"109", "eve"}, {"109", "frank"}});
    EXPECT_THAT(f.ViewLines(), ElementsAre("carol enters"));
    EXPECT_THAT(f.ListNames(), ElementsAre("alice", "bob", "carol", "eve", "frank", "me"));

    // Talk, emote; an ignored user's line is dropped.
    f.ClearView();
    f.hand.calls.clear();
    // Key 124 picks the form: 1 gives "says,", 2 gives an emote of name then text. Each shown line
    // also goes to the Sounds hand-off.
    f.Feed(168, {{"104", "Lobby:1"}, {"109", "alice"}, {"117", "hi all"}, {"124", "1"}});
    f.Feed(168, {{"104", "Lobby:1"}, {"109", "bob"}, {"117", "waves"}, {"124", "2"}});
    f.Feed(168, {{"104", "Lobby:1"}, {"109", "eve"}, {"117", "spam"}, {"124", "1"}});
    EXPECT_THAT(f.ViewLines(), ElementsAre("alice says, hi all", "bob waves"));
    EXPECT_THAT(f.hand.calls, ElementsAre("Sounds hi all", "Sounds waves"));

    // Leaving.
    f.ClearView();
    // Service 155 removes the user from the list and shows a leave line.
    f.Feed(155, {{"104", "Lobby:1"}, {"109", "carol"}});
    EXPECT_THAT(f.ViewLines(), ElementsAre("carol leaves"));
    EXPECT_THAT(f.ListNames(), ElementsAre("alice", "bob", "eve", "frank", "me"));
}

TEST(MessengerRoom, NewRoomWithoutCategoryStopsAtTheCount)
{
    MessengerFixture f;
    f.Session().RoomName = "Old:2";
    // A join for a room other than the current one, here with key 128 set to 5, changes neither
    // the room nor the list. The History hand-off names the old room.
    f.Feed(152, {{"104", "New:1"}, {"108", "1"}, {"128", "5"}, {"109", "zed"}});
    EXPECT_EQ(f.Session().RoomName, "Old:2");
    EXPECT_THAT(f.ListNames(), IsEmpty());
    EXPECT_THAT(f.hand.calls, ElementsAre("History Old:2"));
}

TEST(MessengerRoom, WebcamMarksFollowCapabilities)
{
    MessengerFixture f;
    f.Feed(152, {{"104", "Lobby:1"}, {"128", "1"}, {"108", "1"}, {"109", "alice"}, {"113", "1104"}});
    EXPECT_EQ(f.users.UserIcon("alice"), 14);
    // The icon and the webcam mark follow a later change of Capabilities, not only the join. Going
    // from 1104 to 1088 (a difference of 16) switches icon 14 to 13 and webcam to "0".
    f.users.SetUserAttribute("alice", "Capabilities", "1088");
    EXPECT_EQ(f.users.UserIcon("alice"), 13);
    EXPECT_EQ(f.users.GetUserAttribute("alice", "webcam"), "0");
    f.users.SetUserAttribute("alice", "Capabilities", "1120"); // differs by 32: no change
    EXPECT_EQ(f.users.UserIcon("alice"), 13);
}

// Short, cut and senseless packets are dropped or read as far as they go; the next packet is
// handled as usual.
TEST(MessengerRobustness, MalformedPacketsNeverHoldUpTheNext)
{
    // Each malformed packet is followed by a good service-11 packet. The mail line it produces
    // proves that the good packet was still read.
    MessengerFixture f;
    const QByteArray good = MessengerFixture::Packet(11, {{"9", "1"}});
    QByteArray noValue = MessengerFixture::Packet(152, {{"104", "R:1"}, {"128", "1"}, {"108", "1"}});
    noValue.append("109"); // a key at the very end, no value
    // Byte 9 is reset to the size past the first 20 bytes, so the appended "109" lies inside the
    // packet's declared length.
    noValue[9] = char(noValue.size() - 20);
    // The cases cover unknown keys, empty and non-numeric values, a cut UTF-8 byte, packets with
    // no fields, an end key with no list, a bracket key, and a bare 10-byte header.
    const QByteArray cases[] = {
        MessengerFixture::Packet(152, {{"x", "y"}, {"109", "a"}, {"141", ""}}),
        MessengerFixture::Packet(152, {{"109", ""}, {"113", "zz"}, {"141", "\xC3"}}),
        MessengerFixture::Packet(168, {}),
        MessengerFixture::Packet(3, {{"7", "a"}, {"10", "notanumber"}}),
        MessengerFixture::Packet(87, {{"94", "short"}}),
        MessengerFixture::Packet(85, {{"88", ""}}),
        MessengerFixture::Packet(15, {}),
        MessengerFixture::Packet(150, {{"(((", ""}}),
        noValue,
        QByteArray("YMSG\0\0\0\0\0\0", 10),
    };
    for (const QByteArray& bad : cases) {
        f.ClearView();
        f.FeedBytes(bad);
        f.FeedBytes(good);
        // The bad packet's hex goes into the failure message.
        EXPECT_EQ(f.LastLine(), "You have 1 new messages in your mailbox") << bad.toHex().toStdString();
    }
}

} // namespace
