/*
 * Edits the favourite rooms through a ListEditor: each add and delete goes straight to Rooms, and
 * the list refills from its FavouritesChanged signal. Keep takes a snapshot of the favourites, and
 * PutBack brings Rooms back to it by removing rooms added since and adding the kept ones again.
 */
#include "ui/preferences/FavouriteRoomsPage.h"

#include "common/Text1252.h"
#include "rooms/Rooms.h"
#include "ui/common/SelectionButtons.h"
#include "ui/preferences/ListEditor.h"
#include "ui/rooms/RoomListWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FavouriteRoomsPage::FavouriteRoomsPage(Rooms& rooms, QWidget* parent) : QWidget(parent), rooms_(rooms)
{
    editor_ = new ListEditor(tr("The rooms of the Favorite Rooms menu:"), this);
    room_ = new QLineEdit(this);
    room_->setPlaceholderText(tr("such as Lobby:1"));
    auto* label = new QLabel(tr("&Room:"), this);
    label->setBuddy(room_);
    room_->setToolTip(tr("The room to add, as it shows in the room list"));
    editor_->AddField(label);
    editor_->AddField(room_, 1);
    // The box is cleared only when AddFavourite reports a change; the typed text is trimmed and
    // converted to single-byte text first.
    connect(AddButton(), &QPushButton::clicked, this, [this] {
        // An empty or a repeated room changes nothing.
        if (rooms_.AddFavourite(Text1252::FromUnicode(room_->text().trimmed())))
            room_->clear();
    });
    // Enter clicks the button, and a click on a disabled button does nothing, so an empty box adds
    // nothing this way either.
    connect(room_, &QLineEdit::returnPressed, AddButton(), &QPushButton::click);
    // Offered once a room name is typed.
    const auto addable = [this] {
        EnableOrSayWhy(AddButton(), !room_->text().trimmed().isEmpty(), tr("Type a room name first"));
    };
    connect(room_, &QLineEdit::textChanged, this, addable);
    // Run once so that the button starts disabled with its reason before anything is typed.
    addable();
    connect(DeleteButton(), &QPushButton::clicked, this, [this] {
        const QByteArray room = editor_->Selected();
        if (!room.isEmpty())
            rooms_.RemoveFavourite(room);
    });
    connect(&rooms, &Rooms::FavouritesChanged, this, &FavouriteRoomsPage::Fill);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_);
    Fill();
}

QListWidget* FavouriteRoomsPage::List() const
{
    return editor_->List();
}

QPushButton* FavouriteRoomsPage::AddButton() const
{
    return editor_->AddButton();
}

QPushButton* FavouriteRoomsPage::DeleteButton() const
{
    return editor_->DeleteButton();
}

void FavouriteRoomsPage::Fill()
{
    QList<std::pair<QString, QByteArray>> entries;
    for (const QByteArray& room : rooms_.Favourites())
        entries.append({ShownName(room), room});
    editor_->Fill(entries);
    // Changed from ListPage follows every refill, whatever caused it.
    Changed();
}

void FavouriteRoomsPage::Keep()
{
    kept_ = rooms_.Favourites();
}

void FavouriteRoomsPage::PutBack()
{
    // Rooms not in the snapshot go first; each kept room is then added again, and a room still
    // listed is a repeat that changes nothing.
    for (const QByteArray& room : rooms_.Favourites()) {
        if (!kept_.contains(room))
            rooms_.RemoveFavourite(room);
    }
    for (const QByteArray& room : kept_)
        rooms_.AddFavourite(room);
}

// A first start has no favourites.
void FavouriteRoomsPage::RestoreDefaults()
{
    for (const QByteArray& room : rooms_.Favourites())
        rooms_.RemoveFavourite(room);
}

bool FavouriteRoomsPage::AtDefaults() const
{
    return rooms_.Favourites().isEmpty();
}
