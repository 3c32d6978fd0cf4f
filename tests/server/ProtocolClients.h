/*
 * Builds and reads the bytes of the wire formats by hand, so tests can drive the server over
 * loopback: length-prefixed messenger and YCHT packets, one-shot HTTP requests and CR LF text
 * lines. Each client owns a QTcpSocket whose readyRead handler appends to a private buffer, cuts
 * out whole frames or lines and appends them to a public list; a partial frame stays buffered
 * until the rest arrives. WaitFor takes the first matching entry out of that list, so later waits
 * and Count see only what is left. Sign-in helpers chain the steps in the order the server answers
 * them, and WriteAccounts makes the accounts file the server loads.
 */
#pragma once
// Test clients for the room-chat (YCHT tag), messenger, iVovu and web doors, written from the
// packet, line and page layouts alone
// (none of the server's or the client's code builds or reads their bytes): a messenger packet is
// "YMSG", four version bytes, the body length, the service word, four status bytes, the session
// id and the body of key 0xC0 0x80 value 0xC0 0x80 pairs.

#include "support/FakeServers.h"

#include "server/Accounts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>

using YFields = QList<std::pair<QByteArray, QByteArray>>;

// A parsed messenger packet; the fields stay in arrival order, and a key may appear more than
// once.
struct YPacket {
    int service = 0;
    QByteArray session;
    YFields fields;
    // Returns the first value stored under the key, or an empty array, so a missing key and an
    // empty value look alike.
    QByteArray Value(QByteArrayView key) const
    {
        for (const auto& [k, v] : fields) {
            if (k == key)
                return v;
        }
        return {};
    }
    // Every value stored under a repeated key, in order.
    QByteArrayList All(QByteArrayView key) const
    {
        QByteArrayList values;
        for (const auto& [k, v] : fields) {
            if (k == key)
                values.append(v);
        }
        return values;
    }
};

// Lets gtest print a packet in a failure message as its service and key=value pairs.
inline std::ostream& operator<<(std::ostream& os, const YPacket& p)
{
    os << "service " << p.service << " {";
    for (const auto& [k, v] : p.fields)
        os << ' ' << k.toStdString() << '=' << v.toStdString();
    return os << " }";
}

// The header is 20 bytes: the marker and version (8), the body length (2, high byte first), the
// service (2), the status bytes (4) and the session (4). Fields {{"1","bob"}} give the body 1 C0
// 80 bob C0 80, which is 8 bytes, so bytes 8 and 9 of the header are 0 and 8.
inline QByteArray YmsgBytes(int service, const YFields& fields, const QByteArray& session = QByteArray(4, '\0'))
{
    QByteArray body;
    for (const auto& [k, v] : fields)
        body += k + "\xC0\x80" + v + "\xC0\x80";
    QByteArray head("YMSG\x0A\x00\x00\x00", 8);
    head += char(body.size() >> 8);
    head += char(body.size() & 0xFF);
    head += char(service >> 8);
    head += char(service & 0xFF);
    head += QByteArray("\x5A\x55\xAA\x55", 4);
    head += session;
    return head + body;
}

class YmsgTestClient {
public:
    YmsgTestClient()
    {
        // The handler is connected in the constructor, so any packet read after the connection
        // opens is parsed into received.
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { Read(); });
    }
    // from: the loopback address to come from.
    bool Connect(quint16 port, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
    {
        // Binding first picks the source address the server sees, so a test can come from another
        // loopback address.
        socket_.bind(from);
        socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        return socket_.waitForConnected(5000);
    }
    // Uses the session of the last packet received, so once the server has answered, each later
    // request carries the server's session id.
    void Send(int service, const YFields& fields) { socket_.write(YmsgBytes(service, fields, session)); }
    void SendRaw(const QByteArray& bytes) { socket_.write(bytes); }

    // Takes the first packet of that service that passes match (any packet when match is empty)
    // out of received; the result is empty if none turns up before the wait ends.
    std::optional<YPacket> WaitFor(int service, const std::function<bool(const YPacket&)>& match = {}, int ms = 5000)
    {
        std::optional<YPacket> found;
        fake::WaitUntil(
            [&] {
                for (qsizetype i = 0; i < received.size(); ++i) {
                    if (received[i].service == service && (!match || match(received[i]))) {
                        found = received.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }
    YPacket Next(int service, const std::function<bool(const YPacket&)>& match = {}, int ms = 5000)
    {
        // On a timeout this gives service -1 and no fields, so a chained Value() yields an empty
        // array instead of failing.
        return WaitFor(service, match, ms).value_or(YPacket{-1, {}, {}});
    }
    qsizetype Count(int service) const
    {
        // Counts only packets still in received, not those already taken by WaitFor.
        return std::count_if(received.begin(), received.end(), [&](const YPacket& p) { return p.service == service; });
    }
    bool IsClosed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    bool WaitClosed(int ms = 5000)
    {
        return fake::WaitUntil([this] { return IsClosed(); }, ms);
    }

    // The messenger sign-in up to the challenge: service 87 with the name; the challenge text.
    QByteArray AskChallenge(const QByteArray& name)
    {
        // An empty challenge means either no answer came or the answer had no key 94.
        Send(87, {{"1", name}});
        return Next(87).Value("94");
    }
    // Without accounts any answer does: the sign-in up to the buddy list.
    bool LogOn(const QByteArray& name)
    {
        // Without a challenge the sign-in is given up; otherwise the reply uses any values, and
        // success means only that a service 85 packet arrived.
        if (AskChallenge(name).isEmpty())
            return false;
        Send(84, {{"0", name.toLower()}, {"6", "x"}, {"96", "y"}, {"2", "1"}, {"1", name}});
        return WaitFor(85).has_value();
    }

    QList<YPacket> received;
    // Four zero bytes until the first packet arrives; Read then replaces it with each packet's
    // session.
    QByteArray session = QByteArray(4, '\0');

private:
    void Read()
    {
        buffer_ += socket_.readAll();
        // Parses as many whole packets as the buffer holds; it returns early when a body is still
        // incomplete, and the next readyRead resumes from the same header.
        while (buffer_.size() >= 20 && buffer_.startsWith("YMSG")) {
            const int length = (quint8(buffer_[8]) << 8) | quint8(buffer_[9]);
            if (buffer_.size() < 20 + length)
                return;
            YPacket p;
            p.service = quint8(buffer_[11]);
            p.session = buffer_.mid(16, 4);
            const QByteArray body = buffer_.mid(20, length);
            // Splitting on the 0xC0 byte alone leaves 0x80 at the start of each later part, which
            // is removed below. For example, "1 C0 80 bob C0 80" splits into "1", "80 bob" and
            // "80", which gives the items "1", "bob" and "", so there is one pair (1, bob), and
            // the empty item left by the final separator has no partner and is dropped.
            const QList<QByteArray> parts = body.split('\xC0');
            // Split on the two-byte separator: each part after the first starts with 0x80.
            QByteArrayList items;
            for (qsizetype i = 0; i < parts.size(); ++i)
                items.append(i == 0 ? parts[i] : parts[i].mid(1));
            for (qsizetype i = 0; i + 1 < items.size(); i += 2)
                p.fields.append({items[i], items[i + 1]});
            // Saved so that Send echoes the session back.
            session = p.session;
            received.append(p);
            buffer_.remove(0, 20 + length);
        }
    }
    QTcpSocket socket_;
    QByteArray buffer_;
};

// One HTTP request on its own connection; the status, the Set-Cookie values and the body.
struct HttpAnswer {
    // Stays 0 when the connection fails or no status line comes back.
    int status = 0;
    QByteArrayList cookies;
    QByteArray body;
};

// headers: further "Name: value" lines; from: the loopback address the request comes from.
inline HttpAnswer Http(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& cookie = {},
    const QByteArray& body = {}, const QByteArrayList& headers = {},
    const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
{
    QTcpSocket socket;
    socket.bind(from);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    HttpAnswer answer;
    if (!socket.waitForConnected(5000))
        return answer;
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\n";
    // A Host header is added only when the caller supplied none, so a test can send its own.
    if (std::none_of(headers.begin(), headers.end(), [](const QByteArray& h) { return h.startsWith("Host:"); }))
        request += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    if (!cookie.isEmpty())
        request += "Cookie: " + cookie + "\r\n";
    for (const QByteArray& header : headers)
        request += header + "\r\n";
    // Content-Length is sent for any body and for every method other than GET, so a POST with no
    // body still says 0.
    if (!body.isEmpty() || method != "GET")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Connection: close makes the server end the connection, and that end is what stops the read
    // loop below.
    request += "Connection: close\r\n\r\n" + body;
    socket.write(request);
    QByteArray all;
    fake::WaitUntil([&] {
        all += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    // A last read picks up bytes that arrived together with the close.
    all += socket.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    // Lines are split on LF alone, so each head line keeps its CR until it is trimmed.
    const QList<QByteArray> head = all.left(end).split('\n');
    // The second space-separated token of the status line is the code: "HTTP/1.1 200 OK" gives
    // 200, and an empty answer gives 0.
    answer.status = head.value(0).split(' ').value(1).toInt();
    for (const QByteArray& line : head) {
        if (line.toLower().startsWith("set-cookie:"))
            answer.cookies.append(line.mid(11).trimmed());
    }
    // Without a blank line after the head there is no body.
    answer.body = end < 0 ? QByteArray() : all.mid(end + 4);
    return answer;
}

// "Y=...; T=..." from the Set-Cookie values, as a browser would send them back.
inline QByteArray CookieHeader(const HttpAnswer& answer)
{
    QByteArrayList pairs;
    for (const QByteArray& c : answer.cookies)
        pairs.append(c.left(c.indexOf(';')));
    return pairs.join("; ");
}

// A room-chat client under the "YCHT" tag, packets written out by hand.
inline QByteArray YchtBytes(quint8 type, const QByteArray& body)
{
    // The header is 16 bytes: the marker and fixed bytes (11), the type (1), two zero bytes, and
    // the body length (2, high byte first).
    QByteArray p("YCHT\x00\x00\x01\x66\x00\x00\x00", 11);
    p += char(type);
    p += QByteArray("\x00\x00", 2);
    p += char(body.size() >> 8);
    p += char(body.size() & 0xFF);
    return p + body;
}

struct YchtFrame {
    quint8 type;
    QByteArrayList fields;
};

class YchtClient {
public:
    bool Connect(quint16 port)
    {
        // The same splitting as the messenger client, but the parts stay a flat list instead of
        // pairs; the first part keeps all its bytes, and each later one loses its leading 0x80.
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
            buffer_ += socket_.readAll();
            while (buffer_.size() >= 16 && buffer_.startsWith("YCHT")) {
                const int length = (quint8(buffer_[14]) << 8) | quint8(buffer_[15]);
                if (buffer_.size() < 16 + length)
                    return;
                QByteArrayList fields;
                for (const QByteArray& part : buffer_.mid(16, length).split('\xC0'))
                    fields.append(fields.isEmpty() ? part : part.mid(1));
                // The type is read from byte 11 and the body from byte 16, matching the layout
                // YchtBytes writes.
                received.append({quint8(buffer_[11]), fields});
                buffer_.remove(0, 16 + length);
            }
        });
        socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        return socket_.waitForConnected(5000);
    }
    void Send(quint8 type, const QByteArray& body) { socket_.write(YchtBytes(type, body)); }
    // Takes the first frame of that type whose fields pass match out of received; the result is
    // empty on a timeout.
    std::optional<YchtFrame> WaitFor(
        quint8 type, const std::function<bool(const QByteArrayList&)>& match = {}, int ms = 5000)
    {
        std::optional<YchtFrame> found;
        fake::WaitUntil(
            [&] {
                for (qsizetype i = 0; i < received.size(); ++i) {
                    if (received[i].type == type && (!match || match(received[i].fields))) {
                        found = received.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }
    bool IsClosed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    QList<YchtFrame> received;

private:
    QTcpSocket socket_;
    QByteArray buffer_;
};

// An accounts file, owner-only, with messenger keys for each user's password.
inline QString WriteAccounts(const QString& dir, const QList<std::pair<QByteArray, QByteArray>>& users)
{
    // Permissions are set to owner read and write right after the file is opened, before any
    // password line is written; each line is name:fields, with the salt given here.
    const QString path = QDir(dir).filePath(QStringLiteral("accounts"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const auto& [name, password] : users)
        file.write(name + ':' + Accounts::AccountFields(password, "$1$Qm7rTx0w$") + '\n');
    return path;
}

// An iVovu client: CR LF lines.
class IchatClient {
public:
    bool Connect(quint16 port, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
            buffer_ += socket_.readAll();
            // Each CR LF ends one line, and the two bytes are removed; a lone LF does not end a
            // line, and a partial line waits in buffer_ for the rest.
            for (qsizetype end; (end = buffer_.indexOf("\r\n")) >= 0;) {
                lines.append(buffer_.left(end));
                buffer_.remove(0, end + 2);
            }
        });
        socket_.bind(from);
        socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        return socket_.waitForConnected(5000);
    }
    void Send(const QByteArray& line) { socket_.write(line + "\r\n"); }
    void SendRaw(const QByteArray& bytes) { socket_.write(bytes); }
    // A block starts with 0x01 and <begin> and ends with <end>, each part on its own line.
    // LogOnBlock("alice", "x") sends 01 <begin>, then <username> alice, <password> x,
    // <clientversion> 2.2.2 ms and <end>, each followed by CR LF.
    void Block(const QByteArray& body) { Send("\x01<begin>\r\n" + body + "\r\n<end>"); }
    void LogOnBlock(const QByteArray& name, const QByteArray& password)
    {
        Block("<username> " + name + "\r\n<password> " + password + "\r\n<clientversion> 2.2.2 ms");
    }
    // The first line received (and not taken yet) that passes the test, taken.
    std::optional<QByteArray> WaitFor(const std::function<bool(const QByteArray&)>& match)
    {
        // The line is taken out of lines, so the next wait cannot match it again; lines that do
        // not match stay for later waits.
        std::optional<QByteArray> found;
        fake::WaitUntil([&] {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (match(lines[i])) {
                    found = lines.takeAt(i);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::optional<QByteArray> WaitStart(const QByteArray& head)
    {
        return WaitFor([&](const QByteArray& l) { return l.startsWith(head); });
    }
    // Checks for an exact line without taking it.
    bool Has(const QByteArray& line) const { return lines.contains(line); }
    bool WaitClosed()
    {
        return fake::WaitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; });
    }
    bool IsClosed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }

    // Signs in and goes through the start-up the client makes.
    bool LogOn(const QByteArray& name, const QByteArray& password = "x")
    {
        // Follows the start-up order of the client: the sign-in block, then the avatar setting,
        // the server name and the preferences. The result is false if the version line, the
        // server-name answer or the first colour line does not arrive.
        LogOnBlock(name, password);
        if (!WaitStart("<serverversion> "))
            return false;
        Block("<displayavatars> off");
        Send("servername ");
        Block("<userprefs> ");
        return WaitStart("<b>You are on the ROOMS server</b>: ") && WaitStart("<say-message color>");
    }
    bool Goto(const QByteArray& room)
    {
        Send("goto /world/rooms/" + room);
        // Success means only that a <newroom> line arrived; the room it names is not checked.
        return WaitStart("<newroom> ").has_value();
    }

    // Public, so a test can clear the lines or scan them after its waits.
    QByteArrayList lines;

private:
    QTcpSocket socket_;
    QByteArray buffer_;
};
