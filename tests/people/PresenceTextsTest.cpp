// The words of presence for every state, as tables: the messenger's buddy states, the room-chat
// buddy notices by code and the away notices of room users by type.
#include "people/PresenceTexts.h"
#include "messenger/YmsgDispatch.h"

#include <gtest/gtest.h>

namespace {

// States 0 to 9 map to fixed wordings and -1 to offline; any other state puts the given text in
// parentheses, and an empty text still gives " is away ()".
TEST(PresenceTexts, MessengerStates)
{
    const struct {
        int state;
        QByteArray text;
        QByteArray notice;
    } cases[] = {
        {0, {}, " is online"},
        {1, {}, " is away (Be Right Back)"},
        {2, {}, " is away (Busy)"},
        {3, {}, " is away (Not At Home)"},
        {4, {}, " is away (Not At My Desk)"},
        {5, {}, " is away (Not In The Office)"},
        {6, {}, " is away (On The Phone)"},
        {7, {}, " is away (On Vacation)"},
        {8, {}, " is away (Out To Lunch)"},
        {9, {}, " is away (Stepped Out)"},
        {-1, {}, " has gone offline"},
        {99, "gone fishing", " is away (gone fishing)"},
        {12, "", " is away ()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresenceNotice(c.state, c.text), c.notice) << c.state;
}

// Codes 1 to 6 each have their own pair of arrival and departure wordings. Code 0 and negative
// codes fall back to the online/offline pair. Among these rows the flag is true only for 1, 2 and
// 6.
TEST(PresenceTexts, RoomChatBuddyNotices)
{
    const struct {
        int code;
        BuddyNoticeText text;
    } cases[] = {
        {1, {" is in games", " leaves games", true}},
        {2, {" is in chat", " leaves chat", true}},
        {3, {" is online", " is offline", false}},
        {4, {" is on pager", " has gone off pager", false}},
        {5, {" is on pager and in games", " leaves games and pager", false}},
        {6, {" is in chat and on pager", " leaves chat and on pager", true}},
        {0, {" is online", " is offline", false}},
        {-7, {" is online", " is offline", false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuddyNoticeFor(c.code), c.text) << c.code;
}

// Type 0 gives "is back." with icon 0. Types 1 to 11 give the away prefix plus a wording, and type
// 10 uses the caller's own words. Types past 11 and negative types give icon -1 and an empty text.
TEST(PresenceTexts, AwayNoticesOfRoomUsers)
{
    // The first colour is fixed; the second is taken from the window text colour passed in.
    const QByteArray away = "<font color=AF00AF>is away <font color=102030>";
    const struct {
        int type;
        int icon;
        QByteArray text;
    } cases[] = {
        {0, 0, "<font color=AF00AF>is back."},
        {1, 2, away + "(be right back)"},
        {2, 11, away + "(busy)"},
        {3, 5, away + "(not at home)"},
        {4, 4, away + "(not at my desk)"},
        {5, 1, away + "(not in the office)"},
        {6, 7, away + "(on the phone)"},
        {7, 8, away + "(on vacation)"},
        {8, 9, away + "(out to lunch)"},
        {9, 10, away + "(stepped out)"},
        {10, 11, away + "(my own words)"},
        {11, 11, away + "(auto-away)"},
        {12, -1, {}},
        {-1, -1, {}},
    };
    // Colours are red + 256 green + 65536 blue, written red first.
    const ColorNumber windowText = 0x10 + 0x20 * 256 + 0x30 * 65536;
    for (const auto& c : cases) {
        // windowText packs red 0x10, green 0x20 and blue 0x30, which the expected prefix writes as
        // "102030".
        const AwayNotice n = AwayNoticeFor(c.type, "my own words", windowText);
        // Icons do not follow type order. For example, types 2, 10 and 11 all use icon 11, and
        // type 5 uses icon 1.
        EXPECT_EQ(n.icon, c.icon) << c.type;
        EXPECT_EQ(n.text, c.text) << c.type;
    }
}

} // namespace
