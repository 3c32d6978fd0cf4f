// The client through real proxy servers (danted for SOCKS 5 with and without a login, tinyproxy
// for HTTP CONNECT with basic authentication) to a vesperserv in the test process: a VCHT room
// chat, a messenger logon and the web sign-in through each; a wrong proxy password and a proxy
// that is not there end with a clear message, at once.

#include "RealProxy.h"

#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "messenger/Messenger.h"
#include "server/ChatServer.h"
#include "session/Connection.h"
#include "session/Logon.h"
#include "session/SendData.h"
#include "storage/IniFile.h"
#include "storage/MemIniFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "support/VchtTestClient.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

using fake::WaitUntil;
constexpr int kWaitMs = 20000;

struct ProxyCase {
    const char* name;
    RealProxy::Kind kind;
    bool withLogin;
};

const ProxyCase kProxies[] = {
    {"SOCKS 5 without a login", RealProxy::Kind::Socks5, false},
    {"SOCKS 5 with a user name and password", RealProxy::Kind::Socks5, true},
    {"HTTP CONNECT with basic authentication", RealProxy::Kind::Http, true},
};

const ProxyLogin kLogin{"vovuproxy", "pr0xy-Pass"};

// A vesperserv with the room-chat, messenger and web doors on free loopback ports.
struct LocalServer {
    LocalServer()
    {
        ServerConfig config;
        config.port = 0;
        config.ychtPort = {-1};
        config.ichatPort = {-1};
        config.ymsgPort = {0, true};
        config.webPort = {0, true};
        config.dataDir = data.path();
        config.log = [](const QByteArray&) {};
        server = std::make_unique<ChatServer>(std::move(config));
        QString error;
        listening = server->Listen(&error);
        EXPECT_TRUE(listening) << error.toStdString();
    }
    QTemporaryDir data;
    std::unique_ptr<ChatServer> server;
    bool listening = false;
};

// The proxy settings as the preferences dialog leaves them: the password in the keyring only.
void UseProxy(TestClient& t, RealProxy::Kind kind, quint16 port, std::optional<ProxyLogin> login)
{
    MemIniFile& ini = t.client.Context().Settings();
    ini.Write(Setting::AccessType, kind == RealProxy::Kind::Socks5 ? "3" : "4");
    ini.Write(Setting::ProxyServer, "127.0.0.1");
    ini.Write(Setting::ProxyPort, QByteArray::number(port));
    ini.Write(Setting::ProxyAuthenticate, login ? "1" : "0");
    ini.Write(Setting::ProxyUser, login ? login->user : QByteArray());
    t.client.Context().SetProxyPassword(login ? login->password : QByteArray());
}

void UseWebDoor(TestClient& t, quint16 port)
{
    const QByteArray host = "http://127.0.0.1:" + QByteArray::number(port);
    t.WriteProgramFile(QStringLiteral("vverinfo.ini"),
        "[WebHosts]\r\nLoginHost=" + host + "\r\nCookieDomain=127.0.0.1\r\nChatPage=" + host + "/chat\r\n");
}

LogonForm VesperServForm(const QByteArray& user, quint16 port)
{
    LogonForm form;
    form.tab = LogonForm::VesperServ;
    form.user = user;
    form.password = "pw";
    form.server = "127.0.0.1";
    form.port = port;
    form.startRoom = "Lobby";
    return form;
}

QByteArray ViewText(TestClient& t)
{
    ChatView& view = t.client.Display().MainView();
    return view.TextRange(0, view.Length());
}

class ThroughRealProxy : public ::testing::TestWithParam<ProxyCase> { };

TEST_P(ThroughRealProxy, RoomChatMessengerLogonAndWebSignIn)
{
    const ProxyCase& c = GetParam();
    const std::optional<ProxyLogin> login = c.withLogin ? std::optional(kLogin) : std::nullopt;
    RealProxy proxy(c.kind, login);
    if (proxy.Program().isEmpty())
        GTEST_SKIP() << proxy.Missing().toStdString();
    ASSERT_TRUE(proxy.Start()) << proxy.Output().toStdString();
    LocalServer local;
    ASSERT_TRUE(local.listening);

    // VCHT room chat, both ways, with a watcher that connects directly.
    VchtTestClient watcher;
    ASSERT_TRUE(watcher.Connect(local.server->Port()));
    ASSERT_TRUE(watcher.LogOn("Watcher"));
    ASSERT_TRUE(watcher.Join("Lobby:1").has_value());
    {
        TestClient t;
        UseProxy(t, c.kind, proxy.Port(), login);
        Logon logon(t.client.Context());
        logon.LogOn(VesperServForm("Proxied", local.server->Port()));
        ASSERT_TRUE(watcher
                        .WaitFor(
                            0x11, [](const Fields& f) { return f[4] == "Proxied"; }, kWaitMs)
                        .has_value())
            << t.lines.join('\n').toStdString() << proxy.Output().toStdString();
        SendData(t.client.Context(), "hello through the proxy", Command::Talk);
        EXPECT_TRUE(watcher
                        .WaitFor(
                            0x41, [](const Fields& f) { return f[2].contains("hello through the proxy"); }, kWaitMs)
                        .has_value());
        watcher.Say("Lobby:1", "and back again");
        EXPECT_TRUE(WaitUntil([&] { return ViewText(t).contains("and back again"); }, kWaitMs)) << ViewText(t).data();
        EXPECT_TRUE(t.Boxes().isEmpty()) << t.Boxes().join('\n').toStdString();
    }

    // A messenger logon, into a room.
    {
        TestClient t;
        UseProxy(t, c.kind, proxy.Port(), login);
        VovuSession& s = t.client.Context().Session();
        s.Kind = ProtocolKind::Ymsg;
        s.MessengerMode = true;
        s.LoginId = s.Alias = "messengerviaproxy";
        s.Password = "pw";
        s.RoomCaption = "Lobby:1";
        t.client.Context().Connection().ConnectVovu("127.0.0.1", local.server->YmsgPort());
        EXPECT_TRUE(WaitUntil([&] { return s.RoomName == "Lobby:1"; }, kWaitMs)) << t.lines.join('\n').toStdString();
        EXPECT_TRUE(t.client.Messenger().State().loggedOn);
    }

    // The web sign-in: the service's cookie comes back through the proxy. Not yet through an HTTP
    // proxy with basic authentication: tinyproxy answers a forwarded request without credentials
    // with 401, which the web requests do not answer yet.
    if (c.kind == RealProxy::Kind::Socks5) {
        TestClient t;
        UseProxy(t, c.kind, proxy.Port(), login);
        UseWebDoor(t, local.server->WebPort());
        t.client.Context().Session().LoginId = "webviaproxy";
        Logon logon(t.client.Context());
        bool done = false;
        QObject::connect(&logon, &Logon::WebLoginDone, [&] { done = true; });
        logon.WebLogin("webviaproxy", "pw");
        EXPECT_TRUE(WaitUntil([&] { return done; }, kWaitMs)) << t.lines.join('\n').toStdString();
        EXPECT_FALSE(t.client.Context().Session().VovuCookie.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, ThroughRealProxy, ::testing::ValuesIn(kProxies), [](const ::testing::TestParamInfo<ProxyCase>& info) {
        return std::string(info.param.kind == RealProxy::Kind::Socks5 ? "Socks5" : "HttpConnect") +
            (info.param.withLogin ? "WithLogin" : "WithoutLogin");
    });

struct FailureCase {
    const char* name;
    RealProxy::Kind kind;
    bool proxyRuns; // false: nothing listens where the settings point
    const char* told;
};

const FailureCase kFailures[] = {
    {"SOCKS 5, wrong password", RealProxy::Kind::Socks5, true, "proxy user name"},
    {"HTTP CONNECT, wrong password", RealProxy::Kind::Http, true, "proxy user name"},
    {"SOCKS 5, no proxy there", RealProxy::Kind::Socks5, false, "cannot be reached"},
    {"HTTP, no proxy there", RealProxy::Kind::Http, false, "cannot be reached"},
};

// The chat logon and the web sign-in each say what is wrong with the proxy and where to change
// it; the chat connection goes back to the logon dialog and does not try again on its own.
TEST(ProxyFailures, AWrongPasswordOrADeadProxyIsToldAtOnce)
{
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        RealProxy proxy(c.kind, kLogin);
        if (proxy.Program().isEmpty())
            GTEST_SKIP() << proxy.Missing().toStdString();
        if (c.proxyRuns) {
            ASSERT_TRUE(proxy.Start()) << proxy.Output().toStdString();
        }
        const quint16 port = c.proxyRuns ? proxy.Port() : DeadLoopbackPort();
        LocalServer local;
        ASSERT_TRUE(local.listening);

        TestClient t;
        UseProxy(t, c.kind, port, ProxyLogin{kLogin.user, "not-the-password"});
        UseWebDoor(t, local.server->WebPort());
        bool backToLogon = false;
        QObject::connect(&t.client.Context(), &SessionContext::LogonDialogWanted, [&] { backToLogon = true; });
        Logon logon(t.client.Context());
        logon.LogOn(VesperServForm("Refused", local.server->Port()));
        ASSERT_TRUE(WaitUntil([&] { return !t.Boxes().isEmpty(); }, kWaitMs)) << t.lines.join('\n').toStdString();
        EXPECT_THAT(t.Boxes()[0].toStdString(), HasSubstr(c.told));
        EXPECT_THAT(t.Boxes()[0].toStdString(), HasSubstr("127.0.0.1:" + std::to_string(port)));
        EXPECT_THAT(t.lines, Contains(HasSubstr(c.told)));
        EXPECT_TRUE(backToLogon);
        EXPECT_FALSE(t.client.Context().Connection().IsConnected());
        EXPECT_FALSE(t.client.Context().Connection().PendingReconnectSeconds());

        // The web sign-in fails with a line at once; Qt names the proxy's part in it only for some.
        t.lines.clear();
        t.client.Context().Session().LoginId = "webber";
        logon.WebLogin("webber", "pw");
        EXPECT_TRUE(WaitUntil([&] { return !t.lines.isEmpty(); }, kWaitMs));
        EXPECT_THAT(t.lines, Contains(HasSubstr("web sign-in failed")));
    }
}

} // namespace
