#pragma once
// The logon flow: "Log On" fills the session from the logon dialog, picks the protocol kind and
// opens the chat connection; for the Yahoo! service it also logs in on the service's web pages to
// refresh the session cookie. Remembered passwords live in the desktop keyring.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class HttpDownload;
class SessionContext;

// What the logon dialog holds when "Log On" is pressed.
struct LogonForm {
    enum Tab { Yahoo = 0, Ivovu = 1, VesperServ = 2 };
    enum Protocol { Java = 0, Dhtml = 1, Messenger = 2 };

    int tab = VesperServ;
    // Yahoo! tab
    QByteArray aliasText; // the alias list's text: a stored alias or one typed in
    int protocol = Messenger;
    QByteArray yahooServer;
    QByteArray startRoom; // the start-room button's caption
    // The chat server's port (from a logon address or the server list; 0: the service's own),
    // and from a logon address a password, which logs on an alias that has no stored record.
    quint16 yahooPort = 0;
    std::optional<QByteArray> yahooPassword;
    // iVovu and VesperServ tabs
    QByteArray user;
    QByteArray password;
    bool remember = false;
    QByteArray server;
    quint16 port = 0;
};

// What keeps a form from logging on (a missing name, server or port, control characters in a
// name or room), as the user is told it; empty when the form can log on.
QString LogonFormProblem(const LogonForm& form);

class Logon : public QObject {
    Q_OBJECT
public:
    explicit Logon(SessionContext& client, QObject* parent = nullptr);
    ~Logon() override;

    void LogOn(const LogonForm& form);
    // The web login of the Yahoo! service; its page refreshes VovuCookie.
    void WebLogin(const QByteArray& alias, const QByteArray& password);

signals:
    // The web login page arrived and held the session cookie.
    void WebLoginDone();
    // What the windows do for a logon: the chat window's title, then the chat window shown and
    // the logon dialog hidden; or, for a service account not yet known, the dialog that asks for it.
    void ChatTitleChosen(const QString& title);
    void ChatEntered();
    void AliasRetrievalWanted();

private:
    void ResetSession();
    void LogOnVesperServ(const LogonForm& form);
    void LogOnIvovu(const LogonForm& form);
    void LogOnYahoo(const LogonForm& form);
    void ContinueYahoo(const LogonForm& form, const QByteArray& password);
    void RememberUser(const LogonForm& form);
    void WebPageArrived(const QByteArray& page, int id);
    // The web login did not get through: a line, and a box when the proxy is why.
    void WebLoginFailed(int number, const QString& description, int id);

    SessionContext& client_;
    std::unique_ptr<HttpDownload> web_;
    int webLoginId_ = 0;
    // The "YCHT" chat server, connected once the web login has ended: its login carries that
    // login's cookie.
    std::optional<std::pair<QByteArray, quint16>> chatAfterWebLogin_;
};

// The service's pages the chat window's menus open, logged in as the session's user.
enum class LoggedInPage { Nickname, Identities, Account, MyYahoo, Games, Finance };
// The login page that leads there. It names the user but never carries the password: an address
// ends up in the browser's history and in logs.
QUrl LoggedInPageUrl(const SessionContext& client, LoggedInPage page);
// The page itself, where the login page leads.
QUrl LoggedInPageTarget(const SessionContext& client, LoggedInPage page);
// Why a page of the service's account (the logged-in pages, mail) is not offered in this session,
// or nothing when it is. Such pages belong to logons of the Yahoo! tab, and only on the site of its
// sign-in host: a page elsewhere (the shipped addresses of a service the server is no part of)
// would take the user to strangers.
std::optional<QString> AccountPageNotOffered(const SessionContext& client, const QUrl& page);

// The service's login cookie as the chat login sends it: "Y=..." then "; T=...". Nothing when the
// jar holds no Y cookie for the domain.
std::optional<QByteArray> ServiceCookie(const SessionContext& client);
