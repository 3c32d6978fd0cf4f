/*
 * Fetches a category's public room page and then its user room page through one HttpDownload,
 * marking each request "MainRooms" or "UserRooms". Every handler first checks the tag through
 * Ours, so replies to other tags are ignored. A list is cleared and marked unusable when its
 * request starts, and marked usable only once its parsed rows are filled in, so clicks in between
 * choose nothing. Arrived asks for the user page only after the public page arrives, for the
 * category kept in selected_. Click maps a shown line back to its row and either opens a
 * sub-category or returns the join argument.
 */
#include "rooms/RoomListPages.h"

#include "session/HttpDownload.h"
#include "session/SessionContext.h"

#include <QNetworkReply>

namespace {

constexpr QByteArrayView kMainTag = "MainRooms";
constexpr QByteArrayView kUserTag = "UserRooms";

QString ListWord(RoomListPages::List list)
{
    return list == RoomListPages::List::Public ? QStringLiteral(" main room list") : QStringLiteral(" user room list");
}

// Any tag other than "MainRooms" counts as the user list; callers check Ours first.
RoomListPages::List ListOfTag(QByteArrayView tag)
{
    return tag == kMainTag ? RoomListPages::List::Public : RoomListPages::List::User;
}

} // namespace

RoomListPages::RoomListPages(SessionContext& client, QObject* parent)
    : QObject(parent), client_(client), web_(std::make_unique<HttpDownload>(client.Network(), client.Settings()))
{
    connect(web_.get(), &HttpDownload::StateChanged, this, [this](int state, int id) {
        if (!Ours(id))
            return;
        const QString word = ListWord(ListOfTag(web_->Tag(id)));
        // Sending and Awaiting get their own words; any other state shows just the list's name.
        emit Status(state == HttpDownload::Sending ? QStringLiteral("Requesting") + word
                : state == HttpDownload::Awaiting  ? QStringLiteral("Waiting for response on") + word
                                                   : word);
    });
    connect(web_.get(), &HttpDownload::Progress, this, [this](int id) {
        if (!Ours(id))
            return;
        const qint64 bytes = web_->BytesReceived(id);
        emit Status(QStringLiteral("Received %1 bytes of").arg(bytes) + ListWord(ListOfTag(web_->Tag(id))));
    });
    connect(web_.get(), &HttpDownload::Complete, this, &RoomListPages::Arrived);
    connect(web_.get(), &HttpDownload::Error, this, &RoomListPages::Failed);
    connect(web_.get(), &HttpDownload::Finished, this, [this](int id) {
        // Finished reports the host that was asked, for both list tags.
        if (Ours(id))
            emit ServerShown(QStringLiteral("Server: ") + QString::fromLatin1(Host()));
    });
}

RoomListPages::~RoomListPages() = default;

bool RoomListPages::Ours(int id) const
{
    const QByteArray tag = web_->Tag(id);
    return tag == kMainTag || tag == kUserTag;
}

QByteArray RoomListPages::Host() const
{
    const QByteArray host = client_.VerInfo(Setting::RoomServer).trimmed();
    // An empty RoomServer falls back to ChatHost.
    return host.isEmpty() ? client_.VerInfo(Setting::ChatHost).trimmed() : host;
}

void RoomListPages::OpenCategory(const QByteArray& categoryTag)
{
    const qsizetype amp = categoryTag.indexOf('&');
    // Everything from the first "&" is dropped: "123&x=1" selects "123", and a tag without "&" is
    // kept whole.
    selected_ = amp < 0 ? categoryTag : categoryTag.left(amp);
    Request(List::Public, selected_);
}

void RoomListPages::Request(List list, const QByteArray& categoryId)
{
    (list == List::Public ? public_ : user_).clear();
    (list == List::Public ? publicUsable_ : userUsable_) = false;
    // Emitting here lets the window empty the list before its page arrives.
    emit ListChanged(list);
    QByteArray host = Host();
    if (!host.contains("://"))
        host.prepend("http://");
    const QByteArray path =
        list == List::Public ? "/c/roomlist/newlist.html?.rmcat=" : "/c/roomlist/auidx.html?.rmcat=";
    const int id = web_->CreateRequest((list == List::Public ? kMainTag : kUserTag).toByteArray());
    emit Status(QStringLiteral("Please Wait - Loading"));
    // The category is percent-encoded as Latin-1 text, so a blank becomes "%20".
    web_->StartRequest(id, QUrl::fromEncoded(host + path + QUrl::toPercentEncoding(QString::fromLatin1(categoryId))),
        HttpCaps::ListPage);
}

void RoomListPages::Arrived(const QByteArray& body, int id)
{
    if (!Ours(id))
        return;
    emit Status(QStringLiteral("Done"));
    const List list = ListOfTag(web_->Tag(id));
    TakePage(list, body);
    // Only a public page's arrival asks for the user page, and it uses the same selected_
    // category.
    if (list == List::Public)
        Request(List::User, selected_);
}

void RoomListPages::TakePage(List list, QByteArrayView page)
{
    if (list == List::Public) {
        Fill(List::Public, ParseRoomTable(MainRoomsText(page)));
        return;
    }
    // A user page without "<small>" leaves the user list cleared and unusable.
    if (const auto text = UserRoomsText(page))
        Fill(List::User, ParseRoomTable(*text));
}

void RoomListPages::Failed(int number, const QString& description, int id)
{
    if (!Ours(id))
        return;
    const bool main = ListOfTag(web_->Tag(id)) == List::Public;
    emit Status(QStringLiteral("Error %1").arg(number) +
        (main ? QStringLiteral(" loading rooms list: ") : QStringLiteral(" loading user rooms list: ")) + description);
}

void RoomListPages::Fill(List list, QList<RoomRow> rows)
{
    (list == List::Public ? public_ : user_) = std::move(rows);
    (list == List::Public ? publicUsable_ : userUsable_) = true;
    emit ListChanged(list);
}

RoomListPages::Choice RoomListPages::Click(List list, QByteArrayView line, QByteArrayView roomNumber)
{
    if (!Usable(list))
        return {};
    // NameOfListLine drops the 15-character note column, and FindRoomRow matches names exactly, so
    // a line built by RoomListLine leads back to the first row of that name.
    const RoomRow* row = FindRoomRow(Rows(list), NameOfListLine(line));
    if (!row)
        return {};
    if (row->subCategory) {
        // A sub-category asks for the public page of its subId, which in turn brings that
        // category's user rooms.
        Request(List::Public, row->subId);
        return {};
    }
    QByteArray argument = RoomArgument(*row);
    bool number = false;
    const int n = roomNumber.trimmed().toInt(&number);
    // Room number example: with the argument "Lobby:3" and "7" in the box, the result is
    // "Lobby:7". An argument without ":" gets ":7" added. 0, 99 or text that is not a number keeps
    // the argument unchanged.
    if (number && n > 0 && n < 99) {
        const qsizetype colon = argument.lastIndexOf(':');
        argument = (colon < 0 ? argument : argument.left(colon)) + ':' + QByteArray::number(n);
    }
    return Choice{argument, row->name};
}
