#pragma once
// The pages of the service's groups web host: the list of the user's groups ("/mygroups", twenty
// to a page) and a group's chat page, which names the group's room. Bytes in, values out; nothing
// here fetches or shows anything.
//
// What the readers guarantee, for a page of any bytes and any length: they end, they never read
// outside the page, and every search runs forward from where the last one stopped (or stays
// inside one table row), so the work grows with the page's size and no more. Tags are matched
// without regard to letter case. Group names are the page's text with its entities decoded: text
// for a list, never markup.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

struct GroupRow {
    QByteArray name;    // the text of the group's link
    QByteArray linkTag; // the whole "<A HREF...>" start tag of that link

    bool operator==(const GroupRow&) const = default;
};

struct GroupsPage {
    // The number after "> 1 - " (the last word before the next "<" or "|"); nothing when the page
    // does not say.
    std::optional<qint64> total;
    // The rows of the table after "Group Name", each name once, in page order.
    QList<GroupRow> rows;

    bool operator==(const GroupsPage&) const = default;
};

inline constexpr int kGroupsPerPage = 20;

// Nothing for a page that is not a groups list (it lacks "My Groups").
std::optional<GroupsPage> ParseGroupsPage(QByteArrayView page);

// The path of a group's chat page on the groups host: the link's href cut before any "?", then
// "/vovu", with every byte that cannot stand in a path escaped. An absolute href keeps only its
// path, so the request never leaves the groups host. Nothing when the tag has no href (or one
// without a path).
std::optional<QByteArray> GroupRoomPath(QByteArrayView linkTag);

// The room text of a group's chat page: the value after "param name=ROOM" up to the next double
// quote, entities decoded. Nothing unless it starts with "*g.".
std::optional<QByteArray> GroupRoomText(QByteArrayView page);

// "41 - 45 of 45": the first and the last number of a page, and the total.
QByteArray GroupCountLabel(int page, qint64 total);
