#pragma once
// One connection to vesperserv: the socket, the packets cut from its bytes, a capped output
// queue and an orderly end. What the packets mean is ChatServer's business.

#include "wire/PacketFramer.h"

#include <QByteArray>
#include <QObject>

class QTcpSocket;
struct Room;

class ServerClient : public QObject {
    Q_OBJECT
public:
    // Takes the socket over. maxQueueBytes caps the bytes waiting to be sent.
    ServerClient(QTcpSocket* socket, quint64 id, qint64 maxQueueBytes, QObject* parent);

    quint64 Id() const { return id_; }
    const QByteArray& Peer() const { return peer_; }
    bool IsOpen() const { return !ending_; }

    // Queues a packet; a reader too slow to take it is dropped rather than let the queue grow.
    void Send(QByteArrayView packet);
    // Sends a last packet, then closes once it has gone out.
    void SendAndClose(QByteArrayView packet, const QByteArray& reason);
    // Closes at once, dropping whatever is queued.
    void Drop(const QByteArray& reason);

    // Set by the server once the connection has signed in.
    QByteArray name;  // as the user wrote it
    QByteArray key;   // lower case, the name's identity
    Room* room = nullptr;
    bool LoggedIn() const { return !key.isEmpty(); }

signals:
    // One complete packet, header included, in stream order.
    void PacketArrived(ServerClient* client, const QByteArray& packet);
    // Emitted once, from the event loop (never from inside Send or Drop), when the connection
    // has ended for whatever reason; the object deletes itself after its socket has closed.
    void Gone(ServerClient* client, const QByteArray& reason);

private:
    void ReadAvailable();
    void End(const QByteArray& reason);

    QTcpSocket* socket_;
    quint64 id_;
    qint64 maxQueueBytes_;
    QByteArray peer_;
    PendingBytes pending_;
    bool ending_ = false;
};
