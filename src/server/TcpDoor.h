#pragma once
// What every TCP front door of vesperserv does the same way, whatever its protocol: it admits
// connections through the shared gate (caps per address and for connections not signed in yet),
// cuts packets in its layout, drops packets over the size limit, cuts off a connection that sends
// faster than the rate limit, closes one that has not signed in within the sign-in time, and
// probes and then drops a signed-in connection that has gone silent (clients ping every seven
// minutes, so a live one never stays silent that long). The protocol itself is the subclass's.

#include "common/Fields.h"
#include "server/ServerClient.h"
#include "server/ServerConfig.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

class Gate;
class Hub;

// What the doors share: the settings, the gate, the model, one clock and the connection numbers.
struct ServerContext {
    const ServerConfig& config;
    Gate& gate;
    Hub& hub;
    QElapsedTimer clock;
    quint64 nextId = 1;
    void Log(const QByteArray& line) const { config.log(line); }
};

// A listener that asks the gate before it takes a connection, and gives each admitted socket its
// gate ticket.
class GatedListener : public QTcpServer {
public:
    GatedListener(ServerContext& context, QByteArray doorName, QObject* parent = nullptr);
    // Connections are closed this long after they open, whatever they are doing (0: never).
    void SetLifetime(int ms) { lifetimeMs_ = ms; }
    // Connections that send more than this are closed (0: no limit; the doors with packets
    // limit each packet instead).
    void SetByteLimit(qint64 bytes) { byteLimit_ = bytes; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ServerContext& context_;
    QByteArray doorName_;
    int lifetimeMs_ = 0;
    qint64 byteLimit_ = 0;
};

class TcpDoor : public QObject {
    Q_OBJECT
public:
    TcpDoor(ServerContext& context, QByteArray doorName, const FrameLayout& layout, QObject* parent = nullptr);

    bool Listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 Port() const { return listener_.serverPort(); }
    const QByteArray& DoorName() const { return doorName_; }

protected:
    virtual void Opened(ServerClient* c) = 0;
    // One packet within the size and rate limits.
    virtual void Packet(ServerClient* c, const QByteArray& packet) = 0;
    virtual void Closed(ServerClient* c, const QByteArray& reason) = 0;
    // A packet the client takes without showing anything, to find dead connections.
    virtual QByteArray Probe(ServerClient* c) const = 0;
    // The last packet to a connection cut off for flooding.
    virtual QByteArray FloodPacket(ServerClient* c) const = 0;
    // The answer to an over-long packet from a connection not signed in yet: a sign-in that
    // cannot be read is refused with its reason rather than ignored.
    virtual QByteArray TooLongPacket(ServerClient* c) const = 0;

    void Log(const ServerClient* c, const QByteArray& text) const;
    // Why the name cannot sign in from this connection (a bad or over-long name, a remote peer
    // with no accounts file, too many failures), or empty when it may be tried.
    QByteArray SignInProblem(const ServerClient* c, QByteArrayView name) const;
    // A wrong secret: counted at the gate; the answer is sent after the growing delay.
    void Refuse(ServerClient* c, const QByteArray& name, const QByteArray& packet, const QByteArray& why);
    ServerContext& context_;
    const ServerConfig& config_;

private:
    struct Budget {
        double tokens = 0;
        qint64 lastMs = 0;
    };
    void Accept();
    void OnPacket(ServerClient* c, const QByteArray& packet);
    void OnGone(ServerClient* c, const QByteArray& reason);
    bool TakeBudget(ServerClient* c);
    void Sweep();

    QByteArray doorName_;
    FrameLayout layout_;
    GatedListener listener_;
    QTimer sweep_;
    QHash<ServerClient*, Budget> budgets_; // every open connection
};
