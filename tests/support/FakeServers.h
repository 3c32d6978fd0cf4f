#pragma once
// Loopback fake servers for tests: each listens on 127.0.0.1 (any free port), records every byte
// the client sends, and sends what the test or its script says. One per protocol kind, plus a
// small SOCKS 5 proxy. Every wait is bounded and returns false on time-out.
//
//   FakeVovuServer server;                               // "YCHT" (or FakeVovuServer("VCHT"))
//   server.ReplyWhen(QByteArray("\x01"), server.Build(0x01, {"", "filterwords"}));
//   client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
//   ASSERT_TRUE(server.WaitForPackets(1));
//   EXPECT_EQ(server.Packets()[0].type, 0x01);

#include "common/Fields.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace fake {

constexpr int kWaitMs = 5000;

// Waits, serving events, until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, int ms = kWaitMs);

class FakeServer : public QObject {
    Q_OBJECT
public:
    FakeServer();
    ~FakeServer() override;

    quint16 Port() const { return port_; }
    // Stops accepting; later connects are refused until Resume listens on the same port again.
    void StopListening() { server_.close(); }
    bool Resume();

    int Connections() const { return static_cast<int>(received_.size()); }
    bool WaitForConnections(int n, int ms = kWaitMs);
    // Everything the client sent on connection i (0 is the first), or on the latest.
    QByteArray Received(int i) const { return received_.value(i); }
    QByteArray Received() const { return received_.isEmpty() ? QByteArray() : received_.last(); }
    bool WaitForBytes(qsizetype n, int ms = kWaitMs);

    // To the latest connection.
    void Send(const QByteArray& bytes);
    // Closes the latest connection from this side.
    void CloseClient();
    bool ClientConnected() const;
    bool WaitForClientClosed(int ms = kWaitMs);

    // Script: once the bytes received on a connection contain the trigger, the reply goes out
    // (once per connection). An empty trigger answers every new connection at once.
    void ReplyWhen(QByteArray trigger, QByteArray reply);
    // Each later connection is joined to a real server on this loopback port: what the client sends
    // is recorded and passed on, what the server answers goes back unchanged.
    void RelayTo(quint16 port) { relayPort_ = port; }

private:
    void OnNewConnection();
    void RunScript(int connection);

    QTcpServer server_;
    quint16 port_ = 0;
    quint16 relayPort_ = 0;
    QList<QPointer<QTcpSocket>> clients_;
    QList<QByteArray> received_;
    struct Rule {
        QByteArray trigger;
        QByteArray reply;
        QList<int> doneFor;
    };
    QList<Rule> rules_;
};

// A room-chat packet as a server sends it (version 358): the fields joined by 0xC0 0x80.
QByteArray VovuPacketBytes(const QByteArray& tag, quint8 type, const QList<QByteArray>& fields, qint16 status = 0);

// "YCHT" / "VCHT" room-chat server.
class FakeVovuServer : public FakeServer {
public:
    explicit FakeVovuServer(QByteArray tag = "YCHT") : tag_(std::move(tag)) { }

    struct Packet {
        QByteArray tag;
        QByteArray version; // four bytes
        quint8 type = 0;
        qint16 status = 0;
        QByteArray body;
        Fields fields;
    };
    // The packets of what the client sent on connection i (or the latest), in order.
    QList<Packet> Packets(int i = -1) const;
    bool WaitForPackets(qsizetype n, int ms = kWaitMs);

    QByteArray Build(quint8 type, const QList<QByteArray>& fields, qint16 status = 0) const
    {
        return VovuPacketBytes(tag_, type, fields, status);
    }
    void SendPacket(quint8 type, const QList<QByteArray>& fields, qint16 status = 0)
    {
        Send(Build(type, fields, status));
    }

private:
    QByteArray tag_;
};

// "YMSG" messenger server.
class FakeYmsgServer : public FakeServer {
public:
    struct Packet {
        QByteArray version; // four bytes
        quint16 service = 0;
        QByteArray status;    // four bytes
        QByteArray sessionId; // four bytes
        QByteArray body;
        Fields fields; // key, value, key, value ...
    };
    QList<Packet> Packets(int i = -1) const;
    bool WaitForPackets(qsizetype n, int ms = kWaitMs);

    // Key/value pairs, each followed by the separator.
    static QByteArray Build(quint16 service, const QList<std::pair<QByteArray, QByteArray>>& fields,
        QByteArray sessionId = QByteArray(4, '\0'));
    void SendPacket(quint16 service, const QList<std::pair<QByteArray, QByteArray>>& fields,
        QByteArray sessionId = QByteArray(4, '\0'))
    {
        Send(Build(service, fields, std::move(sessionId)));
    }
};

// iVovu text server: lines end with CR LF.
class FakeIchatServer : public FakeServer {
public:
    QList<QByteArray> Lines(int i = -1) const;
    void SendLine(const QByteArray& line) { Send(line + "\r\n"); }

    // A rooms server's start-up, scripted: its version after the logon block, its name when asked,
    // its user preferences (say green, tell yellow, emote magenta, entries cyan, departures red,
    // user names bold blue, shouts bold red) when asked, and the room with its users after the client's goto.
    void ScriptStartUp(
        const QByteArray& version, const QByteArray& name, const QByteArray& room, const QList<QByteArray>& users);
    // The preference lines ScriptStartUp sends, without "<userprefs>" before them.
    static QList<QByteArray> PreferenceLines();
};

// SOCKS 5 proxy without authentication: records the address each CONNECT asked for and relays
// the bytes to it.
class FakeSocks5Server : public QObject {
    Q_OBJECT
public:
    FakeSocks5Server();
    ~FakeSocks5Server() override;
    quint16 Port() const { return server_.serverPort(); }

    struct Request {
        QByteArray host; // the dotted address or the domain name asked for
        quint16 port = 0;
    };
    QList<Request> Requests() const { return requests_; }
    bool WaitForRequests(int n, int ms = kWaitMs);
    // A CONNECT to this port goes to 127.0.0.1 at the other port instead, so tests can see a
    // client ask for a fixed port (8001) without binding it.
    void Redirect(quint16 asked, quint16 to) { redirects_.insert(asked, to); }

private:
    struct Tunnel;
    void OnNewConnection();
    void OnClientData(Tunnel* t);

    QTcpServer server_;
    QList<Tunnel*> tunnels_;
    QList<Request> requests_;
    QHash<quint16, quint16> redirects_;
};

} // namespace fake
