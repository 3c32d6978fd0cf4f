#pragma once
// The room's user list as a window shows it: one row per user, keyed by the lower-case name, with
// an icon cell and a name cell (bold and coloured while the user is active). The rows stay sorted;
// a whole room arrives in one batch and one reset, so a list of thousands fills at once.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <functional>

class UserListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IconColumn, NameColumn, ColumnCount };
    enum Role {
        IconRole = Qt::UserRole + 1, // int: the icon number, 0 for none
        BoldRole,                    // bool: the user is active
        KeyRole,                     // QByteArray: the lower-case name
        NameRole,                    // QByteArray: the name as it arrived
    };
    // Icon numbers of the list's image list; 1 to 11 are the away states.
    enum Icon {
        NoIcon = 0,
        IconOffice = 1,
        IconBrb,
        IconFeet,
        IconDesk,
        IconHome,
        IconOffice2,
        IconPhone,
        IconVacation,
        IconLunch,
        IconSteppedOut,
        IconAway,
        IconIgnored, // 12 "Checked"
        IconNormal,  // 13 "UnChecked"
        IconWebcam,  // 14
    };

    struct Row {
        QByteArray key;  // lower-case name
        QByteArray name; // the name in its own case
        QByteArray text; // the name cell's text
        int icon = NoIcon;
        bool active = true;
        bool own = false; // the user's own alias: drawn in its own colour
    };

    explicit UserListModel(QObject* parent = nullptr);

    // Colours of active names; idle names take the view's text colour.
    void SetColourSource(std::function<QColor(bool own)> source) { colour_ = std::move(source); }
    // The tooltip of a row, as bytes with CR LF line ends.
    void SetTooltipSource(std::function<QByteArray(const QByteArray& key)> source) { tooltip_ = std::move(source); }

    void Clear();
    // Rows added between these two arrive without a signal each; EndBatch sorts once and resets.
    void BeginBatch();
    void EndBatch();
    // A row whose key is already present is refused.
    bool Add(Row row);
    bool Remove(QByteArrayView key);
    const Row* Find(QByteArrayView key) const;
    int RowOf(QByteArrayView key) const; // -1 when absent
    const Row& At(int row) const { return rows_[row]; }
    void SetText(QByteArrayView key, const QByteArray& text);
    void SetIcon(QByteArrayView key, int icon);
    void SetActive(QByteArrayView key, bool active);

    // How a name shows in a widget: control bytes as visible symbols, a very long name cut.
    static QString ShownText(QByteArrayView bytes);
    static constexpr qsizetype kMaxShownLength = 64;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    bool Less(const Row& a, const Row& b) const;
    qsizetype InsertPosition(const Row& row) const;
    void Reindex(qsizetype from);
    void RowChanged(int row, Column column);

    QList<Row> rows_;
    QHash<QByteArray, int> index_; // key -> row
    int sortColumn_ = NameColumn;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool batch_ = false;
    std::function<QColor(bool own)> colour_;
    std::function<QByteArray(const QByteArray& key)> tooltip_;
};
