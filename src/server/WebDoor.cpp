/*
 * Serves the HTTP pages that the chat client and browsers ask for, on a GatedListener whose
 * connections have a lifetime and a byte cap. handleRequest sends each request through Route to a
 * page builder and writes the Page it returns, unless Login defers the answer after a wrong
 * password. Route checks everything a page needs before calling its builder: a signed-in user
 * through the hub's cookie lookup, and for changes, requests from this server's own pages
 * (FromThisSite). Login issues the Y and T cookies through the hub. Write sends one response per
 * connection and closes it.
 */
#include "server/WebDoor.h"

#include "server/Gate.h"
#include "server/Hub.h"
#include "storage/SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <QtHttpServer/QHttpServerRequest>
#include <algorithm>

namespace {

// A request body above this size is answered with 413. The listener's byte cap allows 16 KiB more
// for the request head.
constexpr qsizetype MaxBody = 64 * 1024;

// Category id and name pairs; CategoryName looks a name up by its id.
struct Category {
    int id;
    QByteArrayView name;
};
// The top-level categories the client ships in its room list.
constexpr Category Categories[] = {
    {5100608, "Adult Vovu Rooms"},
    {2715964, "Arts and Entertainment"},
    {2716004, "Computers and Science"},
    {2715972, "General Vovu"},
    {12809732, "Health and Family"},
    {12809419, "Hobbies and Interests"},
    {2715975, "News and Business"},
    {2715982, "Regional"},
    {2715996, "Romance"},
    {2716011, "Society and Culture"},
    {2716020, "Sports and Recreation"},
    {2716095, "Teen"},
    {20377088, "Voice Vovu"},
};
// Rooms without a category of their own are listed here.
constexpr int GeneralCategory = 2715972;

// Trimming and lowercasing make " Alice " and "alice" the same key. Names, group names and avatar
// owners are all compared through it.
QByteArray Key(QByteArrayView name)
{
    return name.trimmed().toByteArray().toLower();
}

// Only these four characters are replaced; every other byte is copied as it is. For example, "a<b"
// becomes "a&lt;b".
QByteArray Html(QByteArrayView text)
{
    QByteArray out;
    for (char ch : text) {
        switch (ch) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// The query as the client writes it: "+" for a space and %-escapes, bytes as they are; a POST's
// form body adds its own.
QHash<QByteArray, QByteArray> QueryOf(const QHttpServerRequest& request)
{
    // Only the first value of a name is kept. The URL query comes before the form body, so a value
    // in the query wins over the same name in the body.
    QHash<QByteArray, QByteArray> values;
    QByteArray query = request.url().query(QUrl::FullyEncoded).toLatin1();
    if (request.method() == QHttpServerRequest::Method::Post &&
        request.value("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        query += '&' + request.body();
    for (const QByteArray& pair : query.split('&')) {
        // A pair with no '=' gives a name with an empty value, and an empty pair (from "&&") gives
        // an empty name.
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // '+' is turned into a space before the %-escapes are decoded, so "a+b%2Bc" becomes "a
        // b+c".
        name = QByteArray::fromPercentEncoding(name.replace('+', ' '));
        value = QByteArray::fromPercentEncoding(value.replace('+', ' '));
        if (!values.contains(name))
            values.insert(name, value);
    }
    return values;
}

// A group is a room named "*g." and the group's name; the room's number is not part of it.
constexpr QByteArrayView GroupPrefix = "*g.";
constexpr int GroupsPerPage = 20;

QByteArray GroupOf(const Room& room)
{
    if (!room.name.startsWith(GroupPrefix))
        return {};
    // The last colon is the one used, so "*g.a:b:3" gives "a:b". A room without a colon gives the
    // whole rest of its name, and a room without the prefix gives an empty result.
    const qsizetype colon = room.name.lastIndexOf(':');
    return room.name.left(colon < 0 ? room.name.size() : colon).mid(GroupPrefix.size());
}

// A name as one segment of a path: letters, digits and "-._~" as they are, every other byte escaped.
QByteArray PathSegment(QByteArrayView name)
{
    // With no arguments, toPercentEncoding leaves letters, digits and "-._~" as they are.
    return name.toByteArray().toPercentEncoding();
}

// An unknown id gives an empty name, which RoomList shows as "Rooms".
QByteArray CategoryName(int id)
{
    for (const Category& c : Categories) {
        if (c.id == id)
            return c.name.toByteArray();
    }
    return {};
}

// An HTTP date, as cookies' Expires takes it.
QByteArray HttpDate(qint64 secondsSince1970)
{
    // The C locale keeps the day and month names in English whatever the system's locale, and the
    // time is taken in UTC.
    return QLocale::c()
        .toString(QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::UTC), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'")
        .toLatin1();
}

// The scheme, host and port of an address, as Origin writes them.
QByteArray OriginOf(const QUrl& url)
{
    return url.scheme().toLatin1() + "://" + url.host(QUrl::FullyEncoded).toLatin1().toLower() + ':' +
        QByteArray::number(url.port(80));
}

} // namespace

WebDoor::WebDoor(ServerContext& context, QObject* parent)
    : QAbstractHttpServer(parent), context_(context), listener_(context, "web", this)
{
    // Every web connection is aborted after webRequestMs, whatever it is doing.
    listener_.SetLifetime(context.config.limits.webRequestMs);
    listener_.SetByteLimit(MaxBody + 16 * 1024); // a body and its request head
}

bool WebDoor::Listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!listener_.listen(address, port)) {
        *error = QStringLiteral("web door: ") + listener_.errorString();
        return false;
    }
    // The listener is handed to the HTTP server only after it is listening.
    bind(&listener_);
    return true;
}

quint16 WebDoor::Port() const
{
    return listener_.serverPort();
}

void WebDoor::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    Write(socket, Page{404, "text/plain", "Not found\n", {}});
}

bool WebDoor::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Login sets later when it will write its answer itself after a delay; the Page it returns
    // then is not used. Every request is reported as handled.
    bool later = false;
    const Page page = Route(request, socket, &later);
    if (!later)
        Write(socket, page);
    return true;
}

void WebDoor::Write(QTcpSocket* socket, const Page& page)
{
    // A status missing from this table gets the reason "Error".
    static const QHash<int, QByteArray> reasons{
        {200, "OK"}, {400, "Bad Request"}, {403, "Forbidden"}, {404, "Not Found"}, {413, "Payload Too Large"}};
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(page.status) + ' ' + reasons.value(page.status, "Error") + "\r\n";
    head += "Content-Type: " + page.type + "\r\nContent-Length: " + QByteArray::number(page.body.size()) + "\r\n";
    for (const QByteArray& cookie : page.cookies)
        head += "Set-Cookie: " + cookie + "\r\n";
    // Each connection carries one response. disconnectFromHost closes it once the written data has
    // gone out.
    head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    socket->write(head + page.body);
    socket->disconnectFromHost();
}

std::optional<QByteArray> WebDoor::SignedInUser(const QHttpServerRequest& request) const
{
    // The whole Cookie header is passed to the hub, which picks out what it needs.
    return context_.hub.CookieUser(request.value("Cookie"));
}

// This door as its pages' origin: the address the request came in at, never its Host header.
QByteArray WebDoor::Origin(const QTcpSocket* socket) const
{
    // An IPv4 address is written bare and any other in brackets. An IPv4-mapped IPv6 address also
    // converts, so it is written in dotted form.
    bool v4 = false;
    const quint32 ip = socket->localAddress().toIPv4Address(&v4);
    const QString host = v4 ? QHostAddress(ip).toString() : u'[' + socket->localAddress().toString() + u']';
    return "http://" + host.toLatin1() + ':' + QByteArray::number(Port());
}

bool WebDoor::FromThisSite(const QHttpServerRequest& request, const QTcpSocket* socket) const
{
    // The door's own origins are the local address, localhost, and the cookie domain when that is
    // a name rather than an address literal.
    QList<QByteArray> own{Origin(socket), "http://localhost:" + QByteArray::number(Port())};
    if (QHostAddress(QString::fromLatin1(context_.config.cookieDomain)).isNull())
        own.append("http://" + context_.config.cookieDomain.toLower() + ':' + QByteArray::number(Port()));
    const QByteArray origin = request.value("Origin");
    const QByteArray referer = request.value("Referer");
    const QByteArray fetchSite = request.value("Sec-Fetch-Site").toLower();
    // A missing Origin or Referer is accepted; one that is present must match one of the door's
    // own origins after OriginOf normalises it. Sec-Fetch-Site must be absent, "same-origin" or
    // "none", so "same-site" and "cross-site" are refused.
    if (!origin.isEmpty() && !own.contains(OriginOf(QUrl::fromEncoded(origin))))
        return false;
    if (!referer.isEmpty() && !own.contains(OriginOf(QUrl::fromEncoded(referer))))
        return false;
    return fetchSite.isEmpty() || fetchSite == "same-origin" || fetchSite == "none";
}

WebDoor::Page WebDoor::Route(const QHttpServerRequest& request, QTcpSocket* socket, bool* later)
{
    // The decoded path is used for matching fixed paths; the group-room test below splits the
    // encoded path instead.
    const QByteArray path = request.url().path(QUrl::FullyDecoded).toLatin1();
    const QHash<QByteArray, QByteArray> query = QueryOf(request);
    if (request.body().size() > MaxBody)
        return Page{413, "text/plain", "Too large\n", {}};
    if (path == "/config/login")
        return Login(request, socket, later);
    // A missing or non-numeric .rmcat gives 0. Every room is listed under a category above 0, so
    // that page lists no rooms and is titled "Rooms".
    if (path == "/c/roomlist/newlist.html" || path == "/c/roomlist/auidx.html")
        return RoomList(query.value(".rmcat").toInt(), path.endsWith("auidx.html"));
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    if (path.startsWith("/avatar/")) {
        // Anyone may read an avatar; a change must come from this server's own pages.
        if (!get && !FromThisSite(request, socket))
            return Page{403, "text/plain", "Changes are taken from this server's own pages only.\n", {}};
        return Avatar(path.mid(8), request);
    }
    if (path.startsWith("/profile/"))
        return Profile(path.mid(9), socket);
    if (path == "/" || path.isEmpty())
        return Page{200, "text/html; charset=ISO-8859-1",
            "<html><body><h3>vesperserv</h3>Sign in with VesperVovu: room chat, messenger and these pages "
            "all run on this computer.</body></html>\n",
            {}};

    const auto user = SignedInUser(request);
    // "/GROUP/vovu", the group's name as it stands in the request, escapes and all.
    const QList<QByteArray> segments = request.url().path(QUrl::FullyEncoded).toLatin1().split('/');
    const bool groupRoom =
        segments.size() == 3 && segments[0].isEmpty() && !segments[1].isEmpty() && segments[2] == "vovu";
    const bool account = IsAccountPage(path);
    if (path == "/config/get_buddylist" || path == "/config/set_buddygrp" || path == "/vovu/create" ||
        path == "/mygroups" || groupRoom || account) {
        // Every page in this group needs a signed-in user, and the check is made before any
        // builder runs.
        if (!user)
            return Page{
                403, "text/html; charset=ISO-8859-1", "<html><body>Invalid Cookie: sign in first.</body></html>\n", {}};
        const bool changes = path == "/config/set_buddygrp" || path == "/vovu/create";
        // Changes are taken by GET or POST only, and always only from this site.
        if (changes &&
            ((!get && request.method() != QHttpServerRequest::Method::Post) || !FromThisSite(request, socket)))
            return Page{403, "text/html; charset=ISO-8859-1",
                "<html><body>Changes are taken from this server's own pages only.</body></html>\n", {}};
        if (path == "/config/get_buddylist")
            return BuddyListPage(*user);
        if (account)
            return AccountPage(path, *user);
        if (path == "/config/set_buddygrp")
            return SetBuddyGroup(*user, query);
        if (path == "/mygroups")
            return MyGroups(query);
        // The group's name is decoded only here, after the match on its encoded form.
        if (groupRoom)
            return GroupRoom(QByteArray::fromPercentEncoding(segments[1]));
        return CreateRoom(*user, query);
    }
    if (path == "/vovu/cmd")
        return Page{200, "text/plain", "Join rooms from the VesperVovu room list.\n", {}};
    // A bare name is that user's profile.
    if (path.count('/') == 1)
        return Profile(path.mid(1), socket);
    return Page{404, "text/plain", "Not found\n", {}};
}

WebDoor::Page WebDoor::Login(const QHttpServerRequest& request, QTcpSocket* socket, bool* later)
{
    const QHash<QByteArray, QByteArray> query = QueryOf(request);
    // The name is trimmed, but the password is used exactly as sent.
    const QByteArray name = query.value("login").trimmed();
    const QByteArray password = query.value("passwd");
    const QByteArray address = Gate::AddressOf(request.remoteAddress());
    const ServerConfig& config = context_.config;
    // A refusal still has status 200; only its text marks it.
    const auto refused = [](QByteArrayView why) {
        // The client's alias retrieval recognises a failed sign-in by "Invalid Cookie".
        return Page{
            200, "text/html; charset=ISO-8859-1", "<html><body>Invalid Cookie: " + Html(why) + "</body></html>\n", {}};
    };
    if (!ValidUserName(name, config.limits.maxNameLength))
        return refused(name.size() > config.limits.maxNameLength ? "That user name is too long."
                                                                 : "That user name is not allowed.");
    // With no accounts file, only loopback peers may sign in, and they need no password.
    if (!config.accounts && !request.remoteAddress().isLoopback())
        return refused(AccountsOnlyText);
    // A browser sent here by the chat window's menu brings the name, not the password: it is asked
    // for, and the page asked for follows the sign-in.
    if (config.accounts && !query.contains("passwd"))
        return Page{200, "text/html; charset=ISO-8859-1",
            "<html><body><h3>Sign in</h3><form method=post action=/config/login>"
            "<input type=hidden name=.done value=\"" +
                Html(query.value(".done")) + "\">User: <input name=login value=\"" + Html(name) +
                "\"> Password: <input type=password name=passwd> <input type=submit value=\"Sign in\">"
                "</form></body></html>\n",
            {}};
    const QByteArray key = Key(name);
    // A locked name and address is refused at once; the refusal is not counted as another failure.
    if (context_.gate.LockedFor(address, key) > 0)
        return refused("Too many failed sign-ins: try again later.");
    if (config.accounts && !config.accounts->Verify(name, password)) {
        // The answer waits, longer with every failure, like every door's.
        const qint64 delay = context_.gate.Failed(address, key);
        context_.Log("web sign-in refused: wrong password for " + name);
        *later = true;
        QPointer<QTcpSocket> guard(socket);
        const Page page = refused("Wrong user name or password.");
        QTimer::singleShot(delay, socket, [guard, page] {
            if (guard)
                Write(guard, page);
        });
        return {};
    }
    // The gate is told of the success under the same address and key it counts failures under.
    context_.gate.Succeeded(address, key);
    QByteArray why;
    // The hub may refuse to issue a cookie, and then why holds the reason shown.
    const auto token = context_.hub.NewCookie(key, &why);
    if (!token)
        return refused(why);
    // The expiry is the hub's clock plus the cookie lifetime: 604800 s with the default seven
    // days.
    const qint64 expires = context_.hub.Now() + config.store.cookieLifetimeS;
    QByteArray attributes = "; Path=/; Expires=" + HttpDate(expires) + "; HttpOnly; SameSite=Lax";
    // A cookie for an address literal belongs to that host; a domain name is given as one.
    if (QHostAddress(QString::fromLatin1(config.cookieDomain)).isNull())
        attributes += "; Domain=" + config.cookieDomain;
    context_.Log("web sign-in of " + name);
    // Only the path of .done is kept, so only a page of this server can follow the sign-in. The
    // buddy list and the account pages are built right away for the new key; anything else gets
    // the welcome page.
    const QByteArray done = QUrl::fromEncoded(query.value(".done")).path(QUrl::FullyDecoded).toLatin1();
    Page page = done == "/config/get_buddylist" ? BuddyListPage(key)
        : IsAccountPage(done)                   ? AccountPage(done, key)
                                                : Page{200, "text/html; charset=ISO-8859-1",
                                    "<html><body>Welcome, " + Html(name) + ". You are signed in.</body></html>\n", {}};
    // Both cookies share the same path, expiry and flags: Y carries the name and T the token from
    // the hub.
    page.cookies = {"Y=v=1&n=" + name + attributes, "T=" + *token + attributes};
    return page;
}

bool WebDoor::IsAccountPage(QByteArrayView path)
{
    return path == "/config/seinn" || path == "/config/edit_identity" || path == "/config/eval_profile";
}

WebDoor::Page WebDoor::AccountPage(QByteArrayView path, const QByteArray& key) const
{
    // A user the hub does not find is shown by the key.
    const Member* self = context_.hub.Find(key);
    const QByteArray name = Html(self ? self->name : key);
    QByteArray title, text;
    if (path == "/config/seinn") {
        title = "Your nickname";
        text = "On this service your nickname is your user name, <b>" + name +
            "</b>: it is what the others see in rooms, lists and private messages. Your profile is at <a href=/" +
            name + ">/" + name + "</a>.";
    } else if (path == "/config/edit_identity") {
        title = "Your identities";
        text = "This service gives one identity to each account: <b>" + name + "</b>.";
    } else {
        title = "Your account";
        text = "Account <b>" + name + "</b> on this vesperserv. " +
            (context_.config.accounts
                    ? QByteArray("Its password is kept by whoever runs the service: ask them to change it.")
                    : QByteArray("This service keeps no passwords: any name signs in from this computer."));
    }
    return Page{200, "text/html; charset=ISO-8859-1",
        "<html><body><h3>" + title + "</h3><p>" + text + "</p></body></html>\n", {}};
}

WebDoor::Page WebDoor::BuddyListPage(const QByteArray& key) const
{
    QByteArray text = "BEGIN BUDDYLIST\n";
    QList<QByteArray> groups;
    QHash<QByteArray, QByteArray> names;
    for (const BuddyEntry& b : context_.hub.Buddies(key)) {
        QByteArray group = b.group;
        // In the list format, ':' ends a group's name, ',' separates names and each group has a
        // line of its own, so these characters become spaces in group names: "a:b" is written as
        // "a b".
        group.replace(':', ' ').replace(',', ' ').replace('\n', ' ').replace('\r', ' ');
        // Groups keep the order in which they first appear, and each group's names are joined with
        // commas.
        if (!names.contains(group))
            groups.append(group);
        QByteArray& list = names[group];
        list += (list.isEmpty() ? "" : ",") + b.name;
    }
    for (const QByteArray& g : groups)
        text += g + ':' + names.value(g) + '\n';
    const Member* self = context_.hub.Find(key);
    const QByteArray name = self ? self->name : key;
    // The identity block and the Login line both give the member's shown name, or the key when the
    // hub does not find the member.
    text += "END BUDDYLIST\nBEGIN IDENTITIES\n" + name + "\nEND IDENTITIES\nLogin=" + name + '\n';
    return Page{200, "text/plain; charset=ISO-8859-1", text, {}};
}

WebDoor::Page WebDoor::SetBuddyGroup(const QByteArray& key, const QHash<QByteArray, QByteArray>& query)
{
    // An empty or missing .bg means the group "Vovu Friends".
    const QByteArray group = query.value(".bg").isEmpty() ? QByteArray("Vovu Friends") : query.value(".bg");
    const QByteArray buddy = query.value(".bdl").trimmed();
    const auto page = [](const QByteArray& text) {
        return Page{200, "text/html; charset=ISO-8859-1", "<html><body>" + text + "</body></html>\n", {}};
    };
    // A delete needs confirm=1; without it the page only repeats what was asked.
    if (query.value(".cmd") == "d") {
        if (query.value("confirm") != "1")
            return page("You have requested to delete buddy " + Html(buddy) + " from group " + Html(group) + '.');
        context_.hub.RemoveBuddy(key, buddy);
        return page(Html(buddy) + " was deleted from your buddy list.");
    }
    // Unknown and Self get the same answer.
    switch (context_.hub.AddBuddy(key, buddy, group)) {
    case Hub::BuddyResult::Added:
        break;
    case Hub::BuddyResult::Full:
        return page("You have exceeded the maximum number of permitted friends.");
    case Hub::BuddyResult::ServerFull:
        return page("This server cannot take more buddy requests now.");
    case Hub::BuddyResult::Unknown:
    case Hub::BuddyResult::Self:
        return page(Html(buddy) + " is not a valid Yahoo! username.");
    }
    return page(Html(buddy) + " was added to " + Html(group) + '.');
}

WebDoor::Page WebDoor::RoomList(int category, bool users) const
{
    const QByteArray title = CategoryName(category);
    QByteArray body = "<html><body><center><b>" + Html(title.isEmpty() ? "Rooms" : title) + "</b><br><small>" +
        (users ? "Rooms opened by users" : "Rooms of this server") + "</small></center>\n";
    const auto entry = [](const QByteArray& joinAs, const QByteArray& shown, qsizetype users) {
        // The join link carries the room's name %-escaped.
        return "<a href=\"/vovu/cmd?cmd=join&args=" + joinAs.toPercentEncoding() + "\"><b>" + Html(shown) +
            "</b></a> <i>(" + QByteArray::number(users) + ")</i><br>\n";
    };
    int listed = 0;
    for (const auto& [k, room] : context_.hub.Rooms()) {
        // Rooms with no category of their own (0 or below) are listed under GeneralCategory.
        const int listedUnder = room->category > 0 ? room->category : GeneralCategory;
        // A room counts as opened by users unless it is preset and was not opened empty.
        const bool userRoom = !room->preset || room->openedEmpty;
        if (listedUnder != category || userRoom != users)
            continue;
        body += entry(room->name, room->name, room->members.size());
        ++listed;
    }
    // A category without rooms of the server's own offers a room named after it.
    if (!users && listed == 0 && !title.isEmpty())
        body += entry(title, title, 0);
    body += "</body></html>\n";
    return Page{200, "text/html; charset=ISO-8859-1", body, {}};
}

WebDoor::Page WebDoor::CreateRoom(const QByteArray& key, const QHash<QByteArray, QByteArray>& query)
{
    // Only the CR LF pair is replaced by a space, and the topic is cut to 200 bytes.
    const QByteArray topic = query.value("topic").replace("\r\n", " ").left(200);
    QByteArray why;
    const Room* room =
        context_.hub.CreateUserRoom(query.value("name").trimmed(), topic, key, query.value("category").toInt(), &why);
    if (!room)
        return Page{200, "text/html; charset=ISO-8859-1",
            "<html><body>That room cannot be opened: " + Html(why) + "</body></html>\n", {}};
    context_.Log(key + " opened " + room->name + " from the web");
    return Page{
        200, "text/html; charset=ISO-8859-1", "<html><body>" + Html(room->name) + " is open.</body></html>\n", {}};
}

WebDoor::Page WebDoor::MyGroups(const QHash<QByteArray, QByteArray>& query) const
{
    QList<QByteArray> groups;
    QList<qsizetype> present;
    // Rooms of one group are merged, and their members added up, when they follow each other in
    // the order Rooms() gives.
    for (const auto& [k, room] : context_.hub.Rooms()) {
        const QByteArray group = GroupOf(*room);
        if (group.isEmpty())
            continue;
        if (!groups.isEmpty() && Key(groups.last()) == Key(group)) {
            present.last() += room->members.size();
            continue;
        }
        groups.append(group);
        present.append(room->members.size());
    }
    const qsizetype total = groups.size();
    // The page count is rounded up and is at least 1: 45 groups make 3 pages, and page 3 shows
    // groups 41 to 45. A missing or non-numeric page becomes 0 and is clamped to 1.
    const qsizetype pages = std::max<qsizetype>(1, (total + GroupsPerPage - 1) / GroupsPerPage);
    const qsizetype page = std::clamp<qsizetype>(query.value("page").toLongLong(), 1, pages);
    const qsizetype first = (page - 1) * GroupsPerPage;
    const qsizetype last = std::min(total, page * GroupsPerPage);
    const auto number = [](qsizetype n) { return QByteArray::number(n); };
    const auto pageLink = [&](qsizetype to, QByteArrayView text) {
        // The sort and order parameters are the same in every link; only the page number changes.
        return "| <a href=\"/mygroups?sort=m&amp;order=a&amp;page=" + number(to) + "\">" + text.toByteArray() + "</a> ";
    };
    QByteArray body =
        "<html><head><title>My Groups</title></head><body>\n<h2>My Groups</h2>\n<table width=\"100%\"><tr><td>Groups <b> " +
        (total == 0 ? QByteArray("0 - 0") : number(first + 1) + " - " + number(last)) + " of " + number(total) +
        " </b>";
    if (page > 1)
        body += pageLink(page - 1, "Previous 20");
    if (page < pages)
        body += pageLink(page + 1, "Next 20");
    body += "</td></tr></table>\n<table>\n<tr class=\"head\"><th>Group Name</th><th>In its room now</th></tr>\n";
    // Each group's name is escaped as one path segment for its link and HTML-escaped for its text.
    for (qsizetype i = first; i < last; ++i)
        body += "<tr class=\"group\"><td><a href=\"/" + PathSegment(groups[i]) + "\">" + Html(groups[i]) +
            "</a></td><td>" + number(present[i]) + "</td></tr>\n";
    body += "</table>\n</body></html>\n";
    return Page{200, "text/html; charset=ISO-8859-1", body, {}};
}

WebDoor::Page WebDoor::GroupRoom(const QByteArray& group) const
{
    for (const auto& [k, room] : context_.hub.Rooms()) {
        // The first room whose group matches the key is shown. The emptiness test keeps rooms that
        // are not group rooms from matching.
        if (Key(GroupOf(*room)) == Key(group) && !GroupOf(*room).isEmpty()) {
            const QByteArray body = "<html><body><h3>" + Html(GroupOf(*room)) +
                "</h3>\n<applet code=\"VovuChat\" width=600 height=400>\n"
                "<param name=ROOM value=\"" +
                Html(room->name) + "\">\n</applet>\n</body></html>\n";
            return Page{200, "text/html; charset=ISO-8859-1", body, {}};
        }
    }
    // The name asked for is not written back.
    return Page{404, "text/html; charset=ISO-8859-1", "<html><body>There is no such group.</body></html>\n", {}};
}

WebDoor::Page WebDoor::Profile(const QByteArray& name, const QTcpSocket* socket) const
{
    // A name the hub does not know gets 404 before anything else is looked up.
    if (!context_.hub.KnownName(name))
        return Page{404, "text/plain", "No such user\n", {}};
    const Member* found = context_.hub.Find(name);
    // An invisible user is shown as one who is not signed in.
    const Member* m = found && found->away.status != Invisible ? found : nullptr;
    // The member's own spelling of the name is shown when the member is found, even when
    // invisible; otherwise the name as asked for.
    const QByteArray shown = found ? found->name : name;
    QByteArray news = m ? (m->room ? "Online now, in " + Html(m->room->name) + '.' : QByteArray("Online now."))
                        : QByteArray("Not online.");
    QByteArray picture;
    // The picture appears only when the file exists, and it is linked at this door's own origin.
    if (QFile::exists(AvatarPath(Key(name) + ".jpg")))
        picture = "<img src=" + Origin(socket) + "/avatar/" + Key(name) + ".jpg border=0>";
    // "Last Updated" is always today's local date, not a stored time.
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    const QByteArray body = "<html><body><table>"
                            "<tr><td>Last Updated:" +
        today +
        "<br></td></tr>"
        "<tr><td><font>Yahoo! ID:</font>" +
        Html(shown) +
        "</font></td></tr>"
        "<tr><td><font>Real Name:</font></font></td></tr>"
        "<tr><td><font>Location:</font></font></td></tr>"
        "<tr><td><font>Age:</font></font></td></tr>"
        "<tr><td><font>Marital Status:</font></font></td></tr>"
        "<tr><td><font>Gender:</font></font></td></tr>"
        "<tr><td><font>Occupation:</font></font> " +
        picture +
        " </td></tr>"
        "<tr><td>Hobbies:<br></td></tr>"
        "<tr><td>Latest News:" +
        news +
        "</td></tr>"
        "<tr><td>My Email <i>Private</i></a></td></tr>"
        "</table></body></html>\n";
    return Page{200, "text/html; charset=ISO-8859-1", body, {}};
}

QString WebDoor::AvatarPath(const QByteArray& file) const
{
    // With no data folder the path is empty, which Avatar answers as not found.
    const QString dir = context_.config.dataDir;
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("avatars/") + QString::fromLatin1(file));
}

WebDoor::Page WebDoor::Avatar(const QByteArray& file, const QHttpServerRequest& request)
{
    // Only NAME.jpg of a valid name: nothing else of the disk is ever reached.
    const QByteArray lower = file.toLower();
    // The name is lowercased first, so "Bob.JPG" reaches the same file as "bob.jpg". The part
    // before ".jpg" must be a valid user name.
    if (!lower.endsWith(".jpg") || !ValidUserName(lower.chopped(4), context_.config.limits.maxNameLength) ||
        AvatarPath(lower).isEmpty())
        return Page{404, "text/plain", "Not found\n", {}};
    const QByteArray owner = lower.chopped(4);
    if (request.method() == QHttpServerRequest::Method::Get) {
        const auto data = SafeFile::Read(AvatarPath(lower));
        if (!data)
            return Page{404, "text/plain", "Not found\n", {}};
        return Page{200, "image/jpeg", *data, {}};
    }
    if (request.method() != QHttpServerRequest::Method::Put && request.method() != QHttpServerRequest::Method::Post)
        return Page{400, "text/plain", "Bad request\n", {}};
    const auto user = SignedInUser(request);
    // Only the signed-in owner may write; the user is compared with the lowercased name from the
    // path.
    if (!user || *user != owner)
        return Page{403, "text/plain", "Sign in as that user first.\n", {}};
    const QByteArray body = request.body();
    // The body must begin with the three bytes tested here, or it is refused as not a JPEG.
    if (!body.startsWith("\xFF\xD8\xFF"))
        return Page{400, "text/plain", "A JPEG picture, please.\n", {}};
    const QDir folder = QFileInfo(AvatarPath(lower)).dir();
    // The total quota applies only to a new file; replacing an existing avatar is always allowed.
    if (!QFile::exists(AvatarPath(lower)) &&
        folder.entryList(QDir::Files | QDir::NoDotAndDotDot).size() >= context_.config.limits.avatarsInAll)
        return Page{403, "text/plain", "This server keeps as many avatars as it can.\n", {}};
    // The avatars folder is made on the first store.
    QDir().mkpath(folder.path());
    if (!SafeFile::Write(AvatarPath(lower), body))
        return Page{400, "text/plain", "Cannot store it.\n", {}};
    return Page{200, "text/plain", "Stored.\n", {}};
}
