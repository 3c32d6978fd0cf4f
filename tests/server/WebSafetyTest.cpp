// What a signed-in web user's cookie may do and for how long, what other sites may make a browser
// do with it, what profile pages give away, and the rooms opened from the web.
#include "ProtocolClients.h"
#include "ServerTestFixture.h"

#include <QDateTime>
#include <QLocale>

namespace {

// Frame types used by the tests: YchtSignIn treats a LoggedOut answer as a refusal, and Away is
// the frame that sets an away status in the profile test.
constexpr quint8 LoggedOut = 0x02, Away = 0x21;

// Each test drives the server from the fake clock in now, so cookie expiry is reached by adding
// seconds instead of by waiting.
class WebSafetyTest : public ServerTest {
protected:
    // Calling this again restarts the server with the new config, as the password-change and
    // grace-time tests do. With users given, their accounts file is written to the data directory
    // and loaded, and a failed load stops the test with the loader's error. Without users,
    // config.accounts is left as the caller set it.
    void StartWith(ServerConfig config, const QList<std::pair<QByteArray, QByteArray>>& users = {})
    {
        if (!users.isEmpty()) {
            QString error;
            config.accounts = Accounts::Load(WriteAccounts(data.path(), users), 24, &error);
            ASSERT_TRUE(config.accounts) << error.toStdString();
        }
        // The lambda captures this rather than a copy of now, so later changes to now are seen by
        // the running server.
        config.clock = [this] { return now; };
        // A 1 ms sign-in delay and a lock only after 100 tries keep the repeated logins of these
        // tests from being slowed or locked out.
        config.limits.signInDelayMs = 1;
        config.limits.signInLockAfter = 100;
        Start(std::move(config));
    }
    // The default password "pw" matches the one given to every account the tests write.
    HttpAnswer WebLogin(const QByteArray& name, const QByteArray& password = "pw")
    {
        return Http(server->WebPort(), "GET", "/config/login?.src=chat&login=" + name + "&passwd=" + password);
    }
    // The room-chat (YCHT) sign-in with a cookie: true when the server lets the name in.
    bool YchtSignIn(const QByteArray& name, const QByteArray& cookie)
    {
        // The sign-in frame is type 0x01 with the name and the cookie split by a 0x01 byte.
        YchtClient c;
        EXPECT_TRUE(c.Connect(server->YchtPort()));
        c.Send(0x01, name + '\x01' + cookie);
        const auto answered = [&](quint8 type) {
            return std::any_of(
                c.received.begin(), c.received.end(), [&](const YchtFrame& f) { return f.type == type; });
        };
        // Stops at the first answer of either kind. If neither comes, WaitUntil gives up and the
        // result is false.
        fake::WaitUntil([&] { return answered(0x01) || answered(LoggedOut); });
        return answered(0x01);
    }
    // YMSG service 30 carries the name in field 0 and the cookie in field 6. A service 30 reply
    // means the name was let in, and a service 75 reply means it was refused.
    bool MessengerCookieSignIn(const QByteArray& name, const QByteArray& cookie)
    {
        YmsgTestClient c;
        EXPECT_TRUE(c.Connect(server->YmsgPort()));
        c.Send(30, {{"0", name}, {"6", cookie}});
        bool in = false;
        fake::WaitUntil([&] {
            in = c.Count(30) > 0;
            return in || c.Count(75) > 0;
        });
        return in;
    }

    // Seconds since the epoch; tests move it forward to cross the cookie expiry.
    qint64 now = 1800000000;
};

} // namespace

TEST_F(WebSafetyTest, CookiesCarryTheirAttributesAndEndAtTheirExpiry)
{
    StartWith(ServerConfig{});
    const HttpAnswer login = WebLogin("ann");
    // Both cookies of the web login are checked for the same attributes.
    ASSERT_EQ(login.cookies.size(), 2);
    // The C locale keeps the weekday and month names in English whatever the system locale is. 7 *
    // 86400 seconds is seven days after the login.
    const QByteArray expires = "Expires=" +
        QLocale::c()
            .toString(QDateTime::fromSecsSinceEpoch(now + 7 * 86400, Qt::UTC), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'")
            .toLatin1();
    for (const QByteArray& cookie : login.cookies) {
        for (const QByteArray& attribute : {QByteArray("HttpOnly"), QByteArray("SameSite=Lax"), expires})
            EXPECT_TRUE(cookie.split(';').contains(' ' + attribute)) << cookie.toStdString();
    }
    const QByteArray cookie = CookieHeader(login);
    // At now + 604799, one second before the Expires time, the cookie still works. At exactly now
    // + 604800 every path refuses it, so the boundary second already counts as expired.
    now += 7 * 86400 - 1;
    EXPECT_TRUE(YchtSignIn("ann", cookie));
    EXPECT_EQ(Http(server->WebPort(), "GET", "/config/get_buddylist", cookie).status, 200);
    now += 1;
    EXPECT_FALSE(YchtSignIn("ann", cookie));
    EXPECT_FALSE(MessengerCookieSignIn("ann", cookie));
    EXPECT_EQ(Http(server->WebPort(), "GET", "/config/get_buddylist", cookie).status, 403);
}

TEST_F(WebSafetyTest, CookiesEndWhenThePasswordChangesOrTheAccountGoes)
{
    StartWith(ServerConfig{}, {{"alice", "pw"}, {"bob", "pw"}, {"carl", "pw"}});
    const QByteArray alice = CookieHeader(WebLogin("alice"));
    const QByteArray bob = CookieHeader(WebLogin("bob"));
    const QByteArray carl = CookieHeader(WebLogin("carl"));
    // Proves alice's cookie worked before the restart, so its refusal afterwards comes from the
    // password change.
    ASSERT_TRUE(YchtSignIn("alice", alice));

    // Restarted with alice's password changed and bob's account gone; carl's line stays as it was.
    const QString path = QDir(data.path()).filePath(u"accounts"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray kept;
    // Only carl's line is copied byte for byte. Both alice's and bob's lines are dropped, and
    // alice's comes back below with the password "new".
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("carl:"))
            kept += line + '\n';
    }
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kept + "alice:" + Accounts::AccountFields("new", "$1$Qm7rTx0w$") + '\n');
    file.close();
    ServerConfig changed;
    QString error;
    changed.accounts = Accounts::Load(path, 24, &error);
    ASSERT_TRUE(changed.accounts) << error.toStdString();
    // StartWith without users keeps the accounts loaded here.
    StartWith(changed);
    EXPECT_FALSE(YchtSignIn("alice", alice));
    EXPECT_FALSE(MessengerCookieSignIn("alice", alice));
    EXPECT_FALSE(YchtSignIn("bob", bob));
    EXPECT_EQ(Http(server->WebPort(), "GET", "/config/get_buddylist", bob).status, 403);
    EXPECT_TRUE(YchtSignIn("carl", carl));
    // A cookie from a fresh login with the new password is accepted again.
    EXPECT_TRUE(YchtSignIn("alice", CookieHeader(WebLogin("alice", "new"))));
}

TEST_F(WebSafetyTest, ACookieDoesNotTakeOverALiveSession)
{
    StartWith(ServerConfig{}, {{"alice", "pw"}});
    const QByteArray cookie = CookieHeader(WebLogin("alice"));
    auto live = Connected();
    ASSERT_TRUE(live->LogOn("alice", "pw"));
    // Both cookie sign-ins are refused while alice's protocol session is live. The join below
    // shows that the live session was not closed or replaced.
    EXPECT_FALSE(YchtSignIn("alice", cookie));
    EXPECT_FALSE(MessengerCookieSignIn("alice", cookie));
    EXPECT_TRUE(live->Join("Lobby:1").has_value()); // still signed in
    EXPECT_FALSE(live->IsClosed());
}

TEST_F(WebSafetyTest, ChangesAreTakenOnlyFromThisServersOwnPages)
{
    StartWith(ServerConfig{});
    const quint16 port = server->WebPort();
    const QByteArray cookie = CookieHeader(WebLogin("ann"));
    const QByteArray own = "Origin: http://127.0.0.1:" + QByteArray::number(port);
    // A case with taken set expects 200, and the others expect 403.
    struct Case {
        QByteArray method;
        QByteArray target;
        QByteArrayList headers;
        QByteArray body;
        bool taken;
    } cases[] = {
        // The client's own requests: GET, its cookie jar, no Origin.
        {"GET", "/config/set_buddygrp?.bg=Pals&.bdl=b1&.add=x", {}, {}, true},
        {"POST", "/config/set_buddygrp?.bg=Pals&.bdl=b2", {own}, {}, true},
        {"POST", "/config/set_buddygrp", {own, "Content-Type: application/x-www-form-urlencoded"}, ".bg=Pals&.bdl=b3",
            true},
        {"POST", "/config/set_buddygrp?.bg=Pals&.bdl=b4", {"Origin: http://evil.example"}, {}, false},
        {"GET", "/config/set_buddygrp?.bg=Pals&.bdl=b5", {"Origin: http://127.0.0.1:1"}, {}, false},
        {"GET", "/config/set_buddygrp?.bg=Pals&.bdl=b6", {"Sec-Fetch-Site: cross-site"}, {}, false},
        {"GET", "/config/set_buddygrp?.bg=Pals&.bdl=b7", {"Referer: http://evil.example/page"}, {}, false},
        {"GET", "/config/set_buddygrp?.bg=Pals&.bdl=b8", {"Sec-Fetch-Site: same-origin", own}, {}, true},
        {"DELETE", "/config/set_buddygrp?.bg=Pals&.bdl=b9", {}, {}, false},
        {"POST", "/config/set_buddygrp?.cmd=d&.bg=Pals&.bdl=b1&confirm=1", {"Origin: null"}, {}, false},
    };
    // Each case adds its own buddy bN, so the buddy list afterwards shows exactly which requests
    // were applied.
    for (const Case& c : cases) {
        const HttpAnswer a = Http(port, c.method, c.target, cookie, c.body, c.headers);
        EXPECT_EQ(a.status, c.taken ? 200 : 403) << c.target.toStdString();
    }
    QByteArrayList names;
    for (const BuddyEntry& b : server->Model().Buddies("ann"))
        names.append(b.name);
    // b1 remains because the last case, a delete of b1 with "Origin: null", was refused.
    EXPECT_EQ(names, (QByteArrayList{"b1", "b2", "b3", "b8"}));

    // A room and an avatar likewise.
    EXPECT_EQ(
        Http(port, "GET", "/vovu/create?name=Evil&topic=x", cookie, {}, {"Origin: http://evil.example"}).status, 403);
    EXPECT_FALSE(server->FindRoom("Evil:1"));
    EXPECT_EQ(Http(port, "POST", "/vovu/create?name=Fine&topic=x", cookie, {}, {own}).status, 200);
    EXPECT_TRUE(server->FindRoom("Fine:1"));
    // The explicit length of 12 takes the literal's bytes exactly as written.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 picture", 12);
    EXPECT_EQ(Http(port, "PUT", "/avatar/ann.jpg", cookie, jpeg, {"Origin: http://evil.example"}).status, 403);
    // The 404 shows that the refused upload stored nothing.
    EXPECT_EQ(Http(port, "GET", "/avatar/ann.jpg").status, 404);
}

TEST_F(WebSafetyTest, ProfilesHideInvisibleUsersAndEchoNoHeader)
{
    StartWith(ServerConfig{});
    const quint16 port = server->WebPort();
    const QByteArray cookie = CookieHeader(WebLogin("ann"));
    // This upload has the cookie and no Origin header, and it is accepted.
    ASSERT_EQ(Http(port, "PUT", "/avatar/ann.jpg", cookie, QByteArray("\xFF\xD8\xFF\xE0 pic", 8)).status, 200);
    auto ann = InRoom("ann", "Hideout:1");
    EXPECT_TRUE(Http(port, "GET", "/ann").body.contains("Online now, in Hideout:1."));

    // The Away frame carries the name, status 12 and an empty message. The wait makes sure the
    // model holds status 12 before the profile is read.
    ann->SendFields(Away, {"ann", "12", ""});
    ASSERT_TRUE(WaitUntil([&] { return server->Model().Find("ann")->away.status == 12; }));
    const QByteArray page = Http(port, "GET", "/profile/ann", {}, {}, {"Host: evil.example\"><script>x</script>"}).body;
    EXPECT_TRUE(page.contains("Not online.")) << page.toStdString();
    EXPECT_FALSE(page.contains("Hideout"));
    EXPECT_FALSE(page.contains("evil")) << page.toStdString();
    EXPECT_TRUE(page.contains("<img src=http://127.0.0.1:" + QByteArray::number(port) + "/avatar/ann.jpg "));
}

TEST_F(WebSafetyTest, WebRoomsCloseWhenNobodyEntersAndEachUserOpensAFew)
{
    ServerConfig config;
    config.limits.roomsPerUser = 2;
    config.limits.maxRooms = 3;
    StartWith(config);
    const QByteArray cookie = CookieHeader(WebLogin("ann"));
    // Ten create requests are sent, but with roomsPerUser at 2 only the first two open.
    for (int i = 0; i < 10; ++i)
        Http(server->WebPort(), "GET", "/vovu/create?name=Spam" + QByteArray::number(i), cookie);
    EXPECT_TRUE(server->FindRoom("Spam0:1") && server->FindRoom("Spam1:1"));
    EXPECT_FALSE(server->FindRoom("Spam2:1"));
    EXPECT_TRUE(Http(server->WebPort(), "GET", "/vovu/create?name=Spam2", cookie)
                    .body.contains("at most 2 may be open at once"));
    // Another user can still join a room after ann reached her per-user limit.
    auto bob = InRoom("bob", "Lobby"); // the server still has room for others
    bob.reset();

    // Unentered, a web room goes after the grace time; entered, it stays while it has users and
    // goes when it empties.
    config.limits.userRoomGraceMs = 100;
    // The restart keeps the same limits and adds a 100 ms grace time for rooms nobody enters.
    StartWith(config);
    const QByteArray again = CookieHeader(WebLogin("ann"));
    Http(server->WebPort(), "GET", "/vovu/create?name=Unused", again);
    Http(server->WebPort(), "GET", "/vovu/create?name=Used", again);
    auto cy = InRoom("cy", "Used:1");
    // Nobody entered Unused:1, so it closes after the grace time and logs why.
    EXPECT_TRUE(WaitUntil([&] { return !server->FindRoom("Unused:1"); }));
    EXPECT_TRUE(Logged("Unused:1 closed: nobody entered it"));
    EXPECT_TRUE(server->FindRoom("Used:1"));
    // Dropping cy empties Used:1, which then closes.
    cy.reset();
    EXPECT_TRUE(WaitUntil([&] { return !server->FindRoom("Used:1"); }));
    // With both of ann's rooms closed she is under her limit of 2 again, so a new room opens.
    EXPECT_TRUE(Http(server->WebPort(), "GET", "/vovu/create?name=Again", again).body.contains("Again:1 is open."));
}
