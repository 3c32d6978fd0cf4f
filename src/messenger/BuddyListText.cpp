/*
 * Reads two text formats. ParseBuddyListText scans lines for the list and identities markers and
 * collects "group: name, name" lines into groups in first-seen order. ParseNestedList reads
 * comma-separated names with parenthesized sub-lists into a NestedRow tree, using a stack of open
 * levels. BuddyGroupTextOnline applies it to the text after the first comma.
 */
#include "messenger/BuddyListText.h"

#include <QHash>

#include <algorithm>
#include <deque>

BuddyListText ParseBuddyListText(const QByteArray& text)
{
    BuddyListText out;
    QHash<QByteArray, qsizetype> groupAt;
    bool inList = false;
    bool identitiesNext = false;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (identitiesNext) {
            // The line after the identities marker is taken as it is, even when it is a marker or
            // blank, and a later marker replaces it.
            out.identities = line;
            identitiesNext = false;
            continue;
        }
        const QByteArray upper = line.trimmed().toUpper();
        if (upper == "BEGIN BUDDYLIST") {
            inList = true;
            continue;
        }
        if (upper == "END BUDDYLIST") {
            inList = false;
            continue;
        }
        if (upper == "BEGIN IDENTITIES") {
            identitiesNext = true;
            continue;
        }
        if (!inList)
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        QList<QByteArray> names;
        for (const QByteArray& n : line.mid(colon + 1).split(',')) {
            if (!n.trimmed().isEmpty())
                names.append(n.trimmed());
        }
        // A line with no names adds no group. Repeated group lines, even in separate list blocks,
        // merge into the first one, and names that match exactly are not added twice.
        if (names.isEmpty())
            continue;
        const QByteArray group = line.left(colon).trimmed();
        auto at = groupAt.constFind(group);
        if (at == groupAt.cend()) {
            groupAt.insert(group, out.groups.size());
            out.groups.append({group, {}});
            at = groupAt.constFind(group);
        }
        QList<QByteArray>& buddies = out.groups[*at].buddies;
        for (const QByteArray& n : names) {
            if (!buddies.contains(n))
                buddies.append(n);
        }
    }
    return out;
}

bool NestedRow::operator==(const NestedRow& other) const
{
    // The size check comes first because std::equal with three iterators reads as many rows of
    // other as this has. Sub-rows are compared recursively through this operator.
    return name == other.name && hasSubList == other.hasSubList && rows.size() == other.rows.size() &&
        std::equal(rows.begin(), rows.end(), other.rows.begin());
}

QList<NestedRow> ParseNestedList(const QByteArray& text)
{
    // One pass with an explicit stack of open lists: the row being built at each level. A deque
    // keeps each level where it is while deeper ones come and go.
    QList<NestedRow> top;
    struct Level {
        QList<NestedRow>* rows;
        NestedRow current;
    };
    std::deque<Level> stack;
    stack.push_back({&top, {}});
    int flatDepth = 0; // parentheses beyond kMaxNesting, read as name characters
    auto closeRow = [](Level& l) {
        // A row is kept only with a name or a sub-list, so "a,,b" gives two rows and "()" gives
        // one unnamed row with a sub-list.
        if (!l.current.name.isEmpty() || l.current.hasSubList)
            l.rows->append(std::move(l.current));
        l.current = {};
    };
    for (const char c : text) {
        Level& level = stack.back();
        // Once the stack is deeper than kMaxNesting, a '(' and everything up to its matching ')',
        // commas included, becomes part of the current name.
        if (flatDepth > 0 || (c == '(' && stack.size() > kMaxNesting)) {
            flatDepth += c == '(' ? 1 : c == ')' ? -1 : 0;
            level.current.name.append(c);
            continue;
        }
        if (c == '(') {
            level.current.hasSubList = true;
            stack.push_back({&level.current.rows, {}});
        } else if (c == ')') {
            if (stack.size() == 1)
                continue;
            closeRow(stack.back());
            stack.pop_back();
        } else if (c == ',') {
            closeRow(level);
        } else {
            level.current.name.append(c);
        }
    }
    // Unclosed lists close at the end of the text.
    while (stack.size() > 1) {
        closeRow(stack.back());
        stack.pop_back();
    }
    closeRow(stack.back());
    return top;
}

QList<QByteArray> BuddyGroupTextOnline(const QByteArray& text)
{
    const qsizetype comma = text.indexOf(',');
    QList<QByteArray> names;
    if (comma < 0)
        return names;
    // For "x,a(1),b,c()" the rows after the first comma are a, b and c, and only the names with
    // sub-lists, a and c, are returned.
    for (const NestedRow& row : ParseNestedList(text.mid(comma + 1))) {
        if (row.hasSubList)
            names.append(row.name);
    }
    return names;
}
