#pragma once
// The rows of the buddy window: a heading row per group, its buddies below it, each buddy marked
// online or offline. Pure data; the window draws it and BuddyList keeps it in step with the
// session.
//
// Names and groups come from the network: any bytes, compared without regard to case where a
// name is looked up. The table holds at most kMaxRows rows; what a list brings beyond that is
// left out, so no list can grow the window without bound.

#include "messenger/BuddyListText.h"

#include <QByteArray>
#include <QList>
#include <functional>

struct BuddyRow {
    bool heading = false;
    QByteArray name; // the buddy; empty on heading rows
    QByteArray group;
    bool online = false; // buddy rows
    bool open = true;    // heading rows: the group's buddies are shown
    bool hidden = false; // buddy rows of a closed group
    bool operator==(const BuddyRow&) const = default;
};

// The icon numbers of the rows.
namespace BuddyIcon {
inline constexpr int Online = 0;
inline constexpr int GroupClosed = 2;
inline constexpr int GroupOpen = 3;
inline constexpr int Offline = 6;
} // namespace BuddyIcon

int IconOf(const BuddyRow& row);

inline constexpr qsizetype kMaxRows = 2000;

class BuddyTable {
public:
    using IsOnline = std::function<bool(const QByteArray& name)>;

    const QList<BuddyRow>& Rows() const { return rows_; }
    void Clear() { rows_.clear(); }

    // With refresh the table is rebuilt from the groups; without it they are added to the rows
    // already there.
    void Load(const QList<BuddyGroup>& groups, bool refresh, const IsOnline& online);
    // One group: its buddies at the end, its heading just before the first of them.
    void AddBuddyGroup(const BuddyGroup& group, const IsOnline& online);
    // One buddy directly under its group's heading; a group without a heading gets one above the
    // new row at the end.
    void AddToGroup(const QByteArray& name, const QByteArray& group, bool online);
    // Deletes the first buddy row of that name (and group, when given); a heading left without
    // buddies goes too.
    bool RemoveBuddyRow(const QByteArray& name, const QByteArray& group = {});
    bool IsBuddy(const QByteArray& name, const QByteArray& group = {}) const;
    // Every buddy row's mark follows the online test; returns the names that came online.
    QList<QByteArray> Refresh(const IsOnline& online);
    // A heading row opens or closes, its buddies shown or hidden.
    void ToggleGroup(qsizetype row);

private:
    qsizetype Heading(const QByteArray& group) const;
    // A buddy under the group's heading when there is one; false (nothing added) when not.
    bool AddUnderHeading(const QByteArray& name, const QByteArray& group, bool online);

    QList<BuddyRow> rows_;
};
