#pragma once
// The web front door (HTTP, 127.0.0.1:8081 by default): the pages the client fetches, in the
// forms its page readers take apart.
//
//   /config/login?...&login=NAME&passwd=PASSWORD[&.done=ADDRESS]
//       web sign-in: sets the Y and T cookies for the configured cookie domain; the page names
//       the user, or is the page .done asks for when it is one of this door's (the buddy list for
//       alias retrieval, an account page for the chat window's menu). Without a password, with
//       accounts on, the answer is a sign-in form that keeps .done
//   /config/seinn, /config/edit_identity, /config/eval_profile
//       the account pages (cookies): nickname, identities, account, as this service keeps them
//   /config/get_buddylist            buddy list, identities and "Login=" (cookies)
//   /config/set_buddygrp?.bg=G&.bdl=NAME&.add=...     add a buddy (cookies, changes)
//   /config/set_buddygrp?.cmd=d&.bg=G&.bdl=NAME[&confirm=1]   delete one, asked first (cookies, changes)
//   /c/roomlist/newlist.html?.rmcat=ID   the server's rooms of a category ("MainRooms")
//   /c/roomlist/auidx.html?.rmcat=ID     rooms users opened in it ("UserRooms")
//   /vovu/create?name=&topic=&category=  open a room (cookies, changes)
//   /mygroups[?sort=m&order=a&page=N]    the groups, twenty to a page (cookies): the server's
//                                        rooms named "*g.GROUP"
//   /GROUP/vovu                          a group's chat page, naming its room (cookies)
//   /NAME or /profile/NAME               a user's profile page
//   /avatar/NAME.jpg                     a user's avatar picture; PUT or POST sets one's own (changes)
//
// Every request and answer is bounded: a connection is closed after the request time, bodies
// over 64 KB are refused, and failed sign-ins are slowed at the shared gate like every door's.
//
// The cookies are HttpOnly, SameSite=Lax and expire with the sign-in. A request that changes
// something is refused when a browser says it comes from another site (an Origin or Referer that
// is not this door's, or Sec-Fetch-Site other than same-origin or none). Such requests take POST
// (parameters in the query or a form body); the buddy and room requests take GET as well, because
// the client sends them so, with its own cookie jar and no Origin. Nothing of a request's headers
// is written into a page.

#include "server/TcpDoor.h"

#include <QtHttpServer/QAbstractHttpServer>

class QHttpServerRequest;

class WebDoor : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit WebDoor(ServerContext& context, QObject* parent = nullptr);

    bool Listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 Port() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Page {
        int status = 200;
        QByteArray type = "text/html; charset=ISO-8859-1";
        QByteArray body;
        QList<QByteArray> cookies; // Set-Cookie values
    };
    Page Route(const QHttpServerRequest& request, QTcpSocket* socket, bool* later);
    Page Login(const QHttpServerRequest& request, QTcpSocket* socket, bool* later);
    Page BuddyListPage(const QByteArray& key) const;
    // The account pages: nickname, identities and account, for the signed-in user.
    static bool IsAccountPage(QByteArrayView path);
    Page AccountPage(QByteArrayView path, const QByteArray& key) const;
    Page SetBuddyGroup(const QByteArray& key, const QHash<QByteArray, QByteArray>& query);
    Page RoomList(int category, bool users) const;
    Page CreateRoom(const QByteArray& key, const QHash<QByteArray, QByteArray>& query);
    Page MyGroups(const QHash<QByteArray, QByteArray>& query) const;
    Page GroupRoom(const QByteArray& group) const;
    Page Profile(const QByteArray& name, const QTcpSocket* socket) const;
    Page Avatar(const QByteArray& file, const QHttpServerRequest& request);
    std::optional<QByteArray> SignedInUser(const QHttpServerRequest& request) const;
    bool FromThisSite(const QHttpServerRequest& request, const QTcpSocket* socket) const;
    QByteArray Origin(const QTcpSocket* socket) const;
    QString AvatarPath(const QByteArray& file) const;
    static void Write(QTcpSocket* socket, const Page& page);

    ServerContext& context_;
    GatedListener listener_;
};
