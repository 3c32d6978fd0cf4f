// Logons on loopback: VesperServ against a fake room server, Yahoo! "Java" with a web login that
// sets the service's cookies, and the alias retrieval page.

#include "session/Logon.h"
#include "display/DisplayPipeline.h"
#include "session/AliasBook.h"
#include "session/AliasRetrieval.h"
#include "session/Connection.h"
#include "storage/IniFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"
#include "users/RoomUserList.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

using fake::WaitUntil;

// What a logon asks of the windows.
struct RecordingView {
    // Records the three Logon signals a window would react to: each chosen title in order, and how
    // many times the chat was entered or alias retrieval was asked for.
    explicit RecordingView(Logon& logon)
    {
        QObject::connect(&logon, &Logon::ChatTitleChosen, [this](const QString& title) { titles.append(title); });
        QObject::connect(&logon, &Logon::ChatEntered, [this] { ++entered; });
        QObject::connect(&logon, &Logon::AliasRetrievalWanted, [this] { ++retrievals; });
    }
    QStringList titles;
    int entered = 0;
    int retrievals = 0;
};

// The chat socket connects to the fake server whatever port the logon asks for, and only once
// the test lets it: so the login packet is sent after the web login has answered.
class HeldSocket : public QTcpSocket {
public:
    // The pointed-to list and flag belong to the test and must outlive the socket.
    HeldSocket(quint16 realPort, QList<quint16>* asked, const bool* go)
        : realPort_(realPort), asked_(asked), go_(go) { }
    // Records the port the logon asked for, then blocks in WaitUntil until the test's flag turns
    // true. Only then does it connect, always to realPort_, ignoring the requested port.
    void connectToHost(const QString& host, quint16 port, OpenMode mode, NetworkLayerProtocol protocol) override
    {
        asked_->append(port);
        WaitUntil([this] { return *go_; });
        QTcpSocket::connectToHost(host, realPort_, mode, protocol);
    }

private:
    quint16 realPort_;
    QList<quint16>* asked_;
    const bool* go_;
};

// Reads the NameRole of the name column row by row, so the result is in display order. The test
// below expects that order to be sorted.
QByteArrayList UserNames(RoomUserList& users)
{
    QByteArrayList names;
    const UserListModel& model = users.Model();
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, UserListModel::NameColumn).data(UserListModel::NameRole).toByteArray());
    return names;
}

// Points the login and buddy-list web hosts at the fake HTTP server, and sets the cookie domain to
// the loopback address so that server's cookies apply.
void WriteWebHosts(TestClient& t, const FakeHttpServer& web)
{
    const QString file = t.ProgramFile(QStringLiteral("vverinfo.ini"));
    EXPECT_TRUE(WriteIniValue("WebHosts", "LoginHost", "http://127.0.0.1:" + QByteArray::number(web.Port()), file));
    EXPECT_TRUE(WriteIniValue("WebHosts", "BuddyListHost", "http://127.0.0.1:" + QByteArray::number(web.Port()), file));
    EXPECT_TRUE(WriteIniValue("WebHosts", "CookieDomain", "127.0.0.1", file));
}

// Two Set-Cookie headers. The login tests expect them to come back joined as "Y=...; T=..." in the
// chat login packet.
FakeHttpResponse WithCookies(QByteArray body)
{
    FakeHttpResponse r;
    r.headers = {{"Set-Cookie", "Y=v=1&n=abc; path=/"}, {"Set-Cookie", "T=z=2&a=b; path=/"}};
    r.body = std::move(body);
    return r;
}

TEST(Logon, VesperServLogsOnJoinsTheStartRoomAndShowsTheRoom)
{
    TestClient t;
    fake::FakeVovuServer server("VCHT");
    // The reply is set up for the exact login body that the form below produces: user, a \x01
    // byte, then password.
    server.ReplyWhen(QByteArray("Vesper\x01pw"), server.Build(0x01, {"", "darn,heck"}));
    Logon logon(t.client.Context());
    RecordingView view(logon);

    LogonForm form;
    form.tab = LogonForm::VesperServ;
    form.user = "Vesper";
    form.password = "pw";
    form.remember = true;
    form.server = "127.0.0.1";
    form.port = server.Port();
    form.startRoom = "Lobby";
    logon.LogOn(form);

    // These are checked before any packet is awaited, so the title and the entry are signalled
    // within the LogOn call itself.
    EXPECT_EQ(view.titles, QStringList{QStringLiteral("VesperVovu - Vesper")});
    EXPECT_EQ(view.entered, 1);
    // Two packets are expected: the login, then one whose body is the start room from the form.
    ASSERT_TRUE(server.WaitForPackets(2));
    const auto packets = server.Packets();
    EXPECT_EQ(packets[0].tag, "VCHT");
    EXPECT_EQ(packets[0].type, 0x01);
    EXPECT_EQ(packets[0].body, "Vesper\x01pw");
    EXPECT_EQ(packets[1].type, 0x11);
    EXPECT_EQ(packets[1].body, "Lobby");

    // The room packet lists three users as "Vesper,Amy,Bob"; the user list must hold all three,
    // sorted.
    server.SendPacket(0x11, {"Lobby:1", "Welcome!", "http://127.0.0.1/ad.html", "0", "Vesper,Amy,Bob", "3"});
    EXPECT_TRUE(WaitUntil([&] { return t.client.UserList().Count() == 3; }));
    EXPECT_EQ(UserNames(t.client.UserList()), (QByteArrayList{"Amy", "Bob", "Vesper"}));
    EXPECT_EQ(t.client.Context().Session().RoomName, "Lobby:1");
    ChatView& chatView = t.client.Display().MainView();
    EXPECT_TRUE(chatView.TextRange(0, chatView.Length()).contains("You see here:"));

    // Remembered: the user name in the per-user store, the password in the keyring only.
    EXPECT_EQ(t.client.Context().UserValue(UserSetting::VSUserName), QStringLiteral("Vesper"));
    // The store is synced before its file is read raw, so the check for "pw" sees what is actually
    // on disk.
    t.client.Context().UserStore().sync();
    QFile store(t.client.Context().UserStore().fileName());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_FALSE(store.readAll().contains("pw"));
    std::optional<QByteArray> secret;
    t.secrets.Read(QStringLiteral("VSPassword"), [&](std::optional<QByteArray> s) { secret = s; });
    EXPECT_EQ(secret, QByteArray("pw"));
}

TEST(Logon, AnEmptyUserIsRefusedWithAMessage)
{
    TestClient t;
    Logon logon(t.client.Context());
    RecordingView view(logon);
    LogonForm form;
    form.tab = LogonForm::VesperServ;
    // Only the tab is set, so the user name is empty and the logon stops at the first check, with
    // one box and no entry.
    logon.LogOn(form);
    ASSERT_EQ(t.prompter.boxes.size(), 1);
    EXPECT_EQ(t.prompter.boxes[0].text, QStringLiteral("Please enter a username"));
    EXPECT_EQ(view.entered, 0);
}

// A form that cannot log on is answered with what is wrong, and the session in force stays.
TEST(Logon, AFormThatCannotLogOnKeepsTheSession)
{
    TestClient t;
    fake::FakeVovuServer server("VCHT");
    Logon logon(t.client.Context());
    RecordingView view(logon);
    LogonForm good;
    good.tab = LogonForm::VesperServ;
    good.user = "Vesper";
    good.server = "127.0.0.1";
    good.port = server.Port();
    good.startRoom = "Lobby";
    // A good logon first, so each bad form below is tried while a session is connected.
    logon.LogOn(good);
    ASSERT_TRUE(server.WaitForPackets(1));
    ASSERT_TRUE(t.client.Context().Connection().IsConnected());
    // An alias is stored so that the Yahoo case fails for lacking a chosen alias rather than
    // opening the retrieval, as it does with no aliases at all.
    t.client.Context().Aliases().Add("fan", QVariant::fromValue(QByteArrayList{"acct", "fan", "fan", "", ""}));

    struct Case {
        const char* what;
        std::function<void(LogonForm&)> change;
        QString told;
    };
    // A name of spaces only counts as no name. A control byte or line break in the name or start
    // room is refused before anything is sent.
    const Case cases[] = {
        {"no user", [](LogonForm& f) { f.user = "  "; }, QStringLiteral("Please enter a username")},
        {"no server", [](LogonForm& f) { f.server.clear(); }, QStringLiteral("Please enter a server")},
        {"no port", [](LogonForm& f) { f.port = 0; }, QStringLiteral("Please enter a port from 1 to 65535")},
        {"iVovu without a user",
            [](LogonForm& f) {
                f.tab = LogonForm::Ivovu;
                f.user.clear();
            },
            QStringLiteral("Please enter a username")},
        {"a control byte in the name", [](LogonForm& f) { f.user = "Ves\x01per"; },
            QStringLiteral("The name and password cannot hold control characters")},
        {"a line break in the room", [](LogonForm& f) { f.startRoom = "Lobby\r\nJOIN x"; },
            QStringLiteral("The start room cannot hold control characters")},
        {"Yahoo! without an alias",
            [](LogonForm& f) {
                f.tab = LogonForm::Yahoo;
                f.aliasText.clear();
            },
            QStringLiteral("Please choose an alias (or add your account with Add Account)")},
    };
    // Each case starts from a copy of the good form with one change. It must give exactly one box
    // with the expected text and leave the connection up.
    for (const Case& c : cases) {
        LogonForm form = good;
        c.change(form);
        t.prompter.boxes.clear();
        logon.LogOn(form);
        ASSERT_EQ(t.prompter.boxes.size(), 1) << c.what;
        EXPECT_EQ(t.prompter.boxes[0].text, c.told) << c.what;
        EXPECT_TRUE(t.client.Context().Connection().IsConnected()) << c.what;
    }
    // Still one entry and one packet, so none of the bad forms reached the server.
    EXPECT_EQ(view.entered, 1);
    EXPECT_EQ(server.Packets().size(), 1); // the login of the one good form
}

// With no alias stored, a Yahoo logon asks for the retrieval instead of entering.
TEST(Logon, YahooWithoutAliasesOpensTheRetrieval)
{
    TestClient t;
    Logon logon(t.client.Context());
    RecordingView view(logon);
    LogonForm form;
    form.tab = LogonForm::Yahoo;
    logon.LogOn(form);
    EXPECT_EQ(view.retrievals, 1);
    EXPECT_EQ(view.entered, 0);
}

TEST(Logon, YahooJavaSendsTheCookiesOfTheWebLogin)
{
    TestClient t;
    FakeHttpServer web;
    web.Handle([](const FakeHttpRequest&) { return WithCookies("<html>Welcome, vesper_fan</html>"); });
    WriteWebHosts(t, web);
    fake::FakeVovuServer chat("YCHT");
    // webDone stays false until Logon signals WebLoginDone. Every chat socket is a HeldSocket, so
    // the connection cannot start before the web login answers.
    bool webDone = false;
    QList<quint16> ports;
    t.client.Context().Connection().SetSocketFactory(
        [&] { return std::make_unique<HeldSocket>(chat.Port(), &ports, &webDone); });
    // In an alias record, position 3 holds the cookie and position 4 the password, as the
    // retrieval tests below show. The old cookie here must be replaced by the web login's cookies.
    t.client.Context().Aliases().Add(
        "vesper_fan", QVariant::fromValue(QByteArrayList{"acct", "vesper_fan", "vesper_fan", "Y=old", "s3cret"}));
    Logon logon(t.client.Context());
    QObject::connect(&logon, &Logon::WebLoginDone, [&] { webDone = true; });
    RecordingView view(logon);

    LogonForm form;
    form.tab = LogonForm::Yahoo;
    form.protocol = LogonForm::Java;
    form.aliasText = "vesper_fan";
    form.yahooServer = "127.0.0.1";
    form.startRoom = "Lobby";
    logon.LogOn(form);

    ASSERT_TRUE(chat.WaitForPackets(1));
    // Exactly one connection was asked for. The list holds the port the logon requested, not the
    // fake server's port, since HeldSocket redirects it.
    EXPECT_EQ(ports, QList<quint16>{8002});
    EXPECT_EQ(chat.Packets()[0].type, 0x01);
    // The login body is the alias, a \x01 byte, then the cookies just set by the web login;
    // "Y=old" is not sent.
    EXPECT_EQ(chat.Packets()[0].body, "vesper_fan\x01Y=v=1&n=abc; T=z=2&a=b");
    // The web login carries the password form-encoded, and the alias becomes "LastUser".
    ASSERT_FALSE(web.Requests().isEmpty());
    EXPECT_TRUE(web.Requests()[0].target.startsWith("/config/login?.tries=1&.src=chat"));
    // The password in the login request comes from the alias record, since the form itself carries
    // none.
    EXPECT_TRUE(web.Requests()[0].target.endsWith("&login=vesper_fan&passwd=s3cret"));
    EXPECT_EQ(ReadIniValue("VVovu", "LastUser", {}, t.ConfigFile(QStringLiteral("vchat.ini"))), "vesper_fan");
    EXPECT_EQ(t.client.Context().Session().Kind, ProtocolKind::Ycht);
}

// The room-chat door checks the cookie of the web login: the chat connection waits for the login
// page, so even the first logon of a fresh profile sends that cookie.
TEST(Logon, YahooJavaConnectsOnceTheWebLoginHasAnswered)
{
    // A fresh profile with no alias record: the password comes from the form and the port from
    // yahooPort.
    TestClient t;
    FakeHttpServer web;
    web.Handle([](const FakeHttpRequest&) { return WithCookies("<html>Welcome, fresh_fan</html>"); });
    WriteWebHosts(t, web);
    fake::FakeVovuServer chat("YCHT");
    Logon logon(t.client.Context());
    LogonForm form;
    form.tab = LogonForm::Yahoo;
    form.protocol = LogonForm::Java;
    form.aliasText = "fresh_fan";
    form.yahooPassword = "pw";
    form.yahooServer = "127.0.0.1";
    form.yahooPort = chat.Port();
    logon.LogOn(form);
    ASSERT_TRUE(chat.WaitForPackets(1));
    // Even on this first logon, the chat login carries the web login's cookies.
    EXPECT_EQ(chat.Packets()[0].body, "fresh_fan\x01Y=v=1&n=abc; T=z=2&a=b");
}

// Members are built in declaration order, so t and web exist before logon and retrieval take t's
// context. The constructor body then writes the web hosts and captures the Retrieved and Failed
// results.
struct RetrievalFixture {
    RetrievalFixture()
    {
        WriteWebHosts(t, web);
        QObject::connect(&retrieval, &AliasRetrieval::Retrieved, [this](const QByteArray& id) { account = id; });
        QObject::connect(&retrieval, &AliasRetrieval::Failed, [this](const QString& m) { failure = m; });
    }
    TestClient t;
    FakeHttpServer web;
    Logon logon{t.client.Context()};
    AliasRetrieval retrieval{t.client.Context()};
    QByteArray account;
    QString failure;
};

// Other_One already exists with the display name "My Other". After retrieval it keeps that name
// but takes the new cookie and password, and there are 3 records, not 4.
TEST(AliasRetrieval, StoresEveryIdentityWithOneCookieAndPassword)
{
    RetrievalFixture f;
    f.t.client.Context().Aliases().Add(
        "Other_One", QVariant::fromValue(QByteArrayList{"acct", "Other_One", "My Other", "Y=old", ""}));
    f.web.Handle([](const FakeHttpRequest&) {
        return WithCookies("ok\nBEGIN IDENTITIES\nvesper_fan,Other_One,third\nEND IDENTITIES\nLogin=acct\n");
    });
    QString problem;
    // The alias is typed as "Vesper_Fan". Its record is keyed "vesper_fan" as listed by the page,
    // and the typed spelling is kept in position 2.
    ASSERT_TRUE(f.retrieval.Start("Vesper_Fan", "s3cret", false, &problem));
    ASSERT_TRUE(WaitUntil([&] { return !f.account.isEmpty(); }));
    EXPECT_EQ(f.account, "acct");

    KeyedCollection& aliases = f.t.client.Context().Aliases();
    ASSERT_EQ(aliases.Count(), 3);
    const auto record = [&](const char* alias) { return aliases.Item(alias).value<QByteArrayList>(); };
    const QByteArray cookie = "Y=v=1&n=abc; T=z=2&a=b";
    EXPECT_EQ(record("vesper_fan"), (QByteArrayList{"acct", "vesper_fan", "Vesper_Fan", cookie, "s3cret"}));
    EXPECT_EQ(record("Other_One"), (QByteArrayList{"acct", "Other_One", "My Other", cookie, "s3cret"}));
    EXPECT_EQ(record("third"), (QByteArrayList{"acct", "third", "third", cookie, "s3cret"}));

    // The file keeps the records without the password; the keyring holds it.
    KeyedCollection stored(Qt::CaseInsensitive);
    // The file is reloaded into a separate, case-insensitive collection. Position 4 there is
    // empty, and the keyring key is looked up with the upper-case alias.
    ASSERT_EQ(
        stored.LoadFromFile(f.t.ProgramFile(QStringLiteral("yaliases.dat")), 1), KeyedCollection::LoadResult::Loaded);
    EXPECT_EQ(stored.Item("third").value<QByteArrayList>().value(4), "");
    std::optional<QByteArray> secret;
    f.t.secrets.Read(AliasBook::SecretKey("THIRD"), [&](std::optional<QByteArray> s) { secret = s; });
    EXPECT_EQ(secret, QByteArray("s3cret"));
}

TEST(AliasRetrieval, ForgetLogonKeepsTheRecordsInMemoryOnly)
{
    RetrievalFixture f;
    f.web.Handle(
        [](const FakeHttpRequest&) { return WithCookies("BEGIN IDENTITIES\nsolo\nEND IDENTITIES\nLogin=acct\n"); });
    QString problem;
    // With forget set, the records exist in memory but no aliases file is written.
    ASSERT_TRUE(f.retrieval.Start("solo", "s3cret", true, &problem));
    ASSERT_TRUE(WaitUntil([&] { return !f.account.isEmpty(); }));
    EXPECT_EQ(f.t.client.Context().Aliases().Count(), 1);
    EXPECT_FALSE(QFile::exists(f.t.ProgramFile(QStringLiteral("yaliases.dat"))));
}

TEST(AliasRetrieval, FailuresGiveTheButtonBackWithTheReason)
{
    RetrievalFixture f;
    QString problem;
    // Both refusals come back through problem, synchronously, before any request is made.
    EXPECT_FALSE(f.retrieval.Start("x", "s3cret", false, &problem));
    EXPECT_EQ(problem, QStringLiteral("Please enter a alias"));
    EXPECT_FALSE(f.retrieval.Start("solo", "", false, &problem));
    EXPECT_EQ(problem, QStringLiteral("Please enter a password"));

    // A page saying the cookie is invalid ends with the credentials message, reported through
    // Failed.
    f.web.Handle([](const FakeHttpRequest&) { return WithCookies("<html>Invalid Cookie</html>"); });
    ASSERT_TRUE(f.retrieval.Start("solo", "s3cret", false, &problem));
    ASSERT_TRUE(WaitUntil([&] { return !f.failure.isEmpty(); }));
    EXPECT_EQ(f.failure,
        QStringLiteral("Invalid Yahoo! Vovu Logon. Please verify that your credentials are accurate and retry."));

    // A page that is not what is expected changes nothing, and still says why.
    f.failure.clear();
    // An unexpected page adds no alias and still reports a failure.
    f.web.Handle([](const FakeHttpRequest&) { return WithCookies("<html>maintenance</html>"); });
    ASSERT_TRUE(f.retrieval.Start("solo", "s3cret", false, &problem));
    ASSERT_TRUE(WaitUntil([&] { return !f.failure.isEmpty(); }));
    EXPECT_EQ(f.t.client.Context().Aliases().Count(), 0);

    // A refused port.
    f.failure.clear();
    // Port 1 on loopback: the test only requires that a failure is reported.
    EXPECT_TRUE(
        WriteIniValue("WebHosts", "LoginHost", "http://127.0.0.1:1", f.t.ProgramFile(QStringLiteral("vverinfo.ini"))));
    ASSERT_TRUE(f.retrieval.Start("solo", "s3cret", false, &problem));
    ASSERT_TRUE(WaitUntil([&] { return !f.failure.isEmpty(); }));
}

TEST(LoggedInPages, NameTheUserButNeverCarryThePassword)
{
    TestClient t;
    EXPECT_TRUE(
        WriteIniValue("WebHosts", "LoginHost", "https://login.example", t.ProgramFile(QStringLiteral("vverinfo.ini"))));
    EXPECT_TRUE(WriteIniValue(
        "WebHosts", "ProfileHost", "http://profiles.example", t.ProgramFile(QStringLiteral("vverinfo.ini"))));
    t.client.Context().Session().LoginId = "vesper fan";
    t.client.Context().Session().Password = "s3cret";
    // A space in the login id is encoded as '+', and the '?' inside the .done target becomes %3F.
    // Only the login name is added, never the password.
    const QByteArray nick = LoggedInPageUrl(t.client.Context(), LoggedInPage::Nickname).toEncoded();
    EXPECT_EQ(nick.toStdString(),
        "https://login.example/config/login?.tries=1&.src=chat&.last=&promo=&lg=&.intl=&.bypass=&.chkP=Y"
        "&.done=http://profiles.example/config/seinn%3F.idname=vesper+fan&login=vesper+fan");
    for (LoggedInPage page : {LoggedInPage::Identities, LoggedInPage::Account, LoggedInPage::MyYahoo,
             LoggedInPage::Games, LoggedInPage::Finance}) {
        // Every other logged-in page is checked the same way: neither the password nor a "passwd"
        // field may appear.
        const QByteArray url = LoggedInPageUrl(t.client.Context(), page).toEncoded();
        EXPECT_FALSE(url.contains("s3cret")) << url.constData();
        EXPECT_FALSE(url.contains("passwd")) << url.constData();
    }
}

TEST(LoggedInPages, OfferedOnlyOnTheSiteOfTheYahooTabsSignInHost)
{
    TestClient t;
    const QString info = t.ProgramFile(QStringLiteral("vverinfo.ini"));
    VovuSession& s = t.client.Context().Session();
    const struct {
        ProtocolKind kind;
        const char* loginHost;
        const char* page;
        bool offered;
    } cases[] = {
        {ProtocolKind::Ymsg, "https://login.example.com", "https://mail.example.com/", true},
        {ProtocolKind::Ycht, "https://login.example.com", "http://example.com/x", true},
        {ProtocolKind::Ymsg, "http://127.0.0.1:8081", "http://127.0.0.1:8081/config/seinn", true},
        // The shipped addresses of a service the local server is no part of.
        {ProtocolKind::Ymsg, "http://127.0.0.1:8081", "https://mail.yahoo.com/", false},
        {ProtocolKind::Ycht, "http://127.0.0.1:8081", "http://127.0.0.2:8081/", false},
        {ProtocolKind::Ymsg, "https://login.example.com", "https://example.org/", false},
        {ProtocolKind::Ymsg, "https://login.example.com", "", false},
        // Servers of the other tabs have no account pages.
        {ProtocolKind::Vcht, "http://127.0.0.1:8081", "http://127.0.0.1:8081/config/seinn", false},
        {ProtocolKind::Ivovu, "http://127.0.0.1:8081", "http://127.0.0.1:8081/config/seinn", false},
    };
    // Each case rewrites the login host and the session kind before asking.
    for (const auto& c : cases) {
        EXPECT_TRUE(WriteIniValue("WebHosts", "LoginHost", c.loginHost, info));
        s.Kind = c.kind;
        const auto why = AccountPageNotOffered(t.client.Context(), QUrl(QString::fromLatin1(c.page)));
        // An empty optional means the page is offered. When it is not offered, the reason must not
        // be an empty string, which value_or("x") checks without failing the offered cases.
        EXPECT_EQ(!why.has_value(), c.offered) << c.loginHost << " " << c.page;
        EXPECT_FALSE(why.value_or(QStringLiteral("x")).isEmpty());
    }
}

} // namespace
