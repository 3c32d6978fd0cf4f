/*
 * Keeps the room history in memory and mirrors each place into the per-user QSettings store, under
 * the section name and the place number. Load and Add both go through Insert. Insert refuses a
 * room already held and, once five places are used, drops the oldest and rewrites every key, so
 * the stored numbers follow the list's order.
 */
#include "rooms/RoomHistory.h"

#include "common/Text1252.h"
#include "storage/SettingsCatalogue.h"

#include <QSettings>
#include <algorithm>

namespace {

QString PlaceKey(int place)
{
    return QString::fromLatin1(UserSetting::RoomHistorySection) + u'/' + QString::number(place);
}

} // namespace

RoomHistory::RoomHistory(QSettings& store) : store_(store)
{ }

void RoomHistory::Load()
{
    for (int place = 0; place < kPlaces; ++place) {
        const QString stored = store_.value(PlaceKey(place)).toString();
        // A missing or empty key is skipped, so Load never adds a blank place.
        if (!stored.isEmpty())
            Insert(Text1252::FromUnicode(stored));
    }
}

bool RoomHistory::Add(const QByteArray& room)
{
    // Empty text and text starting with "*** You are" are refused before LastRoom is written.
    if (room.isEmpty() || room.startsWith("*** You are"))
        return false;
    store_.setValue(UserSetting::LastRoom.Path(), Text1252::ToUnicode(room));
    return Insert(room);
}

bool RoomHistory::Insert(const QByteArray& room)
{
    const bool held = std::any_of(places_.cbegin(), places_.cend(),
        [&](const QByteArray& p) { return p.compare(room, Qt::CaseInsensitive) == 0; });
    if (held)
        return false;
    if (places_.size() < kPlaces) {
        places_.append(room);
        // Only the new place is written while places are still free.
        WritePlace(int(places_.size()) - 1);
        return true;
    }
    places_.removeFirst();
    places_.append(room);
    // After a shift every place moved down one, so each key has to be written again.
    for (int place = 0; place < kPlaces; ++place)
        WritePlace(place);
    return true;
}

void RoomHistory::WritePlace(int place)
{
    store_.setValue(PlaceKey(place), Text1252::ToUnicode(places_[place]));
}

void RoomHistory::Clear(const QByteArray& currentRoom)
{
    // A current room that is empty falls back to the default first place.
    places_ = {currentRoom.isEmpty() ? kFirstPlace.toByteArray() : currentRoom};
    store_.remove(QString::fromLatin1(UserSetting::RoomHistorySection));
}
