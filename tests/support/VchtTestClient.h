#pragma once
// A raw-socket test client that speaks the "VCHT" packet layout (the client's own packet writer
// and framing, through server/VchtWire.h), for tests against vesperserv. Everything it receives is kept in order;
// WaitFor takes the first packet that matches and leaves the others for later checks.

#include "common/Fields.h"
#include "wire/PacketFramer.h"
#include "wire/YCHT.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <functional>
#include <optional>

class VchtTestClient {
public:
    VchtTestClient();

    bool Connect(quint16 port);
    void Send(quint8 type, QByteArrayView body);
    // Fields joined with the field separator.
    void SendFields(quint8 type, const QList<QByteArray>& fields);
    void SendRaw(QByteArrayView bytes);

    // 0x01 with name 0x01 password; true when the server answers with 0x01, false on 0x02.
    bool LogOn(QByteArrayView name, QByteArrayView password = "x");
    // 0x11 with the room name; the fields of the own entry (field 2 holds "/ad.html").
    std::optional<Fields> Join(QByteArrayView room);
    // Talk or emote as the client writes it: room 0x01 text.
    void Say(QByteArrayView room, QByteArrayView text, quint8 type = 0x41);

    // Takes the first received packet of the type for which match is true, waiting for it.
    std::optional<Fields> WaitFor(
        quint8 type, const std::function<bool(const Fields&)>& match = {}, int timeoutMs = 5000);
    // The same, as its fields; none when nothing came in time (so a comparison fails cleanly).
    Fields Next(quint8 type, const std::function<bool(const Fields&)>& match = {}, int timeoutMs = 5000)
    {
        return WaitFor(type, match, timeoutMs).value_or(Fields());
    }
    // Received packets of the type not yet taken.
    qsizetype Count(quint8 type) const;
    bool WaitClosed(int timeoutMs = 5000);
    // From now on takes nothing from the socket, like a peer that has stopped reading.
    void StopReading();
    bool IsClosed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }

    QList<VovuPacket> received;

private:
    void Read();

    QTcpSocket socket_;
    QMetaObject::Connection reading_;
    PendingBytes pending_;
};
