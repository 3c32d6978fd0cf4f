#pragma once
// The user's groups on the "YCHT" service ("Yahoo! Groups"): the list fetched twenty at a time
// from the groups web host ("YGroups"), and a group's room, read from the group's chat page
// ("GetRoomName") and joined. The window shows what this reports.

#include "rooms/GroupPages.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class HttpDownload;
class SessionContext;

class Groups : public QObject {
    Q_OBJECT
public:
    explicit Groups(SessionContext& client, QObject* parent = nullptr);
    ~Groups() override;

    // "GroupsHost" of section "WebHosts" of "vverinfo.ini".
    QByteArray Host() const;

    // Opening the window: the first page, unless the list is filled already.
    void Open();
    // The first page again, whatever the list holds.
    void Refresh();
    void Next();
    void Previous();
    // A page of the list as it arrived for a page number: used only when it is a groups list.
    void TakePage(QByteArrayView page, int pageNumber);

    const QList<GroupRow>& Rows() const { return rows_; }
    int Page() const { return page_; }
    qint64 Total() const { return total_; }
    QByteArray CountLabel() const { return GroupCountLabel(page_, total_); }
    bool HasNext() const { return qint64(page_) * kGroupsPerPage < total_; }
    bool HasPrevious() const { return page_ > 1; }

    // A click on a group (or "Join"): its chat page is asked for.
    void Join(int row);
    // A group's chat page as it arrived: its room is joined when it names a group room.
    bool TakeRoomPage(QByteArrayView page);

signals:
    void Changed();
    void Status(const QString& text);
    // A group's room was joined: the window goes.
    void Joined(const QByteArray& room);

private:
    void Request(const QByteArray& path, int pageNumber);
    void Arrived(const QByteArray& body, int id);

    SessionContext& client_;
    std::unique_ptr<HttpDownload> web_;
    QList<GroupRow> rows_;
    int page_ = 1;
    qint64 total_ = 0;
};
