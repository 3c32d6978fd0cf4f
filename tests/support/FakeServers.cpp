/*
 * Test servers on the loopback address that record every byte each client sends and answer from
 * rules. A rule fires once per connection, as soon as that connection's bytes contain its trigger.
 * With a relay port set, each connection is also forwarded to a second local server. Protocol
 * subclasses cut the recorded bytes into packets or lines and build replies. The SOCKS5 server
 * records each connect request and tunnels the connection, optionally redirecting ports to local
 * ones.
 */
#include "FakeServers.h"

#include <QHostAddress>
#include <QTest>

namespace fake {

namespace {

constexpr QByteArrayView kSeparator{"\xC0\x80", 2};

// Reads a big-endian 16-bit value: bytes 0x01 0x02 give 258.
quint16 Word(QByteArrayView b, qsizetype at)
{
    return static_cast<quint16>(static_cast<quint8>(b[at]) << 8 | static_cast<quint8>(b[at + 1]));
}

QByteArray Word16(quint16 n)
{
    const char bytes[2] = {static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
    return QByteArray(bytes, 2);
}

// An empty body has no fields; otherwise n separators give n+1 fields. A body ending in a
// separator therefore ends with an empty field: "k SEP v SEP" gives "k", "v" and "".
Fields Split(QByteArrayView body)
{
    Fields fields;
    if (body.isEmpty())
        return fields;
    qsizetype from = 0;
    for (qsizetype at = body.indexOf(kSeparator); at >= 0; at = body.indexOf(kSeparator, from)) {
        fields.append(body.sliced(from, at - from).toByteArray());
        from = at + 2;
    }
    fields.append(body.sliced(from).toByteArray());
    return fields;
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, int ms)
{
    // Runs the event loop until the condition holds or ms passes, and returns whether it held.
    return QTest::qWaitFor(condition, ms);
}

// ---- FakeServer

FakeServer::FakeServer()
{
    connect(&server_, &QTcpServer::newConnection, this, &FakeServer::OnNewConnection);
    // Port 0 lets the system choose a free port; it is kept so Resume can listen on that same port
    // again.
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
}

bool FakeServer::Resume()
{
    return server_.listen(QHostAddress::LocalHost, port_);
}

FakeServer::~FakeServer()
{
    // Signals from client sockets to this object are cut first, so none reaches it while it is
    // destroyed; null entries are skipped.
    for (const auto& c : clients_) {
        if (c)
            c->disconnect(this);
    }
}

void FakeServer::OnNewConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The index ties this socket to its slot in received_ and in each rule's doneFor list.
        const int index = static_cast<int>(clients_.size());
        clients_.append(socket);
        received_.append(QByteArray());
        QPointer<QTcpSocket> upstream;
        if (relayPort_ != 0) {
            // The upstream socket is a child of the client socket and goes with it; a hang-up on
            // either side closes the other.
            upstream = new QTcpSocket(socket);
            connect(
                upstream, &QTcpSocket::readyRead, socket, [socket, upstream] { socket->write(upstream->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, socket, &QTcpSocket::disconnectFromHost);
            connect(socket, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
            upstream->connectToHost(QHostAddress::LocalHost, relayPort_);
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index, upstream] {
            const QByteArray bytes = socket->readAll();
            received_[index].append(bytes);
            if (upstream)
                upstream->write(bytes); // held by the socket until it connects
            RunScript(index);
        });
        // Rules are checked at connect time too, before any bytes arrive.
        RunScript(index);
    }
}

void FakeServer::RunScript(int connection)
{
    for (Rule& rule : rules_) {
        // A rule that already fired for this connection is skipped, so later bytes repeating its
        // trigger get no second reply.
        if (rule.doneFor.contains(connection) || !received_[connection].contains(rule.trigger))
            continue;
        rule.doneFor.append(connection);
        if (clients_[connection])
            clients_[connection]->write(rule.reply);
    }
}

void FakeServer::ReplyWhen(QByteArray trigger, QByteArray reply)
{
    rules_.append({std::move(trigger), std::move(reply), {}});
    // Running the script over every connection so far lets a rule added after its trigger arrived
    // still answer.
    for (int i = 0; i < received_.size(); ++i)
        RunScript(i);
}

bool FakeServer::WaitForConnections(int n, int ms)
{
    return WaitUntil([&] { return Connections() >= n; }, ms);
}

bool FakeServer::WaitForBytes(qsizetype n, int ms)
{
    return WaitUntil([&] { return Received().size() >= n; }, ms);
}

void FakeServer::Send(const QByteArray& bytes)
{
    // Only the newest connection is written to; flush pushes the bytes out without waiting for the
    // event loop.
    if (!clients_.isEmpty() && clients_.last()) {
        clients_.last()->write(bytes);
        clients_.last()->flush();
    }
}

void FakeServer::CloseClient()
{
    if (!clients_.isEmpty() && clients_.last())
        clients_.last()->disconnectFromHost();
}

bool FakeServer::ClientConnected() const
{
    return !clients_.isEmpty() && clients_.last() && clients_.last()->state() == QAbstractSocket::ConnectedState;
}

bool FakeServer::WaitForClientClosed(int ms)
{
    return WaitUntil([&] { return !ClientConnected(); }, ms);
}

// ---- FakeVovuServer

QList<FakeVovuServer::Packet> FakeVovuServer::Packets(int i) const
{
    const QByteArray bytes = i < 0 ? Received() : Received(i);
    QList<Packet> packets;
    qsizetype at = 0;
    // Each packet has a 16-byte header: body length at offset 14, type at 11, status at 12. A
    // length of 5 makes a 21-byte packet, and a packet not yet whole ends the list.
    while (bytes.size() - at >= 16) {
        const qsizetype length = Word(bytes, at + 14);
        if (bytes.size() - at < 16 + length)
            break;
        Packet p;
        p.tag = bytes.mid(at, 4);
        p.version = bytes.mid(at + 4, 4);
        p.type = static_cast<quint8>(bytes[at + 11]);
        p.status = static_cast<qint16>(Word(bytes, at + 12));
        p.body = bytes.mid(at + 16, length);
        p.fields = Split(p.body);
        packets.append(p);
        at += 16 + length;
    }
    return packets;
}

bool FakeVovuServer::WaitForPackets(qsizetype n, int ms)
{
    return WaitUntil([&] { return Packets().size() >= n; }, ms);
}

QByteArray VovuPacketBytes(const QByteArray& tag, quint8 type, const QList<QByteArray>& fields, qint16 status)
{
    const QByteArray body = fields.join(QByteArray(kSeparator.data(), kSeparator.size()));
    QByteArray packet = tag + QByteArray("\0\0\x01\x66\0\0\0", 7);
    packet.append(static_cast<char>(type));
    packet.append(Word16(static_cast<quint16>(status)));
    packet.append(Word16(static_cast<quint16>(body.size())));
    return packet + body;
}

// ---- FakeYmsgServer

QList<FakeYmsgServer::Packet> FakeYmsgServer::Packets(int i) const
{
    const QByteArray bytes = i < 0 ? Received() : Received(i);
    QList<Packet> packets;
    qsizetype at = 0;
    // Here the header is 20 bytes: body length at 8, service at 10, four status bytes at 12 and
    // four session bytes at 16.
    while (bytes.size() - at >= 20) {
        const qsizetype length = Word(bytes, at + 8);
        if (bytes.size() - at < 20 + length)
            break;
        Packet p;
        p.version = bytes.mid(at + 4, 4);
        p.service = Word(bytes, at + 10);
        p.status = bytes.mid(at + 12, 4);
        p.sessionId = bytes.mid(at + 16, 4);
        p.body = bytes.mid(at + 20, length);
        p.fields = Split(p.body);
        packets.append(p);
        at += 20 + length;
    }
    return packets;
}

bool FakeYmsgServer::WaitForPackets(qsizetype n, int ms)
{
    return WaitUntil([&] { return Packets().size() >= n; }, ms);
}

QByteArray FakeYmsgServer::Build(
    quint16 service, const QList<std::pair<QByteArray, QByteArray>>& fields, QByteArray sessionId)
{
    QByteArray body;
    for (const auto& [key, value] : fields)
        body.append(key).append(kSeparator).append(value).append(kSeparator);
    QByteArray packet("YMSG\0\x0A\0\0", 8);
    packet.append(Word16(static_cast<quint16>(body.size())));
    packet.append(Word16(service));
    packet.append(QByteArray(4, '\0'));
    // Packets reads the session id as the four bytes at offset 16, so a sessionId of another size
    // moves where the body starts.
    packet.append(sessionId);
    return packet + body;
}

// ---- FakeIchatServer

QList<QByteArray> FakeIchatServer::Lines(int i) const
{
    QList<QByteArray> lines = (i < 0 ? Received() : Received(i)).split('\n');
    // Empty when the bytes end in a newline; otherwise an unfinished line, which is dropped.
    lines.removeLast(); // what follows the last line end
    for (QByteArray& line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    return lines;
}

QList<QByteArray> FakeIchatServer::PreferenceLines()
{
    return {"<say-message color> green", "<tell-message color> yellow", "<emote-message color> magenta",
        "<enter-message color> cyan", "<leave-message color> red", "<username color> blue", "<username effect> bold",
        "<info-message color> white", "<shout-message color> red", "<shout-message effect> bold"};
}

void FakeIchatServer::ScriptStartUp(
    const QByteArray& version, const QByteArray& name, const QByteArray& room, const QList<QByteArray>& users)
{
    // Each reply waits for text the client sends during start-up. The room's users come after the
    // new-room line, one per line.
    ReplyWhen("<clientversion>", "<serverversion> " + version + "\r\n");
    ReplyWhen("servername", "<b>You are on the ROOMS server</b>: " + name + "\r\n");
    ReplyWhen("<userprefs>", "<userprefs>\r\n" + PreferenceLines().join("\r\n") + "\r\n");
    QByteArray entered = "<newroom>\r\n";
    for (const QByteArray& user : users)
        entered += "<user>" + user + "\r\n";
    ReplyWhen("goto /world/rooms/" + room + "\r\n", entered);
}

// ---- FakeSocks5Server

struct FakeSocks5Server::Tunnel {
    QPointer<QTcpSocket> client;
    QTcpSocket upstream;
    QByteArray pending; // from the client, before the tunnel is up
    // The stage moves from greeting to request to connecting to open, and does not go back.
    enum { Greeting, Request, Connecting, Open } stage = Greeting;
};

FakeSocks5Server::FakeSocks5Server()
{
    connect(&server_, &QTcpServer::newConnection, this, &FakeSocks5Server::OnNewConnection);
    server_.listen(QHostAddress::LocalHost, 0);
}

FakeSocks5Server::~FakeSocks5Server()
{
    for (Tunnel* t : tunnels_) {
        // The upstream's signals are cut first, so none of the lambdas holding t runs after it is
        // deleted.
        t->upstream.disconnect();
        if (t->client)
            t->client->disconnect(this);
        delete t;
    }
}

void FakeSocks5Server::OnNewConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto* t = new Tunnel;
        t->client = socket;
        tunnels_.append(t);
        connect(socket, &QTcpSocket::readyRead, this, [this, t] { OnClientData(t); });
        connect(socket, &QTcpSocket::disconnected, this, [t] { t->upstream.disconnectFromHost(); });
        connect(&t->upstream, &QTcpSocket::connected, this, [t] {
            t->stage = Tunnel::Open;
            if (t->client) {
                // The success reply goes out only once upstream connects; any bytes the client
                // sent early follow it.
                t->client->write(QByteArray("\x05\x00\x00\x01\0\0\0\0\0\0", 10));
                t->upstream.write(t->pending);
                t->pending.clear();
            }
        });
        connect(&t->upstream, &QTcpSocket::errorOccurred, this, [t] {
            if (t->stage == Tunnel::Connecting && t->client) {
                // Only a failure while connecting sends a failure reply and disconnects the
                // client; an error at any other stage sends nothing here.
                t->client->write(QByteArray("\x05\x05\x00\x01\0\0\0\0\0\0", 10));
                t->client->disconnectFromHost();
            }
        });
        connect(&t->upstream, &QTcpSocket::readyRead, this, [t] {
            if (t->client)
                t->client->write(t->upstream.readAll());
        });
        connect(&t->upstream, &QTcpSocket::disconnected, this, [t] {
            if (t->client)
                t->client->disconnectFromHost();
        });
    }
}

void FakeSocks5Server::OnClientData(Tunnel* t)
{
    t->pending.append(t->client->readAll());
    if (t->stage == Tunnel::Open) {
        t->upstream.write(t->pending);
        t->pending.clear();
        return;
    }
    if (t->stage == Tunnel::Greeting) {
        // The greeting is a version, a method count and that many methods: "\x05\x01\x00" has
        // count 1, so 3 bytes are consumed.
        if (t->pending.size() < 2 || t->pending.size() < 2 + static_cast<quint8>(t->pending[1]))
            return;
        t->pending.remove(0, 2 + static_cast<quint8>(t->pending[1]));
        t->client->write(QByteArray("\x05\x00", 2)); // no authentication
        t->stage = Tunnel::Request;
    }
    // Once the greeting is done, bytes already received go on to the request in the same call.
    if (t->stage == Tunnel::Request) {
        if (t->pending.size() < 5)
            return;
        const auto atyp = static_cast<quint8>(t->pending[3]);
        // The address is 4 bytes for type 1, 16 for type 4, and otherwise a length byte plus that
        // many bytes. A name "host" makes 5, so the request needs 4 + 5 + 2 = 11 bytes.
        const qsizetype addressSize = atyp == 1 ? 4 : atyp == 4 ? 16 : 1 + static_cast<quint8>(t->pending[4]);
        if (t->pending.size() < 4 + addressSize + 2)
            return;
        Request r;
        if (atyp == 1) {
            QByteArrayList parts;
            for (int i = 0; i < 4; ++i)
                parts.append(QByteArray::number(static_cast<quint8>(t->pending[4 + i])));
            r.host = parts.join('.');
        } else if (atyp == 3) {
            r.host = t->pending.mid(5, addressSize - 1);
        } else {
            r.host = t->pending.mid(4, 16).toHex();
        }
        r.port = Word(t->pending, 4 + addressSize);
        requests_.append(r);
        t->pending.remove(0, 4 + addressSize + 2);
        t->stage = Tunnel::Connecting;
        const quint16 to = redirects_.value(r.port, 0);
        t->upstream.connectToHost(to ? QStringLiteral("127.0.0.1") : QString::fromLatin1(r.host), to ? to : r.port);
    }
}

bool FakeSocks5Server::WaitForRequests(int n, int ms)
{
    return WaitUntil([&] { return requests_.size() >= n; }, ms);
}

} // namespace fake
