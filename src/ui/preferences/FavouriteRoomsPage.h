#pragma once
// The favourite rooms page of the preferences dialog: the list of favourites, "Delete" for the
// selected one and "Add" for the room typed beside it. Each change is written to "favrooms.dat"
// at once, and the Rooms menu shows it the next time it opens.

#include "ui/preferences/ListPage.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

class ListEditor;
class QLineEdit;
class QListWidget;
class QPushButton;
class Rooms;

class FavouriteRoomsPage : public QWidget, public ListPage {
    Q_OBJECT
public:
    explicit FavouriteRoomsPage(Rooms& rooms, QWidget* parent = nullptr);

    QListWidget* List() const;
    QLineEdit* RoomBox() const { return room_; }
    QPushButton* AddButton() const;
    QPushButton* DeleteButton() const;

    void Keep() override;
    void PutBack() override;
    void RestoreDefaults() override;
    bool AtDefaults() const override;

private:
    void Fill();

    Rooms& rooms_;
    ListEditor* editor_ = nullptr;
    QLineEdit* room_ = nullptr;
    QList<QByteArray> kept_;
};
