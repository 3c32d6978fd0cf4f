/*
 * Fetches the user's groups list and a group's chat page from the groups web host through one
 * HttpDownload, telling the two kinds of reply apart by the tag each request was created with. A
 * list request carries its page number as the request's extra text, so Arrived can hand TakePage
 * the number its reply belongs to. The page, rows and total change only when a list page parses.
 * Join asks for a row's chat page, and TakeRoomPage joins the room that page names. Progress and
 * errors go out as Status, list changes as Changed, and a joined room as Joined.
 */
#include "rooms/Groups.h"

#include "common/Text1252.h"
#include "session/HttpDownload.h"
#include "session/SendData.h"
#include "session/SessionContext.h"

namespace {

constexpr QByteArrayView kListTag = "YGroups";
constexpr QByteArrayView kRoomTag = "GetRoomName";

} // namespace

Groups::Groups(SessionContext& client, QObject* parent)
    : QObject(parent), client_(client), web_(std::make_unique<HttpDownload>(client.Network(), client.Settings()))
{
    connect(web_.get(), &HttpDownload::Complete, this, &Groups::Arrived);
    // Errors of both request kinds arrive here, and the request's tag picks the words that name
    // what failed to load.
    connect(web_.get(), &HttpDownload::Error, this, [this](int number, const QString& description, int id) {
        const bool list = web_->Tag(id) == kListTag;
        emit Status(QStringLiteral("Error %1 loading ").arg(number) +
            (list ? QStringLiteral("your groups: ") : QStringLiteral("the group's room: ")) + description);
    });
}

Groups::~Groups() = default;

QByteArray Groups::Host() const
{
    QByteArray host = client_.VerInfo(Setting::GroupsHost).trimmed();
    if (!host.contains("://"))
        host.prepend("http://");
    return host;
}

void Groups::Open()
{
    if (rows_.isEmpty())
        Refresh();
}

void Groups::Refresh()
{
    Request("/mygroups", 1);
}

void Groups::Next()
{
    // HasNext holds while page_ * 20 is below the known total. With a total of 45, page 2 asks for
    // page 3 (40 < 45), and page 3 stops (60 ≥ 45).
    if (HasNext())
        Request("/mygroups?sort=m&order=a&page=" + QByteArray::number(page_ + 1), page_ + 1);
}

void Groups::Previous()
{
    if (HasPrevious())
        Request("/mygroups?sort=m&order=a&page=" + QByteArray::number(page_ - 1), page_ - 1);
}

void Groups::Request(const QByteArray& path, int pageNumber)
{
    // The page number changes when its page arrives: a request that fails leaves it as it was.
    const int id = web_->CreateRequest(kListTag.toByteArray(), QByteArray::number(pageNumber));
    // Status goes out before the request starts, so a failure reported from the start replaces the
    // waiting text.
    emit Status(QStringLiteral("Please Wait - Loading"));
    web_->StartRequest(id, QUrl::fromEncoded(Host() + path), HttpCaps::ListPage);
}

void Groups::Arrived(const QByteArray& body, int id)
{
    const QByteArray tag = web_->Tag(id);
    // A reply with neither tag is ignored.
    if (tag == kListTag)
        TakePage(body, web_->Extra(id).toInt());
    else if (tag == kRoomTag)
        TakeRoomPage(body);
}

void Groups::TakePage(QByteArrayView page, int pageNumber)
{
    const std::optional<GroupsPage> read = ParseGroupsPage(page);
    // A page number below 1 is refused as well, so page_ never drops below 1.
    if (!read || pageNumber < 1) {
        emit Status(QStringLiteral("That page holds no groups"));
        return;
    }
    // Worked case for the total below: page 3 with 5 rows and no total on the page gives max(old
    // total, 2 * 20 + 5), so at least 45.
    page_ = pageNumber;
    rows_ = read->rows;
    // A page that does not say the total keeps the one known; either way it is at least the
    // groups seen so far.
    total_ = std::max(read->total.value_or(total_), qint64(page_ - 1) * kGroupsPerPage + rows_.size());
    // An empty list says why it is empty.
    emit Status(rows_.isEmpty() ? QStringLiteral("You are in no groups yet") : QString());
    // Changed follows Status, so the window redraws with page_, rows_ and total_ already set.
    emit Changed();
}

void Groups::Join(int row)
{
    // A row number outside the list asks for nothing.
    if (row < 0 || row >= rows_.size())
        return;
    const std::optional<QByteArray> path = GroupRoomPath(rows_[row].linkTag);
    if (!path)
        return;
    // No extra text is needed here: Arrived tells this reply apart by its tag alone.
    const int id = web_->CreateRequest(kRoomTag.toByteArray());
    emit Status(QStringLiteral("Finding the room of ") + Text1252::ToUnicode(rows_[row].name));
    web_->StartRequest(id, QUrl::fromEncoded(Host() + *path), HttpCaps::ListPage);
}

bool Groups::TakeRoomPage(QByteArrayView page)
{
    const std::optional<QByteArray> room = GroupRoomText(page);
    // A page without a group room joins nothing, and false tells the caller so.
    if (!room) {
        emit Status(QStringLiteral("That group has no chat room"));
        return false;
    }
    // The join is asked for before Joined goes out, and the status line is cleared in between.
    JoinRoom(client_, *room);
    emit Status({});
    emit Joined(*room);
    return true;
}
