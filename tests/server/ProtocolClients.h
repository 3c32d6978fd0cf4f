#pragma once
// Test clients for the messenger and web doors, written from the packet and page layouts alone
// (none of the server's or the client's code builds or reads their bytes): a messenger packet is
// "YMSG", four version bytes, the body length, the service word, four status bytes, the session
// id and the body of key 0xC0 0x80 value 0xC0 0x80 pairs.

#include "support/FakeServers.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>

using YFields = QList<std::pair<QByteArray, QByteArray>>;

struct YPacket {
    int service = 0;
    QByteArray session;
    YFields fields;
    QByteArray Value(QByteArrayView key) const
    {
        for (const auto& [k, v] : fields) {
            if (k == key)
                return v;
        }
        return {};
    }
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

inline std::ostream& operator<<(std::ostream& os, const YPacket& p)
{
    os << "service " << p.service << " {";
    for (const auto& [k, v] : p.fields)
        os << ' ' << k.toStdString() << '=' << v.toStdString();
    return os << " }";
}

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
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { Read(); });
    }
    bool Connect(quint16 port)
    {
        socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        return socket_.waitForConnected(5000);
    }
    void Send(int service, const YFields& fields) { socket_.write(YmsgBytes(service, fields, session)); }
    void SendRaw(const QByteArray& bytes) { socket_.write(bytes); }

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
        return WaitFor(service, match, ms).value_or(YPacket{-1, {}, {}});
    }
    qsizetype Count(int service) const
    {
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
        Send(87, {{"1", name}});
        return Next(87).Value("94");
    }
    // Without accounts any answer does: the sign-in up to the buddy list.
    bool LogOn(const QByteArray& name)
    {
        if (AskChallenge(name).isEmpty())
            return false;
        Send(84, {{"0", name.toLower()}, {"6", "x"}, {"96", "y"}, {"2", "1"}, {"1", name}});
        return WaitFor(85).has_value();
    }

    QList<YPacket> received;
    QByteArray session = QByteArray(4, '\0');

private:
    void Read()
    {
        buffer_ += socket_.readAll();
        while (buffer_.size() >= 20 && buffer_.startsWith("YMSG")) {
            const int length = (quint8(buffer_[8]) << 8) | quint8(buffer_[9]);
            if (buffer_.size() < 20 + length)
                return;
            YPacket p;
            p.service = quint8(buffer_[11]);
            p.session = buffer_.mid(16, 4);
            const QByteArray body = buffer_.mid(20, length);
            const QList<QByteArray> parts = body.split('\xC0');
            // Split on the two-byte separator: each part after the first starts with 0x80.
            QByteArrayList items;
            for (qsizetype i = 0; i < parts.size(); ++i)
                items.append(i == 0 ? parts[i] : parts[i].mid(1));
            for (qsizetype i = 0; i + 1 < items.size(); i += 2)
                p.fields.append({items[i], items[i + 1]});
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
    int status = 0;
    QByteArrayList cookies;
    QByteArray body;
};

inline HttpAnswer Http(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& cookie = {},
    const QByteArray& body = {})
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    HttpAnswer answer;
    if (!socket.waitForConnected(5000))
        return answer;
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    if (!cookie.isEmpty())
        request += "Cookie: " + cookie + "\r\n";
    if (!body.isEmpty() || method != "GET")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n" + body;
    socket.write(request);
    QByteArray all;
    fake::WaitUntil([&] {
        all += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    all += socket.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    const QList<QByteArray> head = all.left(end).split('\n');
    answer.status = head.value(0).split(' ').value(1).toInt();
    for (const QByteArray& line : head) {
        if (line.toLower().startsWith("set-cookie:"))
            answer.cookies.append(line.mid(11).trimmed());
    }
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
