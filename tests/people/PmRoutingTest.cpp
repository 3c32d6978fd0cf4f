// Received private messages on their road: the accept / refuse decision ("AwayState", the friends
// list), the away reply once per sender, where an accepted one shows ("PMWindowState", an open
// conversation), the quotes, the repeat, and outgoing ones with their echo.

#include "PmTestKit.h"

#include "composer/Composer.h"
#include "storage/TextCipher.h"
#include "wire/YCHT.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

enum class Shown { Nowhere, MainView, Window };

struct RouteCase {
    int awayState;
    bool isFriend;
    bool windowOpen;
    int pmWindowState;
    Shown shown;
    bool awayReply;
};

std::ostream& operator<<(std::ostream& os, const RouteCase& c)
{
    return os << "AwayState " << c.awayState << (c.isFriend ? ", friend" : ", stranger")
              << (c.windowOpen ? ", window open" : ", no window") << ", PMWindowState " << c.pmWindowState;
}

class PmRouting : public ::testing::TestWithParam<RouteCase> { };

TEST_P(PmRouting, DecidesWhereItShowsAndWhatIsSent)
{
    const RouteCase& c = GetParam();
    PmFixture f;
    ASSERT_TRUE(f.connected);
    f.Set(Setting::AwayState, QByteArray::number(c.awayState));
    f.Set(Setting::PMWindowState, QByteArray::number(c.pmWindowState));
    f.Set(Setting::AwayMessage, "gone fishing");
    if (c.isFriend)
        f.t.client.Context().OnlineBuddies().Add("Bob", "1");
    if (c.windowOpen) {
        ASSERT_NE(f.Pms().Open("bob"), nullptr);
    }

    f.Receive("Bob", "hi there");

    const QByteArrayList main = f.MainLines();
    const QByteArrayList window = f.ConversationLines("BOB");
    EXPECT_EQ(main.contains("Bob tells you, hi there"), c.shown == Shown::MainView) << main.join('|').toStdString();
    EXPECT_EQ(window.contains("Bob: hi there"), c.shown == Shown::Window) << window.join('|').toStdString();
    // A refused message opens no window; an accepted one opens at most one.
    EXPECT_EQ(f.Pms().Conversations().size(), c.windowOpen || c.shown == Shown::Window ? 1 : 0);

    const QByteArrayList sent = f.Sent();
    if (c.awayReply) {
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent[0].startsWith("anna\x01"
                                       "Bob\x01"))
            << sent[0].toStdString();
        EXPECT_THAT(sent[0].toStdString(), HasSubstr("gone fishing"));
        // The reply is echoed in the main view.
        EXPECT_THAT(main, Contains("You tell Bob gone fishing"));
    } else {
        EXPECT_THAT(sent, IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PmRouting,
    ::testing::Values(
        // AwayState 0 accepts everyone: a window with "PMWindowState" 1, the main view with 0.
        RouteCase{0, false, false, 1, Shown::Window, false}, RouteCase{0, false, true, 1, Shown::Window, false},
        RouteCase{0, true, false, 1, Shown::Window, false}, RouteCase{0, false, false, 0, Shown::MainView, false},
        RouteCase{0, false, true, 0, Shown::MainView, false}, RouteCase{0, true, false, 0, Shown::MainView, false},
        // AwayState 1 refuses everyone, friends too, and answers.
        RouteCase{1, false, false, 1, Shown::Nowhere, true}, RouteCase{1, true, true, 1, Shown::Nowhere, true},
        RouteCase{1, false, false, 0, Shown::Nowhere, true}, RouteCase{1, true, false, 0, Shown::Nowhere, true},
        // AwayState 2 accepts friends only.
        RouteCase{2, true, false, 1, Shown::Window, false}, RouteCase{2, true, true, 1, Shown::Window, false},
        RouteCase{2, true, false, 0, Shown::MainView, false}, RouteCase{2, false, false, 1, Shown::Nowhere, true},
        RouteCase{2, false, true, 1, Shown::Nowhere, true}, RouteCase{2, false, false, 0, Shown::Nowhere, true},
        // Any other value refuses.
        RouteCase{7, true, false, 1, Shown::Nowhere, true}));

TEST(PmRoad, AwayReplyGoesOncePerSenderUntilTheUserComesBack)
{
    PmFixture f;
    ASSERT_TRUE(f.connected);
    f.Set(Setting::AwayState, "1");
    f.Set(Setting::AwayMessage, "not here");
    f.Receive("bob", "one");
    f.Receive("Bob", "two");
    f.Receive("bob", "three");
    f.Receive("carl", "hello");
    EXPECT_EQ(f.Sent().size(), 2); // bob once, carl once
    EXPECT_TRUE(f.Pms().Conversations().isEmpty());

    // Back, and away again: bob is answered again.
    f.Pms().ClearRepliedSet();
    f.Receive("bob", "four");
    const QByteArrayList sent = f.Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].startsWith("anna\x01"
                                   "bob\x01"));
}

TEST(PmRoad, QuotesGoRepeatsShowOnceAndNamesMeetInOneWindow)
{
    PmFixture f;
    ASSERT_TRUE(f.connected);
    f.Receive("Bob", "  \"wrapped in quotes\"  ");
    f.Receive("Bob", "\"wrapped in quotes\""); // the same again: not shown
    ReceiveVovuData(f.t.client.Context(), fake::VovuPacketBytes("VCHT", 0x41, {"Lobby:3", "carl", "between"}));
    f.Receive("Bob", "wrapped in quotes"); // still the last one: not shown
    f.Receive("bob", "second");            // lower case: the same window
    f.Receive("BOB", "second");            // another sender spelling is another key
    EXPECT_EQ(f.Pms().Conversations().size(), 1);
    EXPECT_EQ(f.Pms().Conversations()[0]->Name(), "Bob");
    EXPECT_THAT(f.ConversationLines("bob"), ElementsAre("Bob: wrapped in quotes", "bob: second", "BOB: second"));
}

TEST(PmRoad, NamesAndTextsOfAnyBytesAndTheWindowCap)
{
    PmFixture f;
    ASSERT_TRUE(f.connected);
    QByteArray odd(3000, '\0');
    for (int i = 0; i < odd.size(); ++i)
        odd[i] = char(i * 7 + 1);
    f.Receive(odd, odd);
    f.Receive("<b>x</b>", "<font size=\"99\">\x1b[1m<script>");
    f.Receive("", "no sender");
    for (int i = 0; i < PrivateMessages::kMaxConversations + 5; ++i)
        f.Receive("user" + QByteArray::number(i), "hi " + QByteArray::number(i));
    EXPECT_EQ(f.Pms().Conversations().size(), PrivateMessages::kMaxConversations);
    // Past the cap the message shows in the main view, with a line that says why.
    const QByteArrayList main = f.MainLines();
    EXPECT_THAT(main, Contains(HasSubstr("private message windows are open, as many as there can be")));
    EXPECT_THAT(main, Contains("user24 tells you, hi 24"));
    // The connection is still in use.
    EXPECT_EQ(f.Sent().size(), 0);
}

TEST(PmRoad, OutgoingMessagesAndTheirEchoes)
{
    PmFixture f;
    ASSERT_TRUE(f.connected);
    PmConversation* bob = f.Pms().Open("bob");
    ASSERT_NE(bob, nullptr);
    // From the window: echoed in its transcript under one's own alias.
    f.Pms().PrivateMessage("bob", "from the window", PmType::Plain, bob, true);
    // A slash command: echoed in the main view.
    f.Pms().PrivateMessage("carl", "from the input line", PmType::Plain);
    // Raw and hidden types.
    f.Pms().SendPM("dora", "as it stands");
    f.Pms().PrivateMessage("dora", "not echoed", PmType::Hide);
    // Encrypted: "CHC" and the scrambled text leave, the echo is in clear.
    f.Pms().PrivateMessage("erin", "secret", PmType::Crypt);

    EXPECT_THAT(f.ConversationLines("bob"), ElementsAre("anna: from the window"));
    const QByteArrayList main = f.MainLines();
    EXPECT_THAT(main, Contains("You tell carl from the input line"));
    EXPECT_THAT(main, Contains("You tell dora as it stands"));
    EXPECT_THAT(main, Contains("You tell erin secret"));
    EXPECT_THAT(main, Not(Contains(HasSubstr("not echoed"))));

    const QByteArrayList sent = f.Sent();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[2],
        "anna\x01"
        "dora\x01"
        "as it stands");
    EXPECT_EQ(sent[3],
        "anna\x01"
        "dora\x01"
        "not echoed");
    const QByteArray crypt = sent[4].mid(QByteArray("anna\x01"
                                                    "erin\x01")
                                             .size());
    ASSERT_TRUE(crypt.startsWith("CHC"));
    const QByteArray clear = TextCipher::CipherText(crypt.mid(3), "806172935");
    EXPECT_TRUE(clear.endsWith("secret")) << clear.toStdString();
    EXPECT_FALSE(crypt.contains("secret"));
}

TEST(PmRoad, EncryptedMessagesFromAnotherClientReadInClear)
{
    PmFixture f;
    ASSERT_TRUE(f.connected);
    f.Set(Setting::PMWindowState, "0");
    f.Receive("bob", "CHC" + TextCipher::CipherText("psst", "806172935"));
    EXPECT_THAT(f.MainLines(), Contains("bob tells you, psst"));
}

TEST(PmRoad, IncomingFilterSeesAcceptedMessagesFirst)
{
    PmFixture f;
    ASSERT_TRUE(f.connected);
    QByteArrayList seen;
    f.Pms().SetIncomingFilter([&](const QByteArray& sender, const QByteArray& text) {
        seen.append(sender + ':' + text);
        return text.startsWith("offer");
    });
    f.Receive("bob", "offer of a file");
    f.Receive("bob", "plain words");
    f.Set(Setting::AwayState, "1");
    f.Receive("carl", "refused first");
    EXPECT_THAT(seen, ElementsAre("bob:offer of a file", "bob:plain words"));
    EXPECT_THAT(f.ConversationLines("bob"), ElementsAre("bob: plain words"));
    // Consumed: not shown, and not in the log either.
    EXPECT_THAT(f.MainLines(), Not(Contains(HasSubstr("offer of a file"))));
}

TEST(PmRoad, TellWithoutTextShowsTheUsage)
{
    PmFixture f;
    ASSERT_TRUE(f.connected);
    f.t.client.Compose().SendVovuMessage("/tell bob");
    f.t.client.Compose().SendVovuMessage("/tell bob   ");
    EXPECT_THAT(f.MainLines(), Contains(HasSubstr("tell (alias) (message)")));
    EXPECT_THAT(f.Sent(), IsEmpty());
    f.t.client.Compose().SendVovuMessage("/tell bob see you");
    const QByteArrayList sent = f.Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].startsWith("anna\x01"
                                   "bob\x01"));
    EXPECT_THAT(f.MainLines(), Contains("You tell bob see you"));
}

} // namespace
