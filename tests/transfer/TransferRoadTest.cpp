// Two transfer managers that reach each other only through the private-message texts they send,
// with files over real loopback connections: the offer, the answers, the server's refusals and
// the download's checks.

#include "storage/MemIniFile.h"
#include "support/FakeServers.h"
#include "transfer/TransferManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Transfer;
using namespace Qt::StringLiterals;

namespace {

QByteArray Pattern(qint64 size)
{
    QByteArray data(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

// One user: a manager on its own settings and download folder. Its private messages are kept,
// and handed to the peer (as from this user) when one is joined.
struct User {
    QByteArray name;
    MemIniFile settings;
    QTemporaryDir dir;
    QList<std::pair<QByteArray, QByteArray>> sent; // recipient, text
    User* peer = nullptr;
    TransferManager manager{settings, dir.filePath(u"Downloads"_s),
        [this](const QByteArray& to, const QByteArray& text) {
            sent.append({to, text});
            if (peer && peer->name == to)
                QTimer::singleShot(0, [p = peer, n = name, text] { p->manager.HandlePrivateMessage(n, text); });
        },
        [] { return QHostAddress(QHostAddress::LocalHost); }};
    explicit User(QByteArray n) : name(std::move(n)) { }

    QString File(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    Status StatusOf(Direction d) const
    {
        const Entry* e = Find(d);
        return e ? e->status : Status::Waiting;
    }
    const Entry* Find(Direction d) const
    {
        for (const Entry& e : manager.Entries())
            if (e.direction == d)
                return &e;
        return nullptr;
    }
};

struct Pair {
    User a{"Anna"}, b{"Bert"};
    Pair()
    {
        a.peer = &b;
        b.peer = &a;
    }
    // A offers; B's manager holds the offer.
    QByteArray Offer(const QByteArray& content)
    {
        EXPECT_FALSE(a.manager.SendFile("Bert", a.File(u"data.bin"_s, content), "some data"));
        EXPECT_TRUE(fake::WaitUntil([&] { return b.manager.PendingFrom("Anna") != nullptr; }));
        return a.manager.Entries().back().token;
    }
};

// A raw HTTP request to a server on loopback, written in the pieces given; the whole answer.
QByteArray Request(quint16 port, const QList<QByteArray>& pieces)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return "no connection";
    QByteArray answer;
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { answer += s.readAll(); });
    for (const QByteArray& piece : pieces) {
        s.write(piece);
        s.flush();
        fake::WaitUntil([&] { return s.bytesToWrite() == 0; });
    }
    fake::WaitUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; });
    return answer + s.readAll();
}

TEST(TransferRoad, OfferAcceptedAndDownloaded)
{
    Pair p;
    const QByteArray content = Pattern(3 * 1024 * 1024 + 17);
    p.Offer(content);
    EXPECT_EQ(p.b.manager.PendingFrom("anna")->offer.size, content.size());
    ASSERT_FALSE(p.b.manager.Accept("Anna", p.b.manager.DownloadFolder()));
    ASSERT_TRUE(fake::WaitUntil([&] { return p.b.StatusOf(Direction::Download) == Status::Completed; }, 20000));
    EXPECT_TRUE(fake::WaitUntil([&] { return p.a.StatusOf(Direction::Upload) == Status::Completed; }));
    const Entry* got = p.b.Find(Direction::Download);
    EXPECT_EQ(got->path, p.b.manager.DownloadFolder() + u"/data.bin"_s);
    QFile saved(got->path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), content);
    // Only the finished file is left: no part file beside it.
    EXPECT_EQ(QDir(p.b.manager.DownloadFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"data.bin"_s});
    // The sender heard of the acceptance as a plain private message.
    EXPECT_TRUE(p.b.sent.last().second.startsWith("has accepted your file transfer.<font ext ;;52;"));
}

TEST(TransferRoad, TokenRefusals)
{
    const struct {
        const char* name;
        std::function<void(Pair&, const QByteArray& token)> before;
        bool served;
    } cases[] = {
        {"live token", [](Pair&, const QByteArray&) {}, true},
        {"declined", [](Pair& p, const QByteArray&) { p.b.manager.Decline("Anna"); }, false},
        {"aborted by the peer",
            [](Pair& p, const QByteArray& t) { p.a.manager.HandlePrivateMessage("bert", AbortText(t)); }, false},
        {"cancelled by the sender", [](Pair& p, const QByteArray& t) { p.a.manager.Cancel(Direction::Upload, t); },
            false},
        {"decline from another user",
            [](Pair& p, const QByteArray& t) { p.a.manager.HandlePrivateMessage("Mallory", DeclineText(t)); }, true},
        {"abort from another user",
            [](Pair& p, const QByteArray& t) { p.a.manager.HandlePrivateMessage("Mallory", AbortText(t)); }, true},
    };
    for (const auto& c : cases) {
        Pair p;
        const QByteArray token = p.Offer("0123456789");
        c.before(p, token);
        fake::WaitUntil([&] { return p.a.StatusOf(Direction::Upload) != Status::Waiting; }, 200);
        const quint16 port = p.a.manager.ServerPort();
        const QByteArray answer = Request(port, {"GET /" + token.toUpper() + " HTTP/1.0\r\n\r\n"});
        EXPECT_EQ(answer.startsWith("HTTP/1.0 200 OK\r\n"), c.served) << c.name << ": " << answer.constData();
        if (c.served) {
            EXPECT_TRUE(answer.endsWith("\r\nContent-Length: 10\r\n\r\n0123456789")) << answer.constData();
            // Served once: the same token again, and a wrong token, get a 404.
            EXPECT_TRUE(Request(port, {"GET /" + token + " HTTP/1.0\r\n\r\n"}).startsWith("HTTP/1.0 404")) << c.name;
        } else {
            EXPECT_TRUE(answer.startsWith("HTTP/1.0 404 Not Found\r\n")) << c.name;
        }
        EXPECT_TRUE(Request(port, {"GET /" + NewToken() + " HTTP/1.0\r\n\r\n"}).startsWith("HTTP/1.0 404")) << c.name;
    }
}

TEST(TransferRoad, RequestsInPiecesAndOversizedOnes)
{
    Pair p;
    const QByteArray token = p.Offer("abc");
    const quint16 port = p.a.manager.ServerPort();
    // Nothing answers before the blank line; then the whole file follows.
    EXPECT_EQ(Request(port, {"GE", "T /" + token.left(5), token.mid(5) + " HTTP/1.1\r\nHost: x\r\n", "\r\n"}),
        "HTTP/1.0 200 OK\r\nServer: VesperVovu " + QByteArray::number(VOVU_VERSION_MAJOR) +
            "\r\nAccept-Ranges: bytes\r\nContent-Length: 3\r\n\r\nabc");
    // A request that never ends within 8 KB, or is no GET, is refused.
    const QByteArray second = p.Offer("abc");
    // (The refusal of the long one may be lost to the reset its unread bytes cause; it is never a 200.)
    EXPECT_FALSE(
        Request(port, {"GET /" + second + " HTTP/1.0\r\nX: " + QByteArray(9000, 'x')}).startsWith("HTTP/1.0 200"));
    EXPECT_TRUE(Request(port, {"POST /" + second + " HTTP/1.0\r\n\r\n"}).startsWith("HTTP/1.0 404"));
    // Neither used the token up.
    EXPECT_TRUE(Request(port, {"GET /" + second + " HTTP/1.0\r\n\r\n"}).startsWith("HTTP/1.0 200 OK"));
}

// A sender that promises more than it sends: the download ends in "Error" and leaves no file.
TEST(TransferRoad, ShortDownloadEndsInError)
{
    QTcpServer liar;
    ASSERT_TRUE(liar.listen(QHostAddress::LocalHost));
    QObject::connect(&liar, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = liar.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + QByteArray(60, 'x'));
            s->disconnectFromHost();
        });
    });
    User b("Bert");
    const Offer offer{"short.bin", "t0ken", "127.0.0.1:" + QByteArray::number(liar.serverPort()), 100, {}};
    ASSERT_TRUE(b.manager.HandlePrivateMessage("Liar", OfferText(offer)));
    ASSERT_FALSE(b.manager.Accept("Liar", b.manager.DownloadFolder()));
    ASSERT_TRUE(fake::WaitUntil([&] { return b.StatusOf(Direction::Download) == Status::Error; }));
    EXPECT_TRUE(QDir(b.manager.DownloadFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(TransferRoad, OffersThatNeverReachTheUser)
{
    User b("Bert");
    const auto offer = [](QByteArray name, QByteArray address) {
        return OfferText({std::move(name), NewToken(), std::move(address), 10, {}});
    };
    // Unsafe names and addresses are consumed and dropped.
    EXPECT_TRUE(b.manager.HandlePrivateMessage("x", offer("../evil", "127.0.0.1:80")));
    EXPECT_TRUE(b.manager.HandlePrivateMessage("x", offer("ok.txt", "attacker.example:80")));
    EXPECT_TRUE(b.manager.Pending().empty());
    // One waiting offer per sender; a flood from many senders stops at the cap.
    int arrived = 0;
    QObject::connect(&b.manager, &TransferManager::OfferArrived, [&] { ++arrived; });
    for (int i = 0; i < 3; ++i)
        b.manager.HandlePrivateMessage("Flooder", offer("f.txt", "127.0.0.1:80"));
    EXPECT_EQ(arrived, 1);
    for (int i = 0; i < 20; ++i)
        b.manager.HandlePrivateMessage("user" + QByteArray::number(i), offer("f.txt", "127.0.0.1:80"));
    EXPECT_EQ(arrived, TransferManager::kMaxPendingOffers);
    // With "FileTransfer" off an offer is an ordinary private message.
    User c("Carl");
    c.settings.Write(Setting::FileTransfer, "0");
    EXPECT_FALSE(c.manager.HandlePrivateMessage("x", offer("ok.txt", "127.0.0.1:80")));
    EXPECT_FALSE(c.manager.HandlePrivateMessage("x", "hello"));
}

TEST(TransferRoad, StandingAnswerAndDecline)
{
    Pair p;
    // Bert says no before Anna's offer comes: it is declined on arrival, and Anna sees it.
    p.b.manager.Answer("anna", false);
    EXPECT_FALSE(p.a.manager.SendFile("Bert", p.a.File(u"x.txt"_s, "x"), {}));
    ASSERT_TRUE(fake::WaitUntil([&] { return p.a.StatusOf(Direction::Upload) == Status::Declined; }));
    EXPECT_TRUE(p.b.manager.Pending().empty());
    EXPECT_EQ(p.b.sent.size(), 1);
}

} // namespace
