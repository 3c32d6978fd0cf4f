/*
 * Shows the chat server's rooms as last read by Rooms, each with the text the server gave for its
 * users, and joins the selected one. The list refills whenever Rooms emits ServerRoomsChanged, so
 * an open window follows new answers. Each row keeps the room's raw bytes for the join, apart from
 * the shown text. A join accepts the dialog, which hides it.
 */
#include "ui/rooms/ServerRoomsWindow.h"

#include "rooms/Rooms.h"
#include "ui/common/SelectionButtons.h"
#include "ui/rooms/RoomListWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kRoomRole = Qt::UserRole;
}

ServerRoomsWindow::ServerRoomsWindow(Rooms& rooms, QWidget* parent) : QDialog(parent), rooms_(rooms)
{
    setWindowTitle(QStringLiteral("Rooms"));
    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({QStringLiteral("Room"), QStringLiteral("Users")});
    auto* join = new QPushButton(QStringLiteral("Join"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    list_->setAccessibleName(tr("Rooms"));
    list_->setAccessibleDescription(tr("Each room of the server with how many are in it; Enter joins"));
    cancel->setToolTip(tr("Close without joining"));
    ActOnSelection(list_, {join}, tr("a room in the list"));
    connect(join, &QPushButton::clicked, this, &ServerRoomsWindow::JoinSelected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &ServerRoomsWindow::JoinSelected);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(join);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Rooms on this server"), this));
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(520, 420);
    // The window listens for every later change itself, so its owner only has to show it.
    connect(&rooms, &Rooms::ServerRoomsChanged, this, &ServerRoomsWindow::Fill);
    Fill();
}

void ServerRoomsWindow::Fill()
{
    // Old rows are cleared and new ones are added in one call while repaints are off, so the list
    // is drawn once.
    list_->setUpdatesEnabled(false);
    list_->clear();
    QList<QTreeWidgetItem*> items;
    for (const ServerRoom& row : rooms_.ServerRooms()) {
        auto* item = new QTreeWidgetItem({ShownName(row.room), ShownName(row.users)});
        // The raw room bytes are kept under kRoomRole, because the shown name may have blanked
        // control characters.
        item->setData(0, kRoomRole, row.room);
        items.append(item);
    }
    list_->addTopLevelItems(items);
    list_->setUpdatesEnabled(true);
}

void ServerRoomsWindow::JoinSelected()
{
    const QTreeWidgetItem* item = list_->currentItem();
    // With no current row, Join and a double click do nothing, and the window stays open.
    if (!item)
        return;
    // Surrounding whitespace is trimmed before joining, so " lobby " joins "lobby".
    rooms_.Join(item->data(0, kRoomRole).toByteArray().trimmed());
    accept();
}

void ServerRoomsWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int width = list_->viewport()->width();
    // The first column gets 70 percent of the visible width, so a viewport 500 pixels wide gives
    // the Room column 350. The section is set again on every resize.
    list_->header()->resizeSection(0, width * 7 / 10);
}
