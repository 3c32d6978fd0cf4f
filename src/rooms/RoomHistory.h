#pragma once
// The five-place room history of the Rooms menu, oldest first. Each place is kept in the per-user
// store, section "RoomHistory", under its number ("0" to "4"); the last room joined is "LastRoom"
// of section "General".

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class QSettings;

class RoomHistory {
public:
    static constexpr int kPlaces = 5;
    static constexpr QByteArrayView kFirstPlace = "Computers Lobby:1";

    explicit RoomHistory(QSettings& store);

    // The places stored by an earlier run, added back in key order (LastRoom stays as it was).
    void Load();
    // A room entered: "LastRoom", then a place unless one holds the room already (letter case
    // aside). With five places in use the oldest goes. True when the places changed.
    bool Add(const QByteArray& room);
    // Place 0 shows the current room; the other places and the stored section go.
    void Clear(const QByteArray& currentRoom);
    const QList<QByteArray>& Places() const { return places_; }

private:
    bool Insert(const QByteArray& room);
    void WritePlace(int place);

    QSettings& store_;
    QList<QByteArray> places_{kFirstPlace.toByteArray()};
};
