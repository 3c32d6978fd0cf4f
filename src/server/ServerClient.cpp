#include "server/ServerClient.h"

#include "server/Gate.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
// Bytes taken from the kernel per read: one packet of the largest size and some.
constexpr qint64 ReadBufferBytes = 128 * 1024;
// How long a closing connection may take to send its last packet.
constexpr int CloseGraceMs = 5000;
} // namespace

ServerClient::ServerClient(
    QTcpSocket* socket, quint64 id, const FrameLayout& layout, qint64 maxQueueBytes, QObject* parent)
    : QObject(parent), socket_(socket), id_(id), layout_(layout), maxQueueBytes_(maxQueueBytes)
{
    socket_->setParent(this);
    socket_->setReadBufferSize(ReadBufferBytes);
    peer_ = socket_->peerAddress().toString().toLatin1() + ':' + QByteArray::number(socket_->peerPort());
    connect(socket_, &QTcpSocket::readyRead, this, &ServerClient::ReadAvailable);
    connect(socket_, &QTcpSocket::disconnected, this, [this] { End("closed by peer"); });
}

QByteArray ServerClient::Address() const
{
    return Gate::AddressOf(socket_->peerAddress());
}

bool ServerClient::IsLoopback() const
{
    return socket_->peerAddress().isLoopback();
}

void ServerClient::MarkSignedIn()
{
    signedIn = true;
    if (auto* ticket = socket_->findChild<GateTicket*>(QString(), Qt::FindDirectChildrenOnly))
        ticket->MarkSignedIn();
}

void ServerClient::Send(QByteArrayView packet)
{
    if (ending_)
        return;
    socket_->write(packet.data(), packet.size());
    // Qt holds writes until the event loop runs; only what the kernel will not take counts.
    if (socket_->bytesToWrite() > maxQueueBytes_) {
        socket_->flush();
        if (socket_->bytesToWrite() > maxQueueBytes_)
            Drop("output queue full");
    }
}

void ServerClient::SendAndClose(QByteArrayView packet, const QByteArray& reason)
{
    Send(packet);
    if (ending_)
        return;
    End(reason);
    socket_->disconnectFromHost();
}

void ServerClient::Drop(const QByteArray& reason)
{
    if (ending_)
        return;
    End(reason);
    socket_->abort();
}

void ServerClient::End(const QByteArray& reason)
{
    if (ending_)
        return;
    ending_ = true;
    // Queued, so whoever is walking a room's members when a connection fails is never
    // re-entered.
    QTimer::singleShot(0, this, [this, reason] {
        emit Gone(this, reason);
        if (socket_->state() == QAbstractSocket::UnconnectedState) {
            deleteLater();
            return;
        }
        connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        QTimer::singleShot(CloseGraceMs, this, [this] {
            socket_->abort();
            deleteLater();
        });
    });
}

void ServerClient::ReadAvailable()
{
    if (ending_) {
        socket_->readAll();
        return;
    }
    if (layout_.marker.isEmpty()) {
        ReadLines();
        return;
    }
    pending_.append(socket_->readAll());
    while (!ending_) {
        auto packet = NextPacket(pending_, layout_);
        if (!packet)
            break;
        emit PacketArrived(this, *packet);
    }
}

// Text-line doors: a line ends at LF (a CR before it is dropped). A line that grows past the
// layout's longest body is handed on cut at one byte over it, so the door refuses it as too
// long, and the rest of it up to its end is dropped.
void ServerClient::ReadLines()
{
    const qsizetype longest = layout_.maxBody;
    lineBuffer_.append(socket_->readAll());
    qsizetype from = 0;
    while (!ending_) {
        const qsizetype end = lineBuffer_.indexOf('\n', from);
        if (end < 0)
            break;
        QByteArray line = lineBuffer_.mid(from, end - from);
        from = end + 1;
        if (skippingLine_) {
            skippingLine_ = false;
            continue;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > longest)
            line.truncate(longest + 1);
        emit PacketArrived(this, line);
    }
    lineBuffer_.remove(0, from);
    if (!ending_ && lineBuffer_.size() > longest) {
        const bool report = !skippingLine_;
        skippingLine_ = true;
        const QByteArray cut = lineBuffer_.left(longest + 1);
        lineBuffer_.clear();
        if (report)
            emit PacketArrived(this, cut);
    }
}
