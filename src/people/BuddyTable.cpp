/*
 * Keeps the buddy window's rows as one flat list where each group's heading comes right before its
 * buddy rows, so a group's buddies run from its heading to the next heading. Names and groups are
 * matched without regard to case. Each adding path checks the count against kMaxRows first, and
 * the online marks come from the caller's test.
 */
#include "people/BuddyTable.h"

#include <algorithm>

namespace {

bool Same(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

int IconOf(const BuddyRow& row)
{
    if (row.heading)
        return row.open ? BuddyIcon::GroupOpen : BuddyIcon::GroupClosed;
    return row.online ? BuddyIcon::Online : BuddyIcon::Offline;
}

void BuddyTable::Load(const QList<BuddyGroup>& groups, bool refresh, const IsOnline& online)
{
    // With refresh, an empty group list keeps the current rows.
    if (refresh && !groups.isEmpty())
        rows_.clear();
    for (const BuddyGroup& group : groups)
        AddBuddyGroup(group, online);
    Refresh(online);
}

void BuddyTable::AddBuddyGroup(const BuddyGroup& group, const IsOnline& online)
{
    qsizetype first = -1;
    for (const QByteArray& buddy : group.buddies) {
        if (buddy.isEmpty())
            continue;
        // Room for this buddy and its group's heading, whether or not the heading is in yet.
        if (rows_.size() + 2 > kMaxRows)
            break;
        // Example: at 1998 rows the first buddy fits (1998 + 2 is not over 2000) and the heading
        // then makes 2000, so the next buddy stops the loop.
        if (first < 0)
            first = rows_.size();
        rows_.append({false, buddy, group.name, online(buddy)});
    }
    // A group that had no buddy added gets no heading.
    if (first >= 0)
        rows_.insert(first, {true, {}, group.name});
}

qsizetype BuddyTable::Heading(const QByteArray& group) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].heading && Same(rows_[i].group, group))
            return i;
    }
    return -1;
}

void BuddyTable::AddToGroup(const QByteArray& name, const QByteArray& group, bool online)
{
    // Without a heading, the buddy and a new heading need two free rows at the end.
    if (name.isEmpty() || AddUnderHeading(name, group, online) || rows_.size() + 2 > kMaxRows)
        return;
    rows_.append({true, {}, group});
    rows_.append({false, name, group, online});
}

bool BuddyTable::AddUnderHeading(const QByteArray& name, const QByteArray& group, bool online)
{
    const qsizetype heading = Heading(group);
    if (name.isEmpty() || heading < 0 || rows_.size() >= kMaxRows)
        return false;
    // The row goes right below the heading, before the group's other buddies. It takes the
    // heading's spelling of the group and starts hidden when the group is closed.
    rows_.insert(heading + 1, {false, name, rows_[heading].group, online, true, !rows_[heading].open});
    return true;
}

bool BuddyTable::RemoveBuddyRow(const QByteArray& name, const QByteArray& group)
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const BuddyRow& row = rows_[i];
        if (row.heading || !Same(row.name, name) || (!group.isEmpty() && !Same(row.group, group)))
            continue;
        // The group is copied because removeAt invalidates the row reference. The heading goes
        // only when no buddy row of that group is left.
        const QByteArray rowGroup = row.group;
        rows_.removeAt(i);
        const qsizetype heading = Heading(rowGroup);
        const bool empty = std::none_of(
            rows_.cbegin(), rows_.cend(), [&](const BuddyRow& r) { return !r.heading && Same(r.group, rowGroup); });
        if (heading >= 0 && empty)
            rows_.removeAt(heading);
        return true;
    }
    return false;
}

bool BuddyTable::IsBuddy(const QByteArray& name, const QByteArray& group) const
{
    return std::any_of(rows_.cbegin(), rows_.cend(), [&](const BuddyRow& row) {
        return !row.heading && Same(row.name, name) && (group.isEmpty() || Same(row.group, group));
    });
}

QList<QByteArray> BuddyTable::Refresh(const IsOnline& online)
{
    QList<QByteArray> came;
    for (BuddyRow& row : rows_) {
        if (row.heading)
            continue;
        const bool now = online(row.name);
        // Only an offline-to-online change is reported.
        if (now && !row.online)
            came.append(row.name);
        row.online = now;
    }
    return came;
}

void BuddyTable::ToggleGroup(qsizetype row)
{
    if (row < 0 || row >= rows_.size() || !rows_[row].heading)
        return;
    const bool open = !rows_[row].open;
    rows_[row].open = open;
    for (qsizetype i = row + 1; i < rows_.size() && !rows_[i].heading; ++i)
        rows_[i].hidden = !open;
}
