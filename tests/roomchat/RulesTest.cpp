// Whose packets are shown: the guest and ignore rules on the real sender of each packet type, the
// flood test, and the word filters on the way to the chat view.
#include "DispatchTestKit.h"

#include "display/MarkupCodes.h"
#include "wire/Base32.h"

#include <gtest/gtest.h>

namespace {

// A packet of each type that names its sender, written for a sender name.
struct SenderPacket {
    const char* what;
    // Two entries share 0x45, a private message and a file offer, and they differ only in the
    // text.
    quint8 type;
    // Builds the packet's fields with the sender placed where that type carries it: second for
    // talk, emotes, events and departures; first for private messages, away status and dice; third
    // for invitations; fifth for arrivals.
    std::function<QList<QByteArray>(const QByteArray& sender)> fields;
};

// Makes the extension tag that turns a private message into a file offer: two empty fields, the
// offer mark, then the link in Base32.
QByteArray Offer()
{
    return ExtensionTag({"", "", kFileOfferMark.toByteArray(), Base32Encode("http://10.0.0.2:8080/f")});
}

const SenderPacket kSenderPackets[] = {
    {"talk", 0x41,
        [](const QByteArray& s) {
            return QList<QByteArray>{"Lobby:3", s, "hi there"};
        }},
    {"emote-style talk", 0x42,
        [](const QByteArray& s) {
            return QList<QByteArray>{"Lobby:3", s, "ponders"};
        }},
    {"emote", 0x43,
        [](const QByteArray& s) {
            return QList<QByteArray>{"Lobby:3", s, "waves"};
        }},
    {"private message", 0x45,
        [](const QByteArray& s) {
            // The first field is the sender, and "me" is the recipient; OtherFieldsAreNoSenders
            // shows a recipient is never taken for a sender.
            return QList<QByteArray>{s, "me", "psst"};
        }},
    {"file offer", 0x45,
        [](const QByteArray& s) {
            return QList<QByteArray>{s, "me", "take " + Offer()};
        }},
    {"invitation", 0x17,
        [](const QByteArray& s) {
            return QList<QByteArray>{"Join me", "Den:1", s};
        }},
    {"away status", 0x21,
        [](const QByteArray& s) {
            return QList<QByteArray>{s, "Lobby:3", "2", ""};
        }},
    {"dice", 0x47,
        [](const QByteArray& s) {
            return QList<QByteArray>{s, s + " rolls 4"};
        }},
    {"event", 0x7C,
        [](const QByteArray& s) {
            return QList<QByteArray>{"1", s, "jumps"};
        }},
    {"arrival", 0x11,
        [](const QByteArray& s) {
            return QList<QByteArray>{"Lobby:3", "", "", "0", s};
        }},
    {"departure", 0x12,
        [](const QByteArray& s) {
            return QList<QByteArray>{"Lobby:3", s};
        }},
};

struct SenderCase {
    const char* what;
    QByteArray sender;
    // Value written to Setting::IgnoreGuests: under "1" a ".Guest" name is hidden, and under "0" a
    // guest is shown like anyone else.
    QByteArray ignoreGuests;
    bool shown;
};

// Ignored users: "pest" (1); "pal" is never ignored (-1); "ME" is the logon name in other letters,
// put into the table by hand because the ignore rules refuse it.
const SenderCase kSenders[] = {
    {"anyone", "bob", "1", true},
    {"a guest", "Bob.Guest", "1", false},
    {"a guest while guests are welcome", "bob.guest", "0", true},
    {"an ignored user", "PEST", "1", false},
    {"a never-ignored user", "pal", "1", true},
    {"the logon name, even when in the table", "ME", "1", true},
};

// Each entry is crossed with every row of kSenders, so the rules are checked on 11 × 6 = 66 pairs,
// each on a fresh fixture.
TEST(SenderRules, ApplyToTheRealSenderOfEachPacketType)
{
    for (const SenderPacket& p : kSenderPackets) {
        for (const SenderCase& c : kSenders) {
            // A new fixture for each pair, so the ignore table, user list and view never carry
            // over from the last packet.
            DispatchFixture f;
            f.Set(Setting::IgnoreGuests, c.ignoreGuests);
            f.Ignore("pest", UserIgnore::kIgnored);
            f.Ignore("pal", UserIgnore::kNeverIgnored);
            // Added straight to the table because the ignore rules would refuse the logon name;
            // the "ME" case then shows that the logon name still passes.
            f.t.client.Context().IgnoreTable().Add("me", 1);
            if (p.type == 0x12)
                f.users.PopulateUserList(c.sender);
            f.Feed(p.type, p.fields(c.sender));
            // Depending on its type, a packet may show itself in the view, as a call on the hand,
            // or as a file offer, so all three are checked.
            const bool shown = !f.ViewLines().isEmpty() || !f.hand.calls.isEmpty() || !f.offers.offers.isEmpty();
            // Arrivals and departures of ignored users still keep the list, quietly.
            const bool listKept = p.type == 0x11 ? f.users.IsRoomUser(c.sender) : !f.users.IsRoomUser(c.sender);
            const bool quietType = p.type == 0x11 || p.type == 0x12;
            SCOPED_TRACE(std::string(p.what) + " from " + c.what);
            // The client's own arrival is never announced.
            if (p.type == 0x11 && c.sender == "ME")
                continue;
            // An ignored user's arrival or departure shows nothing, yet the arrival still adds
            // them to the list and the departure removes them.
            if (quietType && c.sender == "PEST") {
                EXPECT_FALSE(shown);
                EXPECT_TRUE(listKept);
                continue;
            }
            // For example, a talk line from "Bob.Guest" with IgnoreGuests "1" expects shown to be
            // false, and so does every other packet type from that sender.
            EXPECT_EQ(shown, c.shown);
            if (quietType && c.shown) {
                EXPECT_TRUE(listKept);
            }
        }
    }
}

// The recipient of a private message and the room of an invitation are no senders: naming an
// ignored user there drops nothing.
TEST(SenderRules, OtherFieldsAreNoSenders)
{
    DispatchFixture f;
    f.Ignore("pest", UserIgnore::kIgnored);
    // The room goes into the ignore table in lower case, and the invitation naming "Den:1" still
    // goes through.
    f.Ignore("den:1", UserIgnore::kIgnored);
    f.Feed(0x45, {"bob", "pest", "hi"});
    f.Feed(0x17, {"Join me", "Den:1", "bob"});
    // The private message gives a sound call with its text and then the IM call with sender and
    // text; the invitation gives sender, room and message.
    EXPECT_EQ(f.hand.calls, (QByteArrayList{"Sounds hi", "IM bob|hi|", "Invite bob|Den:1|Join me"}));
}

TEST(SenderRules, SendersBecomeActive)
{
    DispatchFixture f;
    f.users.PopulateUserList(QByteArray("bob\x01"
                                        "amy"));
    f.users.Model().SetActive("bob", false);
    f.users.Model().SetActive("amy", false);
    f.now += 5000;
    // The sender is written "Bob" and still wakes "bob"; amy, the recipient, stays inactive.
    f.Feed(0x45, {"Bob", "amy", "hi"});
    EXPECT_TRUE(f.users.Model().Find("bob")->active);
    EXPECT_FALSE(f.users.Model().Find("amy")->active);
    EXPECT_EQ(f.users.GetUserAttribute("bob", "LastMessage"), QByteArray::number(f.now));
}

// Auto-ignore: the lines of one sender in a row within the time limit.
TEST(Flood, AFlooderIsIgnored)
{
    const struct {
        const char* what;
        quint8 type;
        std::function<QList<QByteArray>(int i)> fields;
        QByteArray shown; // how the first line shows
    } cases[] = {
        {"talk", 0x41,
            [](int i) {
                return QList<QByteArray>{"Lobby:3", "bob", "line " + QByteArray::number(i)};
            },
            "bob says, line 1"},
        {"emote-style", 0x42,
            [](int i) {
                return QList<QByteArray>{"Lobby:3", "bob", "hmm " + QByteArray::number(i)};
            },
            "bob hmm 1"},
        {"emote", 0x43,
            [](int i) {
                return QList<QByteArray>{"Lobby:3", "bob", "waves " + QByteArray::number(i)};
            },
            "bob waves 1"},
        {"dice", 0x47,
            [](int i) {
                return QList<QByteArray>{"bob", "bob rolls " + QByteArray::number(i)};
            },
            "bob rolls 1"},
    };
    for (const auto& c : cases) {
        DispatchFixture f;
        SCOPED_TRACE(c.what);
        // With auto-ignore on, three lines in a row from one sender within the timeout of 10 count
        // as a flood.
        f.SetInFile(Setting::AutoIgnore, "1");
        f.SetInFile(Setting::LineRepeat, "3");
        f.SetInFile(Setting::AutoIgnoreTimeout, "10");
        f.users.PopulateUserList(QByteArray("me\x01"
                                            "bob\x01"
                                            "amy"));
        for (int i = 1; i <= 4; ++i) {
            f.Feed(c.type, c.fields(i));
            f.now += 1000;
        }
        const QByteArrayList lines = f.ViewLines();
        ASSERT_EQ(lines.size(), 3) << lines.join('/').toStdString();
        EXPECT_EQ(lines[0], c.shown);
        EXPECT_EQ(lines[2], "bob autoignored");
        EXPECT_TRUE(f.users.Ignore().IsIgnored("bob"));
        EXPECT_EQ(f.users.UserIcon("bob"), UserListModel::IconIgnored);
    }
}

TEST(Flood, SlowLinesAndOtherSendersDoNotFlood)
{
    DispatchFixture f;
    f.SetInFile(Setting::AutoIgnore, "1");
    f.SetInFile(Setting::LineRepeat, "3");
    f.SetInFile(Setting::AutoIgnoreTimeout, "10");
    f.users.PopulateUserList(QByteArray("me\x01"
                                        "bob\x01"
                                        "amy"));
    // Each pair is a sender and a wait in seconds: bob at 0 and 1, then amy at 2 breaks the run;
    // bob at 3, 9 and 15 makes a run of three spanning 12 seconds, past the timeout of 10.
    const QList<std::pair<QByteArray, int>> lines = {
        {"bob", 0}, {"bob", 1}, {"amy", 1}, {"bob", 1}, {"bob", 6}, {"bob", 6}};
    int n = 0;
    for (const auto& [sender, wait] : lines) {
        f.now += wait * 1000;
        f.Feed(0x41, {"Lobby:3", sender, "line " + QByteArray::number(++n)});
    }
    EXPECT_EQ(f.ViewLines().size(), 6);
    EXPECT_FALSE(f.users.Ignore().IsIgnored("bob"));
}

TEST(Flood, OffMeansNoTest)
{
    DispatchFixture f;
    // Without AutoIgnore set, eight lines at one instant all show.
    for (int i = 0; i < 8; ++i)
        f.Feed(0x41, {"Lobby:3", "bob", "line " + QByteArray::number(i)});
    EXPECT_EQ(f.ViewLines().size(), 8);
}

// The word filters on the road: room filter, custom filters, the language filter the server sends
// at logon; private messages are filtered on their real sender.
TEST(WordFilters, OnTheWayToTheView)
{
    DispatchFixture f;
    // Puts the default filter word "spam" in the YCHT section of vset.ini; it takes effect only
    // once the constants and settings are loaded again below.
    EXPECT_TRUE(WriteIniValue("YCHT", "DefFilter", "spam", f.t.ProgramFile(QStringLiteral("vset.ini"))));
    f.t.client.Context().LoadProtocolConstants();
    f.users.LoadSettings();
    // One filter of each action: FilterFromLine stars the word, IgnorePoster ignores whoever sends
    // it, and DropLine drops the whole line.
    ASSERT_TRUE(f.users.Filters().SaveCustomFilters({{"darn", UserFilters::FilterFromLine},
        {"buy now", UserFilters::IgnorePoster}, {"meh", UserFilters::DropLine}}));
    f.Set(Setting::LanguageFilter, "2");
    f.Feed(0x01, {"", "heck,gosh"});
    EXPECT_EQ(f.users.Filters().LanguageWords(), (QList<QByteArray>{"heck", "gosh"}));
    f.t.client.Display().MainView().Clear(); // the logon's own lines

    f.Feed(0x41, {"Lobby:3", "bob", "cheap spam here"});
    f.Feed(0x41, {"Lobby:3", "bob", "oh darn, oh heck"});
    f.Feed(0x43, {"Lobby:3", "bob", "says meh"});
    f.Feed(0x42, {"Lobby:3", "bob", "gosh"});
    // "BUY NOW" matches "buy now" in other letters, so seller is ignored and the message leaves no
    // trace.
    f.Feed(0x45, {"seller", "me", "BUY NOW"});
    f.Feed(0x45, {"amy", "me", "darn it"});
    // Both room lines that pass are starred, while the private message from amy goes to the hand
    // and not to the view.
    EXPECT_EQ(f.ViewLines(), (QByteArrayList{"bob says, oh ****, oh ****", "bob ****"}));
    EXPECT_EQ(
        f.hand.calls, (QByteArrayList{"Sounds oh ****, oh ****", "Sounds ****", "Sounds **** it", "IM amy|**** it|"}));
    EXPECT_TRUE(f.users.Ignore().IsIgnored("seller"));
    EXPECT_FALSE(f.users.Ignore().IsIgnored("me"));
}

TEST(WordFilters, TheClientsOwnLinesPass)
{
    DispatchFixture f;
    ASSERT_TRUE(f.users.Filters().SaveCustomFilters({{"darn", UserFilters::DropLine}}));
    // A line from the logon name, even written in other letters, skips the DropLine filter.
    f.Feed(0x41, {"Lobby:3", "Me", "darn"});
    EXPECT_EQ(f.ViewLines(), QByteArrayList{"Me says, darn"});
}

} // namespace
