/*
 * Serves one HTTP request per connection on the loopback address. Bytes collect on the socket
 * until headers and body are whole; the request is then recorded and the handler's response
 * written. The connection is closed after the response, or, for an endless one, the body streams
 * until the client hangs up.
 */
#include "support/FakeHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

QByteArray FakeHttpRequest::Header(QByteArrayView name) const
{
    // Returns the first header of that name; later repeats are not seen.
    for (const auto& [key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FakeHttpServer::FakeHttpServer()
{
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
            // Each socket deletes itself once the peer disconnects, so the server keeps no list of
            // sockets.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FakeHttpServer::~FakeHttpServer() = default;

void FakeHttpServer::SendEndlessly(QTcpSocket* socket, const QByteArray& head, const QByteArray& body)
{
    // The body repeats in blocks; a new block goes out whenever the last one has nearly left, so
    // the server's own memory stays small however long the client reads.
    QByteArray block = body.isEmpty() ? QByteArray("<p>more</p>\n") : body;
    // The block doubles until it is at least 64 KiB; the default 12-byte body becomes 98,304 bytes
    // after 13 doublings.
    while (block.size() < 64 * 1024)
        block += block;
    socket->write(head + block);
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, block] {
        // Another block is queued only when less than one block is still waiting, so the queue
        // stays under two blocks.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < block.size())
            socket->write(block);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++hangups_; });
}

QByteArray FakeHttpServer::Url(QByteArrayView path) const
{
    return "http://127.0.0.1:" + QByteArray::number(Port()) + path.toByteArray();
}

void FakeHttpServer::Serve(QTcpSocket* socket)
{
    // The request so far lives on the socket until it is whole.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // Until the blank line that ends the headers arrives, the call waits for more bytes.
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    FakeHttpRequest request;
    // "GET /x HTTP/1.1" gives method "GET" and target "/x"; missing parts become empty.
    const QList<QByteArray> first = lines[0].trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // A missing Content-Length reads as 0. With headers ending at 40 and a length of 10, the body
    // is whole once 54 bytes have arrived.
    const qsizetype length = request.Header("Content-Length").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    socket->setProperty("buffer", QByteArray());
    requests_.append(request);

    const FakeHttpResponse response = handler_ ? handler_(request) : FakeHttpResponse{};
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto& [key, value] : response.headers)
        out += key + ": " + value + "\r\n";
    if (response.endless) {
        SendEndlessly(socket, out + "Connection: close\r\n\r\n", response.body);
        return;
    }
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    socket->disconnectFromHost();
}
