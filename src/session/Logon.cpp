/*
 * Runs a logon from the form: checks it, clears the previous session, fills VovuSession for the
 * iVovu, VesperServ or Yahoo tab and opens the chat connection. A Yahoo logon also sends a web
 * sign-in through its own HttpDownload; a "YCHT" logon connects only when that request has
 * finished, messenger mode connects at once, and the other messenger logon just keeps the port. A
 * Yahoo password may come from the form, the alias record or, later, the keyring. The file also
 * builds the addresses of logged-in pages and checks that an account page lies on the login host's
 * site.
 */
#include "session/Logon.h"

#include "common/Text1252.h"
#include "common/WebEncoding.h"
#include "session/AliasBook.h"
#include "session/Connection.h"
#include "session/HttpDownload.h"
#include "session/Prompter.h"
#include "session/ProxySettings.h"
#include "session/RetryBackoff.h"
#include "session/SecretStore.h"
#include "session/SessionContext.h"
#include "session/VovuCookieJar.h"
#include "storage/IniFile.h"
#include "wire/Base32.h"

#include <QHostAddress>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace {

// Marks the sign-in request, so WebPageArrived ignores pages fetched under any other tag.
constexpr QByteArrayView kLoginTag = "Login";

QString Title(const QByteArray& name)
{
    return QStringLiteral("VesperVovu - ") + Text1252::ToUnicode(name);
}

// True when lowering changes nothing: "abc1" is, "Abc" is not; decides whether AliasCaps carries
// the Base32 of the alias.
bool IsAllLowerCase(const QByteArray& text)
{
    return text == text.toLower();
}

} // namespace

Logon::Logon(SessionContext& client, QObject* parent)
    : QObject(parent), client_(client), web_(std::make_unique<HttpDownload>(client.Network(), client.Settings()))
{
    connect(web_.get(), &HttpDownload::Complete, this, &Logon::WebPageArrived);
    connect(web_.get(), &HttpDownload::Error, this, &Logon::WebLoginFailed);
    // Finished follows Complete and Error alike, so the "YCHT" chat connects whether the sign-in
    // worked or failed; exchange clears the stored target, so it connects once per logon.
    connect(web_.get(), &HttpDownload::Finished, this, [this](int id) {
        if (id != webLoginId_ || !chatAfterWebLogin_)
            return;
        const auto [host, port] = *std::exchange(chatAfterWebLogin_, std::nullopt);
        client_.Connection().ConnectVovu(host, port);
    });
}

Logon::~Logon() = default;

// Builds the cookie text from the jar under the cookie domain: Y "a" and T "b" give "Y=a; T=b", an
// empty T gives "Y=a", and an empty Y gives nullopt. The jar is only read through the const_cast.
std::optional<QByteArray> ServiceCookie(const SessionContext& client)
{
    const QByteArray domain = client.VerInfo(Setting::CookieDomain);
    const VovuCookieJar& jar = const_cast<SessionContext&>(client).Cookies();
    const QByteArray y = jar.Value(domain, "Y");
    if (y.isEmpty())
        return std::nullopt;
    const QByteArray t = jar.Value(domain, "T");
    QByteArray cookie = "Y=" + y;
    if (!t.isEmpty())
        cookie += "; T=" + t;
    return cookie;
}

// A connected chat is logged off and Wait(300) serves events meanwhile, so its close handling runs
// before the new logon; other handlers can run in that time too.
void Logon::ResetSession()
{
    client_.Cookies().Clear();
    if (client_.Connection().IsConnected()) {
        client_.Connection().DisconnectSocket();
        Wait(300);
    }
    // Dropping the stored target keeps an older sign-in's Finished from opening a chat for this
    // logon.
    chatAfterWebLogin_.reset();
    VovuSession& s = client_.Session();
    s.RoomName.clear();
    s.Closing = false;
    client_.OnlineBuddies().RemoveAll();
    emit client_.LogonStarted();
    client_.JoinRetry().Reset();
    client_.LogoffReconnect().Reset();
}

// Returns the first problem as text for the user, empty when the form is fine. The Yahoo tab needs
// an alias and a protocol from Java to Messenger; the other tabs need a user, a server and a port
// other than 0. The name and password may hold no byte below 0x20 and no 0x7F; the start room is
// held to the same rule and may not contain the bytes C0 80.
QString LogonFormProblem(const LogonForm& form)
{
    if (form.tab == LogonForm::Yahoo) {
        if (form.aliasText.trimmed().isEmpty())
            return QStringLiteral("Please choose an alias (or add your account with Add Account)");
        if (form.protocol < LogonForm::Java || form.protocol > LogonForm::Messenger)
            return QStringLiteral("Please choose a protocol");
    } else {
        if (form.user.trimmed().isEmpty())
            return QStringLiteral("Please enter a username");
        if (form.server.trimmed().isEmpty())
            return QStringLiteral("Please enter a server");
        if (form.port == 0)
            return QStringLiteral("Please enter a port from 1 to 65535");
    }
    const QByteArray& name = form.tab == LogonForm::Yahoo ? form.aliasText : form.user;
    const auto control = [](QByteArrayView text) {
        return std::any_of(text.begin(), text.end(), [](char ch) { return quint8(ch) < 0x20 || quint8(ch) == 0x7F; });
    };
    if (control(name) || control(form.password))
        return QStringLiteral("The name and password cannot hold control characters");
    if (control(form.startRoom) || form.startRoom.contains("\xC0\x80"))
        return QStringLiteral("The start room cannot hold control characters");
    return {};
}

void Logon::LogOn(const LogonForm& form)
{
    // The form is checked before the session in force is touched: a mistake keeps it.
    if (form.tab == LogonForm::Yahoo && client_.Aliases().Count() == 0 && !form.yahooPassword) {
        // Without any alias and without a password from the form there is nothing to log on with,
        // so alias retrieval is asked for and the session stays.
        emit AliasRetrievalWanted();
        return;
    }
    if (const QString problem = LogonFormProblem(form); !problem.isEmpty()) {
        client_.Ui().Inform(QStringLiteral("VesperVovu"), problem, true);
        return;
    }
    ResetSession();
    VovuSession& s = client_.Session();
    emit client_.StatusLine("Connecting...", StatusStyle::SystemBold);
    client_.SetUserValue(UserSetting::LastServer, form.tab);
    s.RoomCaption = form.startRoom;
    s.RoomBase = form.startRoom;

    switch (form.tab) {
    case LogonForm::Ivovu:
        emit ChatTitleChosen(QStringLiteral("VesperVovu/Ichat - ") + Text1252::ToUnicode(form.user));
        LogOnIvovu(form);
        break;
    case LogonForm::VesperServ:
        emit ChatTitleChosen(Title(form.user));
        LogOnVesperServ(form);
        break;
    case LogonForm::Yahoo:
        emit ChatTitleChosen(Title(form.aliasText));
        LogOnYahoo(form);
        break;
    // A tab outside the three returns after the reset, with no settings note and no ChatEntered.
    default:
        return;
    }
    client_.Saves().Note(client_.Settings().UpdateFile(), client_.Settings().Filename());
    emit ChatEntered();
}

// Server, port and the remember flag are always stored for the tab; the user name and password
// only when remember is on and the session is not ForgetLogon, otherwise the name is cleared and
// the keyring entry removed. The password write's result is ignored.
void Logon::RememberUser(const LogonForm& form)
{
    const bool iv = form.tab == LogonForm::Ivovu;
    client_.SetUserValue(
        iv ? UserSetting::LastIVovuServer : UserSetting::LastVSServer, Text1252::ToUnicode(form.server));
    client_.SetUserValue(iv ? UserSetting::LastIVovuPort : UserSetting::LastVSPort, form.port);
    client_.SetUserValue(iv ? UserSetting::IVovuRememberPass : UserSetting::VSRememberPass, form.remember ? 1 : 0);
    const UserSettingKey& user = iv ? UserSetting::IVovuUserName : UserSetting::VSUserName;
    const QString secretKey = QString::fromLatin1((iv ? UserSetting::IVovuPassword : UserSetting::VSPassword).key);
    if (!form.remember || client_.Session().ForgetLogon) {
        client_.SetUserValue(user, QString());
        client_.Secrets().Remove(secretKey);
        return;
    }
    client_.SetUserValue(user, Text1252::ToUnicode(form.user));
    client_.Secrets().Write(secretKey, form.password, {});
}

void Logon::LogOnIvovu(const LogonForm& form)
{
    VovuSession& s = client_.Session();
    s.LoginId = form.user;
    s.Alias = form.user;
    s.Password = form.password;
    s.ServerHost = form.server;
    RememberUser(form);
    s.Kind = ProtocolKind::Ivovu;
    client_.Connection().ConnectVovu(form.server, form.port);
}

void Logon::LogOnVesperServ(const LogonForm& form)
{
    VovuSession& s = client_.Session();
    s.LoginId = form.user;
    s.Alias = form.user;
    s.Password = form.password;
    s.Kind = ProtocolKind::Vcht;
    s.ServerHost = form.server;
    RememberUser(form);
    client_.Connection().ConnectVovu(form.server, form.port);
}

void Logon::LogOnYahoo(const LogonForm& form)
{
    VovuSession& s = client_.Session();
    s.LoginId = form.aliasText;
    s.Alias = form.aliasText;
    if (form.protocol == LogonForm::Java) {
        s.Kind = ProtocolKind::Ycht;
        client_.Settings().WriteInt(Setting::YProtocol.section, Setting::YProtocol.key, 0);
    } else {
        s.Kind = ProtocolKind::Ymsg;
        s.MessengerMode = form.protocol == LogonForm::Messenger;
        client_.Settings().WriteInt(Setting::YProtocol.section, Setting::YProtocol.key, s.MessengerMode ? 2 : 1);
        // AliasCaps stays empty for an all-lowercase alias.
        s.AliasCaps = IsAllLowerCase(form.aliasText) ? QByteArray() : Base32Encode(form.aliasText);
    }
    if (form.yahooPassword) {
        // An address with a password: a record made for this logon, kept in memory only.
        ContinueYahoo(form, *form.yahooPassword);
        return;
    }
    const KeyedCollection::Value record = client_.Aliases().Item(form.aliasText);
    if (!record.isValid()) {
        // An alias typed in: the previous cookie and password stay.
        ContinueYahoo(form, s.Password);
        return;
    }
    // Fields of the alias record: 0 the login id and 1 the alias (used for messenger logons only),
    // 3 the cookie, 4 the password; an empty field 4 sends the logon to the keyring.
    const QList<QByteArray> fields = record.value<QList<QByteArray>>();
    if (s.Is(ProtocolKind::Ymsg)) {
        s.LoginId = fields.value(0);
        s.Alias = fields.value(1);
    }
    s.VovuCookie = fields.value(3);
    if (!fields.value(4).isEmpty()) {
        ContinueYahoo(form, fields.value(4));
        return;
    }
    // The keyring answers later; the logon goes on then.
    QPointer<Logon> self(this);
    // The form is copied into the handler; the QPointer drops the answer if this Logon is gone,
    // and a missing password continues the logon with an empty one.
    client_.Secrets().Read(AliasBook::SecretKey(form.aliasText), [self, form](std::optional<QByteArray> password) {
        if (self)
            self->ContinueYahoo(form, password.value_or(QByteArray()));
    });
}

void Logon::ContinueYahoo(const LogonForm& form, const QByteArray& password)
{
    VovuSession& s = client_.Session();
    s.Password = password;
    const QString settings = client_.Paths().ConfigFile(QStringLiteral("vchat.ini"));
    client_.Saves().Note(
        WriteIniValue(Setting::LastUser.section, Setting::LastUser.key, form.aliasText, settings), settings);
    s.ServerHost = form.yahooServer;
    WebLogin(form.aliasText, password);
    // A port from the form wins; otherwise "YCHT" takes 8002 and the messenger kinds 5050.
    const quint16 port = form.yahooPort ? form.yahooPort : s.Is(ProtocolKind::Ycht) ? 8002 : 5050;
    if (s.Is(ProtocolKind::Ycht)) {
        // Set after WebLogin yet in time: even a request refused at once reports Finished from a
        // zero-delay timer, so the Finished handler finds the target.
        chatAfterWebLogin_ = std::pair{form.yahooServer, port};
    } else if (s.MessengerMode) {
        client_.Connection().ConnectVovu(form.yahooServer, port);
    } else {
        s.ServerPort = port;
        // The web-style messenger logon connects once the account's identities are known.
        emit client_.StatusLine("Authenticating and Logging into your Yahoo! account.", StatusStyle::System);
    }
}

// The login and password are form-encoded into the query and .done is percent-encoded. A new id
// replaces the old one, so the id checks ignore the results of any earlier sign-in.
void Logon::WebLogin(const QByteArray& alias, const QByteArray& password)
{
    const QByteArray url = client_.VerInfo(Setting::LoginHost) + "/config/login?.tries=1" +
        "&.src=chat&.last=&promo=" + "&lg=us&.intl=us&.bypass=&.chkP=Y" +
        "&.done=" + QUrl::toPercentEncoding(QString::fromLatin1(client_.VerInfo(Setting::ChatPage))) +
        "&login=" + FormEncode(alias) + "&passwd=" + FormEncode(password);
    webLoginId_ = web_->CreateRequest(kLoginTag.toByteArray());
    web_->StartRequest(webLoginId_, QUrl::fromEncoded(url), HttpCaps::Page);
}

void Logon::WebPageArrived(const QByteArray& page, int id)
{
    if (web_->Tag(id) != kLoginTag)
        return;
    VovuSession& s = client_.Session();
    // A page that does not contain the login id is taken for a failed sign-in: nothing is emitted
    // and the cookie stays.
    if (s.LoginId.isEmpty() || !page.contains(s.LoginId))
        return;
    // Without a Y cookie in the jar, VovuCookie keeps the value from the alias record or the
    // previous logon.
    if (const auto cookie = ServiceCookie(client_))
        s.VovuCookie = *cookie;
    emit WebLoginDone();
}

void Logon::WebLoginFailed(int number, const QString& description, int id)
{
    if (id != webLoginId_)
        return;
    // A failure that is not the proxy's is shown as a red status line with its code; a proxy fault
    // also gets a message box.
    const ProxyFault fault = ProxyFaultOf(QNetworkReply::NetworkError(number));
    if (fault == ProxyFault::None) {
        emit client_.StatusLine("<font color=#FF0000>*** The web sign-in failed (" + QByteArray::number(number) +
            "): " + description.toHtmlEscaped().toUtf8());
        return;
    }
    // Nothing on the web or in chat gets through until the proxy settings change.
    const QByteArray text = ProxyFaultText(client_.Settings(), fault);
    emit client_.StatusLine("<font color=#FF0000>*** The web sign-in failed. " + text);
    client_.Ui().Inform(QStringLiteral("VesperVovu"), QString::fromLatin1(text), true);
}

namespace {

// The address of a logged-in page, as the login page's ".done" carries it.
QByteArray LoggedInTarget(const SessionContext& client, LoggedInPage page)
{
    // The targets carry "%3f" for the query mark, so they can sit inside .done without further
    // encoding; Identities gives the login host followed by "/config/edit_identity%3f.src=chat".
    const VovuSession& s = client.Session();
    QByteArray target;
    switch (page) {
    case LoggedInPage::Nickname:
        target = client.VerInfo(Setting::ProfileHost) + "/config/seinn%3f.idname=" + FormEncode(s.LoginId);
        break;
    case LoggedInPage::Identities:
        target = client.VerInfo(Setting::LoginHost) + "/config/edit_identity%3f.src=chat";
        break;
    case LoggedInPage::Account:
        target = client.VerInfo(Setting::LoginHost) + "/config/eval_profile%3f.src=chat";
        break;
    case LoggedInPage::MyYahoo:
        target = client.VerInfo(Setting::MyYahooHost) + "/%3f.src=chat";
        break;
    case LoggedInPage::Games:
        target = client.VerInfo(Setting::GamesHost) + "/%3f.src=chat";
        break;
    case LoggedInPage::Finance:
        target = client.VerInfo(Setting::FinanceHost) + "/%3f.src=chat";
        break;
    }
    return target;
}

// The site of a host: an address stands alone, a name counts by its last two labels
// ("login.example.com" and "mail.example.com" are one site).
QString SiteOf(const QUrl& url)
{
    // A host that parses as an address is returned whole; "login.example.com" gives "example.com",
    // while "example.com" and "localhost" stay as they are.
    const QString host = url.host().toLower();
    if (host.isEmpty() || !QHostAddress(host).isNull())
        return host;
    const QStringList labels = host.split(u'.');
    return labels.size() <= 2 ? host : labels.sliced(labels.size() - 2).join(u'.');
}

} // namespace

QUrl LoggedInPageUrl(const SessionContext& client, LoggedInPage page)
{
    return QUrl::fromEncoded(client.VerInfo(Setting::LoginHost) +
        "/config/login?.tries=1&.src=chat&.last=&promo=&lg=&.intl=&.bypass=&.chkP=Y&.done=" +
        LoggedInTarget(client, page) + "&login=" + FormEncode(client.Session().LoginId));
}

QUrl LoggedInPageTarget(const SessionContext& client, LoggedInPage page)
{
    return QUrl::fromEncoded(LoggedInTarget(client, page));
}

std::optional<QString> AccountPageNotOffered(const SessionContext& client, const QUrl& page)
{
    const VovuSession& s = client.Session();
    // Every kind other than "YCHT" and the messenger protocol is refused, named iVovu for Ivovu
    // and VesperServ otherwise.
    if (!s.Is(ProtocolKind::Ycht) && !s.Is(ProtocolKind::Ymsg))
        return QStringLiteral("Account pages belong to logons of the Yahoo! tab; %1 servers have none.")
            .arg(s.Is(ProtocolKind::Ivovu) ? QStringLiteral("iVovu") : QStringLiteral("VesperServ"));
    const QUrl login = QUrl::fromEncoded(client.VerInfo(Setting::LoginHost));
    // A page without a host is refused even when the login host has none either.
    if (SiteOf(page).isEmpty() || SiteOf(page) != SiteOf(login))
        return QStringLiteral("Not offered by this server: the page is on %1, outside its site %2.")
            .arg(page.host(), login.host());
    return std::nullopt;
}
