// The web requests of a window against a loopback server: events, cookies shared and cleared,
// bodies to temporary files, the proxy of the settings, and failures.

#include "session/HttpDownload.h"
#include "session/VovuCookieJar.h"
#include "storage/MemIniFile.h"
#include "storage/TextCipher.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

// Lets GoogleTest print event lists readably.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using namespace Qt::StringLiterals;

// Every wait for a Finished gives up after 20 seconds, well above the 2-second time cap used
// below, so a stuck request fails the test instead of hanging it.
constexpr int kWaitMs = 20'000;

class Http : public ::testing::Test {
protected:
    // The jar is installed once on the shared manager, so every HttpDownload built on network_ in
    // a test reads and writes the same cookies.
    Http() { network_.setCookieJar(cookies_); }

    // Starts a request and waits for its Finished; returns the events in order.
    QStringList Fetch(
        HttpDownload& http, const QByteArray& tag, const QByteArray& url, int flags = 0, HttpCap cap = HttpCaps::Page)
    {
        QStringList events;
        auto record = [&](const QString& e) { events.append(e); };
        // The lambdas capture the local events list by reference, so each connection is kept and
        // dropped before returning; left connected, a later Fetch on the same HttpDownload would
        // write into a list that no longer exists.
        QMetaObject::Connection c[] = {
            QObject::connect(&http, &HttpDownload::StateChanged,
                [&](int state, int id) {
                    record(QStringLiteral("state %1 %2").arg(state).arg(QString::fromLatin1(http.Tag(id))));
                }),
            QObject::connect(&http, &HttpDownload::Complete,
                [&](const QByteArray& body, int id) {
                    // Complete's handler copies everything while the request is still known, since
                    // after Finished the id is forgotten and its temporary file removed.
                    lastBody_ = body;
                    lastReceived_ = http.BytesReceived(id);
                    lastFile_ = http.TemporaryFile(id);
                    QFile f(lastFile_);
                    // An empty path means the body came in memory; then no file is opened and
                    // lastFileBody_ stays empty.
                    lastFileBody_ = !lastFile_.isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                    lastFilePermissions_ = f.permissions();
                    record(QStringLiteral("complete ") + QString::fromLatin1(http.Tag(id)));
                }),
            QObject::connect(&http, &HttpDownload::Error,
                [&](int number, const QString& description, int id) {
                    lastError_ = number;
                    lastDescription_ = description;
                    record(QStringLiteral("error ") + QString::fromLatin1(http.Tag(id)));
                }),
            QObject::connect(&http, &HttpDownload::Finished,
                [&](int id) { record(QStringLiteral("finished ") + QString::fromLatin1(http.Tag(id))); }),
        };
        // Attached before the start so that this request's Finished is counted; wait returns false
        // if none arrives within kWaitMs.
        QSignalSpy finished(&http, &HttpDownload::Finished);
        const int id = http.CreateRequest(tag);
        EXPECT_EQ(http.Tag(id), tag);
        EXPECT_TRUE(http.StartRequest(id, QUrl(QString::fromLatin1(url)), cap, flags));
        EXPECT_TRUE(finished.wait(kWaitMs));
        for (const auto& connection : c)
            QObject::disconnect(connection);
        // Progress events come as bytes arrive; how many depends on the network, so they are not listed.
        return events;
    }

    MemIniFile settings_;
    QNetworkAccessManager network_;
    VovuCookieJar* cookies_ = new VovuCookieJar; // owned by network_
    QByteArray lastBody_;
    qint64 lastReceived_ = -1;
    QString lastFile_;
    QByteArray lastFileBody_;
    QFileDevice::Permissions lastFilePermissions_;
    int lastError_ = 0;
    QString lastDescription_;
};

// Builds the expected event list from plain Latin-1 strings, for comparison with what Fetch
// returns.
QStringList Events(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* e : list)
        out.append(QString::fromLatin1(e));
    return out;
}

TEST_F(Http, BodyAsTextInTheCompleteEvent)
{
    FakeHttpServer server;
    // The length is given because the text holds a zero byte, which would otherwise end it; with
    // the high bytes it shows the body arrives as raw bytes, not decoded text.
    const QByteArray page = QByteArray("<html>rooms \xe9\x00\xff</html>", 21);
    server.Handle([&](const FakeHttpRequest&) { return FakeHttpResponse{200, "OK", {}, page}; });
    HttpDownload http(network_, settings_);
    // Without flags a request passes through states 0 and 1, then Complete with the body, then
    // Finished.
    EXPECT_EQ(Fetch(http, "MainRooms", server.Url("/c/roomlist/newlist.html?.rmcat=1600000002")),
        Events({"state 0 MainRooms", "state 1 MainRooms", "complete MainRooms", "finished MainRooms"}));
    EXPECT_EQ(lastBody_, page);
    EXPECT_EQ(lastReceived_, page.size());
    // A body delivered in memory leaves no temporary file.
    EXPECT_TRUE(lastFile_.isEmpty());
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    // The query string reaches the server unchanged.
    EXPECT_EQ(server.Requests()[0].target, "/c/roomlist/newlist.html?.rmcat=1600000002");
}

TEST_F(Http, CookiesAreSharedByInstancesAndCleared)
{
    FakeHttpServer server;
    // Every answer echoes the Cookie header its request carried, so later bodies show exactly
    // which cookies were sent; only /login sets cookies.
    server.Handle([](const FakeHttpRequest& r) {
        FakeHttpResponse response;
        if (r.target == "/login")
            response.headers = {{"Set-Cookie", "Y=v=1&n=abc; path=/"}, {"Set-Cookie", "T=z=2; path=/"}};
        response.body = r.Header("Cookie");
        return response;
    });
    HttpDownload logonWindow(network_, settings_);
    HttpDownload roomsWindow(network_, settings_);
    Fetch(logonWindow, "Login", server.Url("/login"));
    // Y is looked up without and T with a leading dot, and both are found; CookiesForDomain counts
    // both for the host and none for an unrelated domain.
    EXPECT_EQ(cookies_->Value("127.0.0.1", "Y"), "v=1&n=abc");
    EXPECT_EQ(cookies_->Value(".127.0.0.1", "T"), "z=2");
    EXPECT_EQ(cookies_->CookiesForDomain("127.0.0.1").size(), 2);
    EXPECT_TRUE(cookies_->CookiesForDomain("example.com").isEmpty());

    // roomsWindow never logged in, but it shares network_ with logonWindow, so both cookies go
    // out, joined in the order they were set.
    Fetch(roomsWindow, "UserRooms", server.Url("/rooms"));
    EXPECT_EQ(lastBody_, "Y=v=1&n=abc; T=z=2");

    // After Clear no Cookie header is sent, so the echoed body is empty.
    cookies_->Clear();
    Fetch(roomsWindow, "UserRooms", server.Url("/rooms"));
    EXPECT_EQ(lastBody_, "");
    EXPECT_TRUE(cookies_->CookiesForDomain("127.0.0.1").isEmpty());
}

TEST_F(Http, BodyToTemporaryFile)
{
    FakeHttpServer server;
    QByteArray picture(200'000, '\0');
    // Each byte is i * 7 cut to a char, so a file cut short or filled with zeros no longer
    // matches.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7);
    server.Handle([&](const FakeHttpRequest&) { return FakeHttpResponse{200, "OK", {}, picture}; });
    HttpDownload http(network_, settings_);
    // BodyToFile gives the same four events as a body kept in memory.
    EXPECT_EQ(Fetch(http, "CustomAvatar;bob", server.Url("/avatar.jpg"), HttpDownload::BodyToFile),
        Events({"state 0 CustomAvatar;bob", "state 1 CustomAvatar;bob", "complete CustomAvatar;bob",
            "finished CustomAvatar;bob"}));
    // The bytes go only to the file: Complete carries an empty body while BytesReceived still
    // counts all 200,000.
    EXPECT_TRUE(lastBody_.isEmpty());
    EXPECT_EQ(lastReceived_, picture.size());
    EXPECT_FALSE(lastFile_.isEmpty());
    EXPECT_EQ(lastFileBody_, picture);
    // The temporary file is readable neither by its group nor by others.
    EXPECT_EQ(lastFilePermissions_ & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
    EXPECT_FALSE(QFile::exists(lastFile_)); // gone once Finished was handled
}

TEST_F(Http, HttpProxyOfTheSettingsWithAuthentication)
{
    FakeHttpServer proxy;
    // Basic credentials are the base64 of user:password; until they match, the proxy answers 407
    // with a challenge, so a 200 proves the configured user and the deciphered password were sent.
    const QByteArray credentials = "Basic " + QByteArray("proxyuser:s3cret").toBase64();
    proxy.Handle([&](const FakeHttpRequest& r) {
        if (r.Header("Proxy-Authorization") != credentials)
            return FakeHttpResponse{
                407, "Proxy Authentication Required", {{"Proxy-Authenticate", "Basic realm=\"fake\""}}, {}};
        return FakeHttpResponse{200, "OK", {}, "via proxy " + r.target};
    });
    // AccessType 4 selects an HTTP proxy, as the access type cases of the proxy settings test
    // show.
    settings_.Write(Setting::AccessType, "4");
    settings_.Write(Setting::ProxyServer, "127.0.0.1");
    settings_.WriteInt(Setting::ProxyPort.section, Setting::ProxyPort.key, proxy.Port());
    settings_.Write(Setting::ProxyAuthenticate, "1");
    settings_.Write(Setting::ProxyUser, "proxyuser");
    // The password is stored only in ciphered form, so HttpDownload must decipher it before
    // answering the proxy.
    settings_.Write(Setting::ProxyPassword, TextCipher::CipherText("s3cret", "QWZK"));
    HttpDownload http(network_, settings_);
    // The .invalid host cannot resolve, so only the proxy can answer, and it receives the full URL
    // as the request target.
    const QStringList events = Fetch(http, "Define", "http://dictionary.invalid/define?word=vovu");
    EXPECT_EQ(events.back(), QStringLiteral("finished Define"));
    // On a mismatch the error description is printed beside it, to show why the request failed.
    EXPECT_EQ(lastBody_, "via proxy http://dictionary.invalid/define?word=vovu") << lastDescription_.toStdString();
}

TEST_F(Http, EachRequestKeepsTheProxyItStartedWith)
{
    FakeHttpServer proxy;
    FakeHttpServer direct;
    // Each body names the server that answered, so the test can tell which path a request took.
    proxy.Handle([](const FakeHttpRequest& r) { return FakeHttpResponse{200, "OK", {}, "proxy " + r.target}; });
    direct.Handle([](const FakeHttpRequest& r) { return FakeHttpResponse{200, "OK", {}, "direct " + r.target}; });
    HttpDownload http(network_, settings_);
    QHash<int, QByteArray> bodies;
    QObject::connect(&http, &HttpDownload::Complete, [&](const QByteArray& body, int id) { bodies.insert(id, body); });
    QSignalSpy finished(&http, &HttpDownload::Finished);

    settings_.Write(Setting::AccessType, "4");
    settings_.Write(Setting::ProxyServer, "127.0.0.1");
    settings_.WriteInt(Setting::ProxyPort.section, Setting::ProxyPort.key, proxy.Port());
    // Started while AccessType is 4, so this request goes through the proxy.
    const int viaProxy = http.CreateRequest("A");
    ASSERT_TRUE(http.StartRequest(viaProxy, QUrl(QStringLiteral("http://rooms.invalid/a")), HttpCaps::Page));
    // Switching to direct access after the first start must apply to the second request and must
    // not move the first one off the proxy.
    settings_.Write(Setting::AccessType, "0");
    const int straight = http.CreateRequest("B");
    ASSERT_TRUE(http.StartRequest(straight, QUrl(QString::fromLatin1(direct.Url("/b"))), HttpCaps::Page));
    // Waits until both requests have finished, stopping early if one wait runs out.
    while (finished.size() < 2 && finished.wait(kWaitMs)) { }
    EXPECT_EQ(finished.size(), 2);
    EXPECT_EQ(bodies.value(viaProxy), "proxy http://rooms.invalid/a");
    EXPECT_EQ(bodies.value(straight), "direct /b");
}

TEST_F(Http, Failures)
{
    // Listening and then closing yields a local port nothing listens on, so connecting there is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();
    FakeHttpServer server;
    server.Handle([](const FakeHttpRequest&) { return FakeHttpResponse{404, "Not Found", {}, "no such page"}; });

    // The two network cases fail at the server; the file: URL and a URL with neither scheme nor
    // host both end with ProtocolUnknownError.
    const struct {
        const char* what;
        QByteArray url;
        int error;
    } cases[] = {
        {"refused port", "http://127.0.0.1:" + QByteArray::number(refusedPort) + "/",
            QNetworkReply::ConnectionRefusedError},
        {"missing page", server.Url("/none"), QNetworkReply::ContentNotFoundError},
        {"local file", "file:///etc/passwd", QNetworkReply::ProtocolUnknownError},
        {"not absolute", "/relative", QNetworkReply::ProtocolUnknownError},
    };
    HttpDownload http(network_, settings_);
    for (const auto& c : cases) {
        // Requests that reached the network report their states first.
        const QStringList events = Fetch(http, "Groups", c.url);
        // Only the last two events are compared, since the refused and missing cases list their
        // states first.
        EXPECT_EQ(events.mid(qMax<qsizetype>(0, events.size() - 2)), Events({"error Groups", "finished Groups"}))
            << c.what;
        EXPECT_EQ(lastError_, c.error) << c.what;
        // Every failure comes with a description for the user.
        EXPECT_FALSE(lastDescription_.isEmpty()) << c.what;
    }
}

// A host that sends without end, or never finishes, is stopped at the request's cap with a
// reason a user reads; memory (or the temporary file) holds at most the cap.
TEST_F(Http, EndlessAndEverlastingAnswersStopAtTheCap)
{
    FakeHttpServer endless;
    endless.Handle([](const FakeHttpRequest&) {
        return FakeHttpResponse{200, "OK", {}, "<tr><td>Room</td></tr>", true};
    });
    QTcpServer silent; // takes the request and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The silent server accepts connections but never answers, so only the time cap can end that
    // request.
    const QByteArray silentUrl = "http://127.0.0.1:" + QByteArray::number(silent.serverPort()) + "/slow";

    const struct {
        const char* what;
        QByteArray url;
        int flags;
        // Pairs a byte limit, read below as cap.bytes, with a time limit in seconds; the reasons
        // show 64 * 1024 as 64 KB, 2 * 1024 * 1024 as 2 MB and the limit of 2 as 2 seconds.
        HttpCap cap;
        QString reason;
    } cases[] = {
        {"an endless page", endless.Url("/page"), HttpDownload::BodyAsText, {64 * 1024, 60},
            u"The answer from 127.0.0.1 is larger than 64 KB; stopped there."_s},
        {"an endless file", endless.Url("/avatar/x.jpg"), HttpDownload::BodyToFile, {2 * 1024 * 1024, 60},
            u"The answer from 127.0.0.1 is larger than 2 MB; stopped there."_s},
        {"a host that never answers", silentUrl, HttpDownload::BodyAsText, {64 * 1024, 2},
            u"127.0.0.1 took longer than 2 seconds to answer; stopped."_s},
    };
    HttpDownload http(network_, settings_);
    qint64 largest = 0;
    // Progress keeps the largest BytesReceived seen, so the check below shows no request ever held
    // more than its cap.
    QObject::connect(&http, &HttpDownload::Progress, [&](int id) { largest = qMax(largest, http.BytesReceived(id)); });
    for (const auto& c : cases) {
        // Reset so that a case is not judged by the previous case's count.
        largest = 0;
        const QStringList events = Fetch(http, "Page", c.url, c.flags, c.cap);
        EXPECT_EQ(events.mid(qMax<qsizetype>(0, events.size() - 2)), Events({"error Page", "finished Page"})) << c.what;
        EXPECT_EQ(lastDescription_, c.reason) << c.what;
        EXPECT_LE(largest, c.cap.bytes) << c.what;
    }
    // Only the two endless cases reach the endless server, so two hangups show the client closed
    // both of those connections itself.
    EXPECT_TRUE(fake::WaitUntil([&] { return endless.Hangups() == 2; })) << "the client hangs up on endless bodies";
}

TEST_F(Http, UnknownAndRepeatedStarts)
{
    HttpDownload http(network_, settings_);
    // An id that CreateRequest never returned cannot be started and has no tag.
    EXPECT_FALSE(http.StartRequest(99, QUrl(QStringLiteral("http://127.0.0.1/")), HttpCaps::Page));
    EXPECT_TRUE(http.Tag(99).isEmpty());
    // The second argument is kept with the request and read back through Extra.
    const int id = http.CreateRequest("Logout", "second");
    EXPECT_EQ(http.Extra(id), "second");
    // The file: URL is accepted at start and fails later through the events; a second start of the
    // same id returns false.
    EXPECT_TRUE(http.StartRequest(id, QUrl(QStringLiteral("file:///x")), HttpCaps::Page));
    EXPECT_FALSE(http.StartRequest(id, QUrl(QStringLiteral("file:///x")), HttpCaps::Page));
    // The spy is attached only after the start, so Finished arrives later from the event loop, not
    // within StartRequest.
    QSignalSpy finished(&http, &HttpDownload::Finished);
    EXPECT_TRUE(finished.wait(kWaitMs));
    EXPECT_TRUE(http.Tag(id).isEmpty()); // forgotten after Finished
}

} // namespace
