#pragma once
// One connection to a vesperserv door: the socket, the packets cut from its bytes (in the door's
// packet layout, or text lines when the layout has no marker), a capped output queue, the time it was last heard from, and an orderly end.
// What the packets mean is the door's business.

#include "wire/PacketFramer.h"

#include <QByteArray>
#include <QObject>

class GateTicket;
class QTcpSocket;

class ServerClient : public QObject {
    Q_OBJECT
public:
    // Takes the socket over. maxQueueBytes caps the bytes waiting to be sent.
    ServerClient(QTcpSocket* socket, quint64 id, const FrameLayout& layout, qint64 maxQueueBytes, QObject* parent);

    quint64 Id() const { return id_; }
    const QByteArray& Peer() const { return peer_; }
    // The peer's address without the port: what the gate counts.
    QByteArray Address() const;
    bool IsLoopback() const;
    bool IsOpen() const { return !ending_; }
    // The server clock (milliseconds) at the last packet received.
    qint64 lastHeardMs = 0;
    bool probed = false; // a keep-alive probe went out since the last packet
    // Tells the gate this connection has signed in.
    void MarkSignedIn();

    // Queues a packet; a reader too slow to take it is dropped rather than let the queue grow.
    void Send(QByteArrayView packet);
    // Sends a last packet, then closes once it has gone out.
    void SendAndClose(QByteArrayView packet, const QByteArray& reason);
    // Closes at once, dropping whatever is queued.
    void Drop(const QByteArray& reason);

    bool signedIn = false;
    bool judging = false; // a refused sign-in waits for its answer; nothing more is read

signals:
    // One complete packet, header included, in stream order.
    void PacketArrived(ServerClient* client, const QByteArray& packet);
    // Emitted once, from the event loop (never from inside Send or Drop), when the connection
    // has ended for whatever reason; the object deletes itself after its socket has closed.
    void Gone(ServerClient* client, const QByteArray& reason);

private:
    void ReadAvailable();
    void ReadLines();
    void End(const QByteArray& reason);

    QTcpSocket* socket_;
    quint64 id_;
    FrameLayout layout_;
    qint64 maxQueueBytes_;
    QByteArray peer_;
    PendingBytes pending_;
    QByteArray lineBuffer_;     // text-line doors: the line not ended yet
    bool skippingLine_ = false; // the rest of an over-long line is being dropped
    bool ending_ = false;
};
