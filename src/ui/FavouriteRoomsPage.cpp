/*
 * Lets the user edit the favourite rooms held by Rooms: adding from a text field, deleting the
 * selected entry and showing the list. The page changes only Rooms; the list is rebuilt from
 * Rooms::Favourites whenever Rooms signals FavouritesChanged, so it always shows the stored list.
 */
#include "ui/FavouriteRoomsPage.h"

#include "common/Text1252.h"
#include "rooms/Rooms.h"
#include "ui/RoomListWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each item keeps the exact room bytes, so deleting never depends on the shown name.
constexpr int kRoomRole = Qt::UserRole;  // the room text as bytes

}  // namespace

FavouriteRoomsPage::FavouriteRoomsPage(Rooms& rooms, QWidget* parent) : QWidget(parent), rooms_(rooms)
{
    list_ = new QListWidget(this);
    room_ = new QLineEdit(this);
    room_->setPlaceholderText(tr("such as Lobby:1"));
    add_ = new QPushButton(tr("Add"), this);
    delete_ = new QPushButton(tr("Delete"), this);
    connect(add_, &QPushButton::clicked, this, [this] {
        // An empty or a repeated room changes nothing.
        if (rooms_.AddFavourite(Text1252::FromUnicode(room_->text().trimmed())))
            room_->clear();
    });
    // Return in the field acts as a click on Add.
    connect(room_, &QLineEdit::returnPressed, add_, &QPushButton::click);
    connect(delete_, &QPushButton::clicked, this, [this] {
        // With nothing selected, Delete does nothing.
        if (const QListWidgetItem* item = list_->currentItem())
            rooms_.RemoveFavourite(item->data(kRoomRole).toByteArray());
    });
    connect(&rooms, &Rooms::FavouritesChanged, this, &FavouriteRoomsPage::Fill);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(new QLabel(tr("Room:"), this));
    addRow->addWidget(room_, 1);
    addRow->addWidget(add_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(delete_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("The rooms of the Favorite Rooms menu:"), this));
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addLayout(addRow);
    Fill();
}

void FavouriteRoomsPage::Fill()
{
    // The list is rebuilt whole on each change, which also drops the selection.
    list_->clear();
    for (const QByteArray& room : rooms_.Favourites()) {
        auto* item = new QListWidgetItem(ShownName(room), list_);
        item->setData(kRoomRole, room);
    }
}
