#pragma once
// The buddy list texts of the messenger: the list of service 85 and of the web page ("BEGIN
// BUDDYLIST" ... "END BUDDYLIST", one group a line: "Group:a,b,c", and "BEGIN IDENTITIES" with the
// account's aliases on the next line), and the nested group text of the "DHTML" logon
// ("count,name(sub,sub),name").
//
// Both come from the network: any bytes give a value, line by line or character by character in
// one pass; nesting deeper than kMaxNesting is read as flat text, so no input runs the stack or
// the time away.

#include <QByteArray>
#include <QList>

struct BuddyGroup {
    QByteArray name;
    QList<QByteArray> buddies;
    bool operator==(const BuddyGroup&) const = default;
};

struct BuddyListText {
    QList<BuddyGroup> groups; // in the order of the text; a group named twice is one group
    QByteArray identities;    // the line after "BEGIN IDENTITIES", as it stands
    bool operator==(const BuddyListText&) const = default;
};

// Lines may end in LF or CR LF. A line without ":" or with nothing after it adds nothing.
BuddyListText ParseBuddyListText(const QByteArray& text);

struct NestedRow {
    QByteArray name;
    QList<NestedRow> rows; // the sub-list in parentheses
    bool hasSubList = false;
    bool operator==(const NestedRow& other) const;
};

inline constexpr int kMaxNesting = 8;

// "a(b,c(d)),e": rows by commas outside parentheses; a row is kept when it has a name or a
// sub-list. An unclosed "(" closes at the end of the text; a stray ")" is ignored.
QList<NestedRow> ParseNestedList(const QByteArray& text);

// The "DHTML" buddy text: the part before the first comma is a count and is skipped. The names
// of the rows that have a sub-list (the buddies online).
QList<QByteArray> BuddyGroupTextOnline(const QByteArray& text);
