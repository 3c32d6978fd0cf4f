/*
 * Maps the network's presence numbers to the fixed texts and icons shown for them, with any
 * unknown number falling back to a plain result.
 */
#include "people/PresenceTexts.h"

BuddyNoticeText BuddyNoticeFor(int code)
{
    // Code 3 has no case of its own and takes the default. Only codes 1, 2 and 6 highlight the
    // name.
    switch (code) {
    case 1:
        return {" is in games", " leaves games", true};
    case 2:
        return {" is in chat", " leaves chat", true};
    case 4:
        return {" is on pager", " has gone off pager", false};
    case 5:
        return {" is on pager and in games", " leaves games and pager", false};
    case 6:
        return {" is in chat and on pager", " leaves chat and on pager", true};
    default:
        return {" is online", " is offline", false};
    }
}

AwayNotice AwayNoticeFor(int type, const QByteArray& message, ColorNumber windowText)
{
    static constexpr struct {
        int icon;
        const char* state;
    } kTypes[] = {
        {2, "(be right back)"},
        {11, "(busy)"},
        {5, "(not at home)"},
        {4, "(not at my desk)"},
        {1, "(not in the office)"},
        {7, "(on the phone)"},
        {8, "(on vacation)"},
        {9, "(out to lunch)"},
        {10, "(stepped out)"},
        {kAwayIconCustom, nullptr},
        {kAwayIconCustom, "(auto-away)"},
    };
    constexpr QByteArrayView kAwayColor = "<font color=AF00AF>";
    if (type == 0)
        return {0, kAwayColor.toByteArray() + "is back."};
    // The table is read at type - 1: type 3 gives icon 5 and "(not at home)". Type 10's row has no
    // state text, so the sender's message goes in its place, in parentheses.
    if (type < 1 || type > 11)
        return {-1, {}};
    const auto& row = kTypes[type - 1];
    const QByteArray state = row.state ? QByteArray(row.state) : '(' + message + ')';
    return {row.icon, kAwayColor.toByteArray() + "is away <font color=" + ColorToHex(windowText) + '>' + state};
}
