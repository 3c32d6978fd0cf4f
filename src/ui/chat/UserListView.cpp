/*
 * Shows a room's users in a two-column table: an icon cell and a name. The delegate draws each
 * icon number's picture once and caches it, and sets names bold from the model. Bursts of model
 * changes are grouped by a single-shot timer that switches repainting off and back on. Mouse
 * presses are handed to RoomUserList by the row's key or name; ShowUserMenu turns the menu it
 * builds into a popup.
 */
#include "ui/chat/UserListView.h"

#include "common/Text1252.h"
#include "users/RoomUserList.h"
#include "users/UserMenu.h"

#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace {

// Side of each icon pixmap and its decoration; the icon column is this plus 6 wide, and rows are
// at least this plus 2 high.
constexpr int kIconSize = 16;

// The pictures are drawn here rather than shipped, so the list needs no image files.
QPixmap DrawIcon(int number)
{
    // A transparent fill lets the row's background and selection show around each shape.
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shared outline pen; cases that set another pen for one part restore it before the next.
    const QPen outline(QColor(60, 60, 60), 1);
    p.setPen(outline);
    switch (number) {
    case UserListModel::IconOffice: // a building with windows
        p.setBrush(QColor(150, 150, 170));
        p.drawRect(3, 1, 10, 14);
        p.setBrush(QColor(255, 240, 140));
        // Windows at y 3, 6, 9, 12 and x 5, 9: eight windows in four rows.
        for (int y = 3; y < 13; y += 3)
            for (int x = 5; x < 12; x += 4)
                p.drawRect(x, y, 2, 2);
        break;
    case UserListModel::IconBrb: // a clock
        p.setBrush(Qt::white);
        p.drawEllipse(1, 1, 14, 14);
        p.drawLine(8, 8, 8, 3);
        p.drawLine(8, 8, 12, 8);
        break;
    case UserListModel::IconFeet: // two footprints
        p.setBrush(QColor(190, 140, 100));
        p.drawEllipse(2, 4, 5, 9);
        p.drawEllipse(9, 2, 5, 9);
        break;
    case UserListModel::IconDesk: // a desk
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(1, 6, 14, 3);
        p.drawLine(2, 9, 2, 15);
        p.drawLine(14, 9, 14, 15);
        p.drawRect(9, 9, 4, 4);
        break;
    case UserListModel::IconHome: { // a house
        QPainterPath roof;
        roof.moveTo(1, 8);
        roof.lineTo(8, 1);
        roof.lineTo(15, 8);
        roof.closeSubpath();
        p.setBrush(QColor(200, 60, 50));
        p.drawPath(roof);
        p.setBrush(QColor(240, 220, 180));
        p.drawRect(3, 8, 10, 7);
        p.setBrush(QColor(120, 80, 40));
        p.drawRect(7, 11, 3, 4);
        break;
    }
    case UserListModel::IconOffice2: // a briefcase
        p.setBrush(QColor(120, 80, 40));
        p.drawRoundedRect(1, 5, 14, 9, 2, 2);
        p.setBrush(Qt::NoBrush);
        p.drawRect(5, 2, 6, 3);
        break;
    case UserListModel::IconPhone: // a handset
        p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: the arc runs from 30 to 150 degrees, the top of
        // the handset.
        p.drawArc(3, 3, 10, 12, 30 * 16, 120 * 16);
        p.setPen(outline);
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(2, 11, 12, 4);
        break;
    case UserListModel::IconVacation: // the sun
        p.setPen(QPen(QColor(230, 150, 0), 1.5));
        // Eight rays, one per 45 degrees, each turned about the centre (8, 8) and reaching from
        // radius 5 to 7.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(45 * i);
            p.drawLine(0, 5, 0, 7);
            p.restore();
        }
        p.setBrush(QColor(255, 210, 0));
        p.drawEllipse(4, 4, 8, 8);
        break;
    case UserListModel::IconLunch: // a cup
        p.setBrush(Qt::white);
        p.drawRect(3, 5, 8, 9);
        p.setBrush(Qt::NoBrush);
        // From -90 to +90 degrees: the right half-circle, the cup's handle.
        p.drawArc(9, 7, 5, 5, -90 * 16, 180 * 16);
        p.drawLine(5, 1, 5, 3);
        p.drawLine(8, 1, 8, 3);
        break;
    case UserListModel::IconSteppedOut: // a door and an arrow
        p.setBrush(QColor(170, 120, 70));
        p.drawRect(1, 1, 8, 14);
        p.setPen(QPen(QColor(0, 120, 0), 2));
        p.drawLine(9, 8, 15, 8);
        p.drawLine(12, 5, 15, 8);
        p.drawLine(12, 11, 15, 8);
        break;
    case UserListModel::IconAway: { // the moon
        QPainterPath moon;
        moon.addEllipse(2, 2, 12, 12);
        QPainterPath bite;
        bite.addEllipse(6, 0, 11, 11);
        p.setBrush(QColor(240, 200, 40));
        // The circle less an overlapping circle up and to the right leaves a crescent.
        p.drawPath(moon.subtracted(bite));
        break;
    }
    case UserListModel::IconIgnored: // a ticked box
    case UserListModel::IconNormal:  // an empty box
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 12, 12);
        // The ignored icon is the normal box with a red tick added.
        if (number == UserListModel::IconIgnored) {
            p.setPen(QPen(QColor(200, 0, 0), 2));
            p.drawLine(4, 8, 7, 11);
            p.drawLine(7, 11, 12, 4);
        }
        break;
    case UserListModel::IconWebcam: // a camera
        p.setBrush(QColor(70, 70, 90));
        p.drawRoundedRect(1, 4, 14, 10, 2, 2);
        p.drawRect(4, 2, 4, 2);
        p.setBrush(QColor(120, 180, 255));
        p.drawEllipse(5, 6, 6, 6);
        break;
    // An unknown number gives a blank transparent picture.
    default:
        break;
    }
    return pixmap;
}

// Icons in the icon cell, bold names while the user is active.
class UserListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == UserListModel::IconColumn) {
            const int icon = index.data(UserListModel::IconRole).toInt();
            // NoIcon leaves the cell bare, with no decoration.
            if (icon == UserListModel::NoIcon)
                return;
            option->icon = IconFor(icon);
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(kIconSize, kIconSize);
            option->decorationAlignment = Qt::AlignCenter;
            // Top position with centre alignment puts the icon in the middle of the narrow cell.
            option->decorationPosition = QStyleOptionViewItem::Top;
        } else {
            option->font.setBold(index.data(UserListModel::BoldRole).toBool());
        }
    }

private:
    // Each icon is drawn once for the list: a new drawing on every paint would fill Qt's pixmap
    // cache with copies and push out the pictures worth keeping there.
    const QIcon& IconFor(int number) const
    {
        // Looked up by number and drawn only on a miss; each delegate keeps its own set.
        auto it = icons_.find(number);
        if (it == icons_.end())
            it = icons_.insert(number, UserListView::Icon(number));
        return *it;
    }
    mutable QHash<int, QIcon> icons_; // a handful: the icon numbers of the model
};

} // namespace

// A change on a quiet list starts the pace and shows at once. For example, a change at 0 ms starts
// the 50 ms timer and paints; one at 10 ms sets held_ and turns updates off, and later ones change
// nothing; at 50 ms the timeout paints them in one go and restarts the pace. A pace that ends with
// nothing held stops, so the next change shows at once again.
void UserListView::Changed()
{
    if (!pace_.isActive()) {
        pace_.start();
    } else if (!held_) {
        held_ = true;
        setUpdatesEnabled(false);
    }
}

QIcon UserListView::Icon(int number)
{
    return QIcon(DrawIcon(number));
}

UserListView::UserListView(RoomUserList& users, QWidget* parent) : QTableView(parent), users_(users)
{
    setModel(&users.Model());
    // A busy room changes the list hundreds of times a second: the first change of a quiet list
    // shows at once, those that follow within a pace together at its end, in one repaint.
    pace_.setSingleShot(true);
    pace_.setInterval(kPaceMs);
    // Restarting after a release keeps grouping while changes go on; without held changes the
    // timer is left stopped.
    connect(&pace_, &QTimer::timeout, this, [this] {
        if (!held_)
            return;
        held_ = false;
        setUpdatesEnabled(true);
        pace_.start();
    });
    const UserListModel* model = &users.Model();
    // Rows added or removed, data changes and reorders all count as changes.
    connect(model, &QAbstractItemModel::rowsInserted, this, &UserListView::Changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &UserListView::Changed);
    connect(model, &QAbstractItemModel::dataChanged, this, &UserListView::Changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, &UserListView::Changed);
    setItemDelegate(new UserListDelegate(this));
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed row heights let the view lay out thousands of rows without measuring each.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The icon column keeps a fixed width while the name column takes the rest.
    horizontalHeader()->setSectionResizeMode(UserListModel::IconColumn, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(UserListModel::NameColumn, QHeaderView::Stretch);
    horizontalHeader()->resizeSection(UserListModel::IconColumn, kIconSize + 6);
    ApplyListFont(font());
}

void UserListView::ApplyListFont(const QFont& font)
{
    setFont(font);
    // pointSizeF() is -1 for a font sized in pixels, so the resolved size is used. Example: 10
    // points gives 20-pixel rows; 8 points gives 16, raised to the 18 minimum.
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    verticalHeader()->setDefaultSectionSize(std::max(kIconSize + 2, qRound(2 * points)));
}

void UserListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // A left click on an icon goes to the core by the row's key and is consumed, so it does not
    // change the selection.
    if (at.isValid() && event->button() == Qt::LeftButton && at.column() == UserListModel::IconColumn) {
        users_.IconClicked(at.data(UserListModel::KeyRole).toByteArray());
        return;
    }
    // The base handler runs first, so the right-clicked row is selected before the menu opens.
    QTableView::mousePressEvent(event);
    if (at.isValid() && event->button() == Qt::RightButton) {
        // The emotion is asked for at each click; with no source set it is empty.
        ShowUserMenu(users_, at.data(UserListModel::NameRole).toByteArray(), emotion_ ? emotion_() : QByteArray(),
            event->globalPosition().toPoint(), this);
    }
}

void UserListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // The double click on a name is consumed even when PmTarget gives no name to message.
    if (event->button() == Qt::LeftButton && at.isValid() && at.column() == UserListModel::NameColumn) {
        if (const auto name = users_.PmTarget(at.data(UserListModel::KeyRole).toByteArray()))
            emit PmRequested(*name);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void ShowUserMenu(
    RoomUserList& users, const QByteArray& name, const QByteArray& emotion, const QPoint& at, QWidget* parent)
{
    const UserMenu menu = BuildUserMenu(users, name, emotion);
    // With no items nothing is shown.
    if (menu.items.isEmpty())
        return;
    auto* popup = new QMenu(parent);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    for (const UserMenuItem& item : menu.items) {
        // The friend and secure-channel items stand apart from the rest.
        if (item.kind == UserMenuItem::AddFriend)
            popup->addSeparator();
        // Captions are converted with Text1252::ToUnicode for display.
        QAction* action = popup->addAction(Text1252::ToUnicode(item.caption));
        action->setEnabled(item.enabled);
        const UserMenuItem::Kind kind = item.kind;
        // The lambda holds its own copy of the menu; users is held by reference.
        QObject::connect(
            action, &QAction::triggered, popup, [&users, menu, kind] { RunUserMenuItem(users, menu, kind); });
    }
    // popup() returns at once; the menu is deleted when it closes.
    popup->popup(at);
}
