/*
 * Keeps the user rows in a list sorted by Less, with index_ mapping each key to its row, and
 * renumbers that map from the first moved row after every change. Outside a batch each insert,
 * removal or cell change sends its own Qt signal. Between BeginBatch and EndBatch, rows are
 * appended unsorted, and one sort and one reset cover them all.
 */
#include "users/UserListModel.h"

#include "common/TextForm.h"

#include <algorithm>

UserListModel::UserListModel(QObject* parent) : QAbstractTableModel(parent)
{ }

void UserListModel::Clear()
{
    // Inside a batch, the reset begun by BeginBatch already covers this, so no second reset is
    // nested.
    if (!batch_)
        beginResetModel();
    rows_.clear();
    index_.clear();
    if (!batch_)
        endResetModel();
}

void UserListModel::BeginBatch()
{
    if (batch_)
        return;
    batch_ = true;
    beginResetModel();
}

void UserListModel::EndBatch()
{
    if (!batch_)
        return;
    // During the batch, rows were appended in arrival order. They are sorted once here, and
    // Reindex(0) renumbers every key because any row may have moved.
    std::stable_sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) { return Less(a, b); });
    Reindex(0);
    batch_ = false;
    endResetModel();
}

bool UserListModel::Less(const Row& a, const Row& b) const
{
    // Ties on the icon fall back to the name, so equal icons still list alphabetically.
    const bool byIcon = sortColumn_ == IconColumn && a.icon != b.icon;
    const bool less = byIcon ? a.icon < b.icon : a.key < b.key;
    const bool greater = byIcon ? a.icon > b.icon : a.key > b.key;
    // Descending takes greater, not the negation of less. Two equal rows then compare false both
    // ways, which stable_sort and upper_bound need.
    return sortOrder_ == Qt::AscendingOrder ? less : greater;
}

qsizetype UserListModel::InsertPosition(const Row& row) const
{
    // upper_bound places the new row after any row it ties with. For example, sorting by name
    // ascending over "ann" and "bob", the row "ben" gets position 1.
    const auto it =
        std::upper_bound(rows_.cbegin(), rows_.cend(), row, [this](const Row& a, const Row& b) { return Less(a, b); });
    return it - rows_.cbegin();
}

void UserListModel::Reindex(qsizetype from)
{
    for (qsizetype i = from; i < rows_.size(); ++i)
        index_[rows_[i].key] = int(i);
}

bool UserListModel::Add(Row row)
{
    if (index_.contains(row.key))
        return false;
    if (batch_) {
        // In a batch the row goes to the end under its present position, and EndBatch sorts and
        // renumbers.
        index_.insert(row.key, int(rows_.size()));
        rows_.append(std::move(row));
        return true;
    }
    const qsizetype at = InsertPosition(row);
    beginInsertRows({}, int(at), int(at));
    rows_.insert(at, std::move(row));
    Reindex(at);
    endInsertRows();
    return true;
}

bool UserListModel::Remove(QByteArrayView key)
{
    const int row = RowOf(key);
    if (row < 0)
        return false;
    if (!batch_)
        beginRemoveRows({}, row, row);
    // The key leaves the map while the row still holds it. Reindex(row) then moves each later
    // row's entry down by one.
    index_.remove(rows_[row].key);
    rows_.removeAt(row);
    Reindex(row);
    if (!batch_)
        endRemoveRows();
    return true;
}

int UserListModel::RowOf(QByteArrayView key) const
{
    return index_.value(key.toByteArray(), -1);
}

const UserListModel::Row* UserListModel::Find(QByteArrayView key) const
{
    const int row = RowOf(key);
    // The pointer is into rows_, so any later Add, Remove, EndBatch or sort may move what it
    // points at.
    return row < 0 ? nullptr : &rows_[row];
}

void UserListModel::RowChanged(int row, Column column)
{
    // The reset at EndBatch redraws everything, so changes in a batch send nothing.
    if (batch_)
        return;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

void UserListModel::SetText(QByteArrayView key, const QByteArray& text)
{
    const int row = RowOf(key);
    if (row < 0 || rows_[row].text == text)
        return;
    rows_[row].text = text;
    RowChanged(row, NameColumn);
}

void UserListModel::SetIcon(QByteArrayView key, int icon)
{
    const int row = RowOf(key);
    if (row < 0 || rows_[row].icon == icon)
        return;
    rows_[row].icon = icon;
    RowChanged(row, IconColumn);
}

void UserListModel::SetActive(QByteArrayView key, bool active)
{
    const int row = RowOf(key);
    if (row < 0 || rows_[row].active == active)
        return;
    rows_[row].active = active;
    RowChanged(row, NameColumn);
}

QString UserListModel::ShownText(QByteArrayView bytes)
{
    // Cut as characters, so that a UTF-8 nickname is never cut inside one.
    QString text = TextForms::ToShown(bytes);
    // The cut counts the converted text's QChars. A 70-character name keeps 64, then gains one
    // ellipsis, for 65 in all.
    const bool cut = text.size() > kMaxShownLength;
    if (cut)
        text.truncate(kMaxShownLength);
    for (QChar& ch : text) {
        // Control bytes from the server would draw as nothing or break the row: show their symbol.
        if (ch.unicode() < 0x20)
            ch = QChar(0x2400 + ch.unicode());
        else if (ch.unicode() == 0x7F)
            ch = QChar(0x2421);
    }
    // The ellipsis is added after the loop, so it is never remapped itself.
    if (cut)
        text += QChar(0x2026);
    return text;
}

int UserListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int UserListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UserListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case IconRole:
        return row.icon;
    case BoldRole:
        return row.active;
    case KeyRole:
        return row.key;
    case NameRole:
        return row.name;
    default:
        break;
    }
    // The box before a name says what a click on it does.
    if (index.column() == IconColumn && role == Qt::ToolTipRole) {
        if (row.icon == IconIgnored)
            return tr("Ignored: click to stop ignoring");
        // Only another user's unchecked box gets this tooltip; away icons, the webcam icon and
        // one's own alias get none.
        if (row.icon == IconNormal && !row.own)
            return tr("Click to ignore");
        return {};
    }
    if (index.column() != NameColumn)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ShownText(row.text);
    case Qt::ForegroundRole:
        if (row.active && colour_)
            return colour_(row.own);
        return {};
    case Qt::ToolTipRole: {
        if (!tooltip_)
            return {};
        QByteArray tip = tooltip_(row.key);
        // Line ends become LF first, so the split leaves no CR for ShownText to show as a symbol.
        tip.replace("\r\n", "\n");
        // Each line on its own, so a long name cannot hide the idle time.
        QStringList lines;
        for (const QByteArray& line : tip.split('\n'))
            lines.append(ShownText(line));
        return lines.join(u'\n');
    }
    default:
        return {};
    }
}

QVariant UserListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::ToolTipRole && section == IconColumn)
        return tr("A ticked box: ignored. Click a box to ignore or stop ignoring.");
    if (role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? QStringLiteral("Name") : QString();
}

void UserListModel::sort(int column, Qt::SortOrder order)
{
    // A column out of range changes nothing. Inside a batch, only the choice is stored, and
    // EndBatch applies it.
    if (column < 0 || column >= ColumnCount)
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    if (batch_)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are remembered by key before the sort and mapped to that key's new row
    // after it, in the same column.
    const QModelIndexList before = persistentIndexList();
    QList<QByteArray> keys;
    keys.reserve(before.size());
    for (const QModelIndex& at : before)
        keys.append(rows_[at.row()].key);
    std::stable_sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) { return Less(a, b); });
    Reindex(0);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(index_.value(keys[i]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
