#pragma once
// The two room-list pages of a category, fetched one after the other from the room-list web host
// ("MainRooms", then "UserRooms"), parsed into the public and the user table, and what a click on
// a line of either list means. The window shows what this reports.

#include "rooms/RoomPages.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class HttpDownload;
class SessionContext;

class RoomListPages : public QObject {
    Q_OBJECT
public:
    enum class List { Public, User };

    explicit RoomListPages(SessionContext& client, QObject* parent = nullptr);
    ~RoomListPages() override;

    // "RoomServer" of section "YCHT" of "vverinfo.ini"; without it the chat web host.
    QByteArray Host() const;

    // A category of the tree: the public list is cleared and its page asked for; the user rooms of
    // the category follow.
    void OpenCategory(const QByteArray& categoryTag);
    // A page of the list as it arrived: parsed, and the list filled (a "UserRooms" page without
    // its marker leaves the list unusable).
    void TakePage(List list, QByteArrayView page);
    const QList<RoomRow>& Rows(List list) const { return list == List::Public ? public_ : user_; }
    // A list takes clicks once its page has been parsed to the end.
    bool Usable(List list) const { return list == List::Public ? publicUsable_ : userUsable_; }

    // A click on a list line: a sub-category opens its rooms (and nothing is chosen); a room gives
    // its argument. roomNumber is the "Room #" box; a number from 1 to 98 replaces the room's.
    struct Choice {
        QByteArray argument; // what the join sends; empty when nothing was chosen
        QByteArray name;     // the room's display name
    };
    Choice Click(List list, QByteArrayView line, QByteArrayView roomNumber);

signals:
    void Status(const QString& text);      // progress and errors
    void ServerShown(const QString& text); // "Server: " and the host
    void ListChanged(RoomListPages::List list);

private:
    void Request(List list, const QByteArray& categoryId);
    void Arrived(const QByteArray& body, int id);
    void Failed(int number, const QString& description, int id);
    void Fill(List list, QList<RoomRow> rows);
    bool Ours(int id) const;

    SessionContext& client_;
    std::unique_ptr<HttpDownload> web_;
    QByteArray selected_; // the tree node's category, for the user rooms
    QList<RoomRow> public_;
    QList<RoomRow> user_;
    bool publicUsable_ = false;
    bool userUsable_ = false;
};
