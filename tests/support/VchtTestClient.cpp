/*
 * Drives the server over a real loopback socket. Read parses incoming bytes into packets kept in
 * received. WaitFor and Count work on that list, and WaitFor removes the packet it returns. The
 * send helpers only write, so replies are read by waiting.
 */
#include "support/VchtTestClient.h"

#include "server/VchtWire.h"
#include "support/FakeServers.h"
using fake::WaitUntil;

#include <QHostAddress>

VchtTestClient::VchtTestClient()
{
    // The handle is kept so StopReading can cut exactly this connection.
    reading_ = QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { Read(); });
}

void VchtTestClient::StopReading()
{
    QObject::disconnect(reading_);
    // With nothing reading, a one-byte buffer keeps Qt from taking in more, so the unread data
    // backs up to the server.
    socket_.setReadBufferSize(1);
}

bool VchtTestClient::Connect(quint16 port)
{
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // Blocks for up to five seconds.
    return socket_.waitForConnected(5000);
}

void VchtTestClient::Send(quint8 type, QByteArrayView body)
{
    SendRaw(Vcht::Packet(type, {body}));
}

void VchtTestClient::SendFields(quint8 type, const QList<QByteArray>& fields)
{
    SendRaw(Vcht::Packet(type, fields));
}

void VchtTestClient::SendRaw(QByteArrayView bytes)
{
    socket_.write(bytes.data(), bytes.size());
}

bool VchtTestClient::LogOn(QByteArrayView name, QByteArrayView password)
{
    Send(0x01, name.toByteArray() + '\x01' + password.toByteArray());
    // The answer is 0x01, or 0x02 and a closed connection.
    WaitUntil([this] { return Count(0x01) > 0 || Count(0x02) > 0; });
    // The timeout of 0 takes a 0x01 already received, so a refusal returns false without another
    // wait.
    return WaitFor(0x01, {}, 0).has_value();
}

std::optional<Fields> VchtTestClient::Join(QByteArrayView room)
{
    Send(0x11, room);
    // Other users' 0x11 entries stay in received for later checks.
    return WaitFor(0x11, [](const Fields& f) { return f[2].contains("/ad.html"); });
}

void VchtTestClient::Say(QByteArrayView room, QByteArrayView text, quint8 type)
{
    Send(type, room.toByteArray() + '\x01' + text.toByteArray());
}

std::optional<Fields> VchtTestClient::WaitFor(
    quint8 type, const std::function<bool(const Fields&)>& match, int timeoutMs)
{
    std::optional<Fields> found;
    WaitUntil(
        [&] {
            for (qsizetype i = 0; i < received.size(); ++i) {
                if (received[i].type == type && (!match || match(received[i].fields))) {
                    // Taking it out means a second WaitFor for the same type finds the next
                    // packet, not this one.
                    found = received.takeAt(i).fields;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

qsizetype VchtTestClient::Count(quint8 type) const
{
    return std::count_if(received.begin(), received.end(), [type](const VovuPacket& p) { return p.type == type; });
}

bool VchtTestClient::WaitClosed(int timeoutMs)
{
    return WaitUntil([this] { return IsClosed(); }, timeoutMs);
}

void VchtTestClient::Read()
{
    pending_.append(socket_.readAll());
    // A partial packet stays in pending_ until the next read completes it; the status is always
    // recorded as 0.
    while (auto packet = NextPacket(pending_, Vcht::Layout))
        received.append(VovuPacket{Vcht::TypeOf(*packet), 0, Vcht::FieldsOf(*packet)});
}
