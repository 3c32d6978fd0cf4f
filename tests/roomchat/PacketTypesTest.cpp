// Every packet type of the dispatch table, from its bytes to what the chat view, the desktop and
// the later subsystems get.
#include "DispatchTestKit.h"

#include "display/MarkupCodes.h"
#include "people/PrivateMessages.h"
#include "wire/Base32.h"

#include <gtest/gtest.h>

namespace {

using SettingValue = std::pair<const SettingKey*, QByteArray>;

// One row of the table: a packet type and its fields, the main-view lines and hand-off calls it
// must produce, and the boxes (as "title|text") and settings it needs. The last two default to
// empty, so most rows give five values, and a row with settings spells out an empty boxes list
// first.
struct PacketCase {
    const char* what;
    quint8 type;
    QList<QByteArray> fields;
    QByteArrayList lines; // of the main view
    QByteArrayList calls; // hand-offs
    QStringList boxes = {};
    QList<SettingValue> settings = {};
};

// gtest finds this PrintTo by argument-dependent lookup in the same namespace, so a failing row is
// reported by its `what` label instead of as a dump of its fields.
void PrintTo(const PacketCase& c, std::ostream* os)
{
    *os << c.what;
}

// Holds no state of its own: each test builds a fresh DispatchFixture, so no row sees what an
// earlier row left behind.
class PacketTypes : public ::testing::TestWithParam<PacketCase> { };

TEST_P(PacketTypes, ReachTheirHandlers)
{
    // The settings are written before the packet is fed because the handlers read them while
    // dispatching; "user leaves unannounced" differs from "user leaves" only by Movement "1",
    // which removes the "bob leaves" line.
    const PacketCase& c = GetParam();
    DispatchFixture f;
    for (const auto& [key, value] : c.settings)
        f.Set(*key, value);
    f.Feed(c.type, c.fields);
    // All three outputs are compared in full, so an empty expectation means nothing at all reached
    // that output, not merely that the wanted value is missing.
    EXPECT_EQ(f.ViewLines(), c.lines);
    EXPECT_EQ(f.hand.calls, c.calls);
    EXPECT_EQ(f.Boxes(), c.boxes);
}

// Named once so that the buddy-list row's first field and its expected call "Buddies me|..." stay
// the same text.
const QByteArray kMe = "me";

// Neighbouring rows differ in a single field or setting to pin down each choice: "hi\r\n" loses
// its CR LF, while a bare "\r\n" shows no line yet still reaches Sounds unchanged; a tab becomes a
// space and the empty style codes vanish, so "a\tb" plus the codes plus "c" shows as "a bc";
// YahooDice "1" hides the dice line while "-1" still shows it; for 0x46, "get messenger now" is
// hidden but "Get Messenger" is shown; and in the buddy list the trailing name "cy" with no value
// becomes "cy=".
INSTANTIATE_TEST_SUITE_P(Table, PacketTypes,
    ::testing::Values(
        PacketCase{"logged out", 0x02, {"You were logged out"}, {}, {}, {"VesperVovu|You were logged out"}},
        PacketCase{"user leaves", 0x12, {"Lobby:3", "bob"}, {"bob leaves"}, {}},
        PacketCase{"user leaves unannounced", 0x12, {"Lobby:3", "bob"}, {}, {}, {}, {{&Setting::Movement, "1"}}},
        PacketCase{"invited notice", 0x17, {"carol has been invited to join this room"},
            {"carol has been invited to join this room"}, {}},
        PacketCase{"invitation", 0x17, {"Come and chat", "Den:1", "carol"}, {}, {"Invite carol|Den:1|Come and chat"}},
        PacketCase{"invitation without text", 0x17, {"", "Den:1", "carol"}, {}, {}},
        PacketCase{"away status", 0x21, {"bob", "Lobby:3", "10", "gone fishing"}, {}, {"Away 10|bob|gone fishing"}},
        PacketCase{"away status that is no number", 0x21, {"bob", "Lobby:3", "x", "gone"}, {}, {}},
        PacketCase{"talk", 0x41, {"Lobby:3", "bob", "hello"}, {"bob says, hello"}, {"Sounds hello"}},
        PacketCase{"talk with avatar", 0x41, {"Lobby:3", "bob", "hello", "av7"}, {"bob says, hello"},
            {"Sounds hello", "Avatar av7"}},
        PacketCase{"talk as the emote setting says", 0x41, {"Lobby:3", "bob", "hello"}, {"bob: hello"},
            {"Sounds hello"}, {}, {{&Setting::EmoteSame, "1"}}},
        PacketCase{"talk of one field", 0x41, {"Server says hi"}, {"Server says hi"}, {}},
        PacketCase{"blank talk", 0x41, {"Lobby:3", "bob", " \t  "}, {}, {}},
        PacketCase{"talk of empty styles only", 0x41, {"Lobby:3", "bob", "\x1b[^^m \x1b[!^^m"}, {}, {}},
        PacketCase{"talk: tabs and empty styles", 0x41, {"Lobby:3", "bob", "a\tb\x1b[^^m\x1b[!^^mc"},
            {"bob says, a bc"}, {"Sounds a bc"}},
        PacketCase{"talk ending in CR LF", 0x41, {"Lobby:3", "bob", "hi\r\n"}, {"bob says, hi"}, {"Sounds hi"}},
        PacketCase{"talk of just CR LF keeps it", 0x41, {"Lobby:3", "bob", "\r\n"}, {}, {"Sounds \r\n"}},
        PacketCase{"emote-style talk", 0x42, {"Lobby:3", "bob", "ponders\tthis"}, {"bob ponders this"},
            {"Sounds ponders this"}},
        PacketCase{"blank emote-style talk", 0x42, {"Lobby:3", "bob", "\t"}, {}, {}},
        PacketCase{"emote", 0x43, {"Lobby:3", "bob", "waves\r\n"}, {"bob waves"}, {"Sounds waves"}},
        PacketCase{"emote with avatar", 0x43, {"Lobby:3", "bob", "waves", "av2"}, {"bob waves"},
            {"Sounds waves", "Avatar av2"}},
        PacketCase{"blank emote of three fields", 0x43, {"Lobby:3", "bob", "  "}, {}, {}},
        PacketCase{"emote snippet codes", 0x43,
            {"Lobby:3", "bob", "\x1b[%m\x1b[38m\x1b[1mhugs \x1b[*m\x1b[36m\x1b[x1mall"}, {"bob hugs all"},
            {"Sounds \x1b[%m\x1b[38m\x1b[1mhugs \x1b[*m\x1b[36m\x1b[x1mall"}},
        PacketCase{"notice with icon", 0x44, {"The room is moderated"}, {"  The room is moderated"}, {}},
        PacketCase{"ticker notice", 0x44, {"Stock TICKER up"}, {}, {}},
        PacketCase{"messenger notice with icon", 0x44, {"Get Messenger"}, {}, {}},
        PacketCase{"notice", 0x46, {"Welcome"}, {"Welcome"}, {}},
        PacketCase{"messenger notice", 0x46, {"get messenger now"}, {}, {}},
        PacketCase{"Messenger notice in capitals", 0x46, {"Get Messenger"}, {"Get Messenger"}, {}},
        PacketCase{"dice", 0x47, {"bob", "bob rolled 6"}, {"bob rolled 6"}, {}},
        PacketCase{"dice hidden", 0x47, {"bob", "bob rolled 6"}, {}, {}, {}, {{&Setting::YahooDice, "1"}}},
        PacketCase{"dice shown at 0 and below", 0x47, {"bob", "bob rolled 6"}, {"bob rolled 6"}, {}, {},
            {{&Setting::YahooDice, "-1"}}},
        PacketCase{"buddy list", 0x68, {kMe, "amy", "1", "ben", "0", "cy"}, {}, {"Buddies me|amy=1|ben=0|cy="}},
        PacketCase{"new mail", 0x69, {"3"}, {"You have 3 new messages in Yahoo! Mail ( https://mail.yahoo.com/ )"}, {}},
        PacketCase{"server line", 0x7A, {"Server text"}, {"Server text"}, {}},
        PacketCase{"event with icon", 0x7C, {"1", "bob", "danced"}, {"  bob danced"}, {"Sounds danced"}},
        PacketCase{
            "event with icon and lead text", 0x7C, {"2", "bob", "danced", "*"}, {"  bob *danced"}, {"Sounds danced"}},
        PacketCase{"event whose icon is no number", 0x7C, {"x", "bob", "danced"}, {}, {"Sounds danced"}},
        PacketCase{"event of one field", 0x7C, {"Just text"}, {"Just text"}, {}},
        PacketCase{"room user list", 0xC8, {"Lobby:3", "", "amy,ben"}, {"Currently Logged in:", "amy,ben"}, {}},
        PacketCase{"room list", 0xC9, {"a", "b", "Lobby:1,Den:2"}, {}, {"RoomList Lobby:1,Den:2"}},
        PacketCase{"address for the own browser", 0xDB, {"https://example.com/"}, {}, {"Browser https://example.com/"},
            {}, {{&Setting::Browser, "1"}}},
        PacketCase{"server text", 0xDC, {"Hello there"}, {"Hello there"}, {}},
        PacketCase{"unlisted: logged on elsewhere", 0x1E, {"You are Logged on elsewhere"},
            {"You are Logged on elsewhere"}, {}, {"VesperVovu|Yahoo! Vovu: You are Logged on elsewhere"}},
        PacketCase{"unlisted: other text", 0x1E, {"whatever"}, {}, {}},
        PacketCase{"unlisted without fields", 0x1E, {}, {}, {}},
        PacketCase{"unlisted: log-off on a server without auto reconnect", 0x1E, {"Logoff successful"}, {}, {"Logon"},
            {}, {{&Setting::AutoReconnect, "0"}}}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in a parameter name, so each other
        // character becomes '_': "talk: tabs and empty styles" becomes
        // "talk__tabs_and_empty_styles". The labels must therefore stay distinct after this
        // mapping, which still holds for "messenger notice" and "Messenger notice in capitals"
        // because case is kept.
        QByteArray name = info.param.what;
        for (char& ch : name) {
            // The byte is cast to unsigned char because std::isalnum is undefined for negative
            // values, which a byte above 0x7F would give where char is signed.
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name.toStdString();
    });

TEST(PacketTypes, TheWarningOfALogOnElsewhereIsAWarning)
{
    DispatchFixture f;
    // "LOGGED OFF" in capitals is enough for 0x1E to raise exactly one box, and that box is
    // flagged as a warning.
    f.Feed(0x1E, {"LOGGED OFF"});
    ASSERT_EQ(f.t.prompter.boxes.size(), 1);
    EXPECT_TRUE(f.t.prompter.boxes[0].warning);
}

TEST(PacketTypes, AWebAddressGoesToTheDesktop)
{
    DispatchFixture f;
    // Without the Browser setting, 0xDB opens the address through the prompter with its query
    // intact and makes no hand-off. The table row that sets Browser "1" shows the other branch,
    // where the address goes to the "Browser" hand-off instead.
    f.Feed(0xDB, {"https://example.com/page?a=1"});
    EXPECT_EQ(f.t.prompter.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/page?a=1"))});
    EXPECT_TRUE(f.hand.calls.isEmpty());
}

// A packet repeated at once is dropped, except room entries (see RoomFull.ARepeatedPacketAsksAgain).
TEST(PacketTypes, ARepeatedTalkPacketShowsOnce)
{
    DispatchFixture f;
    f.Feed(0x41, {"Lobby:3", "bob", "hello"});
    f.Feed(0x41, {"Lobby:3", "bob", "hello"});
    f.Feed(0x41, {"Lobby:3", "amy", "hello"});
    // Only a packet equal to the one just before it is dropped: bob's third line follows amy's and
    // is shown, so the view holds three of the four feeds.
    f.Feed(0x41, {"Lobby:3", "bob", "hello"});
    EXPECT_EQ(f.ViewLines(), (QByteArrayList{"bob says, hello", "amy says, hello", "bob says, hello"}));
}

TEST(PacketTypes, TalkSetsTheCurrentMessageAndOtherPacketsClearIt)
{
    DispatchFixture f;
    f.Feed(0x41, {"Lobby:3", "bob", "hello"});
    // Talk records its own packet type in decimal (65 is 0x41), along with sender and text; the
    // emote then overwrites it with 67 (0x43).
    EXPECT_EQ(f.Session().CurrentMessage.kind, 65);
    EXPECT_EQ(f.Session().CurrentMessage.sender, "bob");
    EXPECT_EQ(f.Session().CurrentMessage.text, "hello");
    f.Feed(0x43, {"Lobby:3", "amy", "waves"});
    EXPECT_EQ(f.Session().CurrentMessage.kind, 67);
    EXPECT_EQ(f.Session().CurrentMessage.sender, "amy");
    f.Feed(0x7A, {"Server text"});
    // After the server line the kind is 113, not the packet type, and sender and text are emptied
    // rather than kept from the emote.
    EXPECT_EQ(f.Session().CurrentMessage.kind, 113);
    EXPECT_TRUE(f.Session().CurrentMessage.sender.isEmpty());
    EXPECT_TRUE(f.Session().CurrentMessage.text.isEmpty());
}

TEST(PacketTypes, ALeavingUserLeavesTheListAndIsFollowed)
{
    DispatchFixture f;
    // The names are separated by \x01; ListNames comes back sorted, which is why "amy" precedes
    // "me" after bob leaves.
    f.users.PopulateUserList(QByteArray("me\x01"
                                        "bob\x01"
                                        "amy"));
    // FollowedUser is stored in capitals while the packet says "bob", yet "Goto bob" follows with
    // the name as sent, so the match ignores case.
    f.Session().FollowedUser = "BOB";
    f.Feed(0x12, {"Lobby:3", "bob"});
    EXPECT_EQ(f.ListNames(), (QByteArrayList{"amy", "me"}));
    EXPECT_EQ(f.hand.calls, QByteArrayList{"Goto bob"});
    f.Feed(0x12, {"Lobby:3", "amy"});
    // Amy is not followed, so her leaving adds no second call.
    EXPECT_EQ(f.hand.calls, QByteArrayList{"Goto bob"});
}

TEST(PacketTypes, AUserListForTheOnlineWindowFillsIt)
{
    DispatchFixture f("VCHT");
    f.Session().WhoRequestPending = true;
    // While WhoRequestPending is set, the list fills the online window, sorted without regard to
    // case ("Amy" before "ben"), instead of the main view, and the flag is cleared.
    f.Feed(0xC8, {"Lobby:3", "", "ben,Amy,cy"});
    EXPECT_FALSE(f.Session().WhoRequestPending);
    EXPECT_EQ(f.users.Online().Names(), (QList<QByteArray>{"Amy", "ben", "cy"}));
    EXPECT_TRUE(f.ViewLines().isEmpty());
    // The next list is shown.
    f.Feed(0xC8, {"Lobby:3", "", "dee"});
    // Because the flag was cleared by the previous list, this one reaches the main view as usual.
    EXPECT_EQ(f.ViewLines(), (QByteArrayList{"Currently Logged in:", "dee"}));
}

// Field 0 is the sender of a private message; fields 3 on are the secure-channel data.
TEST(PrivateMessages, ReachThePrivateMessagePart)
{
    // The cases show which secure-channel fields survive: two plain fields are joined by \x01,
    // while a field holding a colon is dropped, so "k1","host:80" keeps "k1" and a lone "a:b"
    // leaves the key part empty.
    const struct {
        QList<QByteArray> fields;
        QByteArray call;
    } cases[] = {
        {{"bob", "me", "hi"}, "IM bob|hi|"},
        {{"bob", "me", "hi", "k1", "k2"}, "IM bob|hi|k1\x01k2"},
        {{"bob", "me", "hi", "k1", "host:80"}, "IM bob|hi|k1"},
        {{"bob", "me", "hi", "a:b"}, "IM bob|hi|"},
    };
    for (const auto& c : cases) {
        DispatchFixture f;
        f.Feed(0x45, c.fields);
        // The Sounds call always comes before the IM call, and each case uses a fresh fixture so
        // the calls list holds only these two.
        EXPECT_EQ(f.hand.calls, (QByteArrayList{"Sounds hi", c.call})) << c.call.toStdString();
        EXPECT_EQ(f.Session().LastPmSender, "bob");
        EXPECT_EQ(f.Session().LastReceivedText, "hi");
        // 69 is the private-message type 0x45 in decimal.
        EXPECT_EQ(f.Session().CurrentMessage.kind, 69);
        EXPECT_EQ(f.Session().CurrentMessage.sender, "bob");
    }
}

// The client's own road: a conversation with "PMWindowState" 1, the main view with 0.
TEST(PrivateMessages, TheClientsRoadShowsThemInAConversationOrTheMainView)
{
    DispatchFixture f;
    // Use(nullptr) detaches the test's recorder of hand-offs, so the client's own handling runs
    // and its results land in the conversation list and the main view.
    f.t.client.RoomChat().Handoffs().Use(nullptr);
    f.Feed(0x45, {"bob", "me", "psst"});
    EXPECT_TRUE(f.ViewLines().isEmpty());
    PmConversation* bob = f.t.client.Pms().Find("bob");
    ASSERT_NE(bob, nullptr);
    // With the default PMWindowState the message goes to a conversation found by the sender's
    // name, and the main view stays empty.
    EXPECT_EQ(bob->Transcript().LineText(0), "bob: psst");
    f.Set(Setting::PMWindowState, "0");
    f.Feed(0x45, {"carl", "me", "psst"});
    EXPECT_EQ(f.ViewLines(), QByteArrayList{"carl tells you, psst"});
}

TEST(PrivateMessages, AFileOfferReachesTheOfferHandlingUnshown)
{
    DispatchFixture f;
    // The offer is an extension tag that carries the file-offer mark and a Base32-encoded address;
    // the handler must decode it back to the plain URL.
    const QByteArray offer =
        ExtensionTag({"", "", kFileOfferMark.toByteArray(), Base32Encode("http://10.0.0.2:8080/f")});
    f.Feed(0x45, {"bob", "me", "file for you " + offer});
    // The offer reaches the offer handling as "sender|address", shows nothing and makes no
    // hand-off, yet LastPmSender is still updated below.
    EXPECT_EQ(f.offers.offers, QByteArrayList{"bob|http://10.0.0.2:8080/f"});
    EXPECT_TRUE(f.ViewLines().isEmpty());
    EXPECT_TRUE(f.hand.calls.isEmpty());
    EXPECT_EQ(f.Session().LastPmSender, "bob");
}

} // namespace
