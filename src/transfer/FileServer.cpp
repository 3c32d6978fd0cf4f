/*
 * Serves offered files over HTTP/1.0. FileServer accepts sockets and gives each to an
 * UploadConnection, which it owns in connections_, keyed by the raw pointer. A connection gathers
 * the request and asks the server's claim function about the token. It then streams the file in
 * kChunk pieces, topping up the socket's queue on every bytesWritten. End reports the outcome once
 * through the server's Finished signal and closes, flushing first when asked. Gone then has the
 * server erase, and so destroy, the connection on a later pass of the event loop.
 */
#include "transfer/FileServer.h"

#include "common/Log.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>

namespace Transfer {

namespace {

constexpr qint64 kChunk = 64 * 1024;
// Pump stops reading the file while this many bytes wait in the socket, and resumes on the next
// bytesWritten.
constexpr qint64 kHighWater = 256 * 1024; // bytes queued in the socket before reading more
// After End asks for a flush, how long a peer has to take the last bytes before the socket is
// aborted.
constexpr int kFlushWaitMs = 10000;

// The Content-Length is the claimed size, which Answer has matched against the open file before
// this is sent.
QByteArray ResponseHead(qint64 size)
{
    return "HTTP/1.0 200 OK\r\nServer: VesperVovu " + QByteArray::number(VOVU_VERSION_MAJOR) +
        "\r\nAccept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n";
}

// The token of "GET /<token> ..." (the request line only), or nothing for any other request.
std::optional<QByteArray> RequestedToken(const QByteArray& head)
{
    // Only the first line counts. "GET /ab12 HTTP/1.0" has its space at 9, so mid(5, 4) gives
    // "ab12"; "GET /ab12" with no space takes the rest; "GET / HTTP/1.0" gives an empty token and
    // nothing.
    const qsizetype lineEnd = head.indexOf('\n');
    QByteArray line = head.left(lineEnd < 0 ? head.size() : lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    if (!line.startsWith("GET /"))
        return std::nullopt;
    const qsizetype blank = line.indexOf(' ', 5);
    const QByteArray token = line.mid(5, blank < 0 ? -1 : blank - 5);
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

} // namespace

// One accepted socket, from request to close, owned by the server's connections_ map.
class UploadConnection : public QObject {
public:
    UploadConnection(FileServer& server, QTcpSocket* socket) : server_(server), socket_(socket)
    {
        // Parenting the socket to the connection destroys it with the connection.
        socket_->setParent(this);
        connect(socket_, &QTcpSocket::readyRead, this, &UploadConnection::OnReadyRead);
        connect(socket_, &QTcpSocket::bytesWritten, this, &UploadConnection::Pump);
        connect(socket_, &QTcpSocket::disconnected, this, &UploadConnection::OnDisconnected);
        connect(socket_, &QTcpSocket::errorOccurred, this, &UploadConnection::OnError);
        requestTimer_.setSingleShot(true);
        // One timer, two roles: before End it is the request deadline and refuses; after a
        // flushing End it bounds the flush wait and then aborts.
        connect(&requestTimer_, &QTimer::timeout, this, [this] {
            if (!ended_) {
                Refuse();
                return;
            }
            socket_->abort(); // a peer that never reads its last bytes
            Gone();
        });
        requestTimer_.start(FileServer::kRequestWaitMs);
    }

    const QByteArray& Token() const { return token_; }

    // Reports Cancelled for a served token and aborts without flushing.
    void Stop() { End(Status::Cancelled, false); }

private:
    void OnReadyRead()
    {
        // Once a token is served, further input is thrown away so it cannot pile up in the read
        // buffer.
        if (!token_.isEmpty()) {
            socket_->readAll(); // nothing more is expected from the peer
            return;
        }
        // With nothing held this reads up to 8193 bytes. A blank line within them answers; a
        // longer request without one is refused.
        request_ += socket_->read(FileServer::kMaxRequestBytes - request_.size() + 1);
        if (request_.contains("\r\n\r\n") || request_.contains("\n\n"))
            Answer();
        else if (request_.size() > FileServer::kMaxRequestBytes)
            Refuse();
    }

    void Answer()
    {
        requestTimer_.stop();
        const std::optional<QByteArray> token = RequestedToken(request_);
        // A request that does not parse never reaches the claim function.
        const std::optional<FileServer::Claim> claim = token ? server_.claim_(*token) : std::nullopt;
        if (!claim) {
            Refuse();
            return;
        }
        token_ = *token;
        file_.setFileName(claim->path);
        size_ = claim->size;
        // The file must still be the one offered: a changed size would break the promised length.
        if (!file_.open(QIODevice::ReadOnly) || file_.size() != size_) {
            qCInfo(lcTransfer) << "offered file no longer readable as offered:" << claim->path;
            // token_ is cleared before Refuse, so End reports nothing itself and Error is emitted
            // once here with the saved token.
            const QByteArray token = token_;
            token_.clear();
            Refuse();
            emit server_.Finished(token, Status::Error);
            return;
        }
        // The head goes first; Pump starts the body and then runs again on every bytesWritten.
        socket_->write(ResponseHead(size_));
        Pump();
    }

    // Keeps the socket's queue topped up from the file, a piece at a time.
    void Pump()
    {
        // bytesWritten also fires for a 404 or after End; without a token, or once ended, there is
        // nothing to pump.
        if (token_.isEmpty() || ended_)
            return;
        // With an empty queue, four 64 KB pieces bring bytesToWrite to 256 KB and the loop stops
        // until bytes leave.
        while (read_ < size_ && socket_->bytesToWrite() < kHighWater) {
            const QByteArray piece = file_.read(std::min(kChunk, size_ - read_));
            // An empty read before size_ means the file shrank or could not be read.
            if (piece.isEmpty()) {
                End(Status::Error, true);
                return;
            }
            read_ += piece.size();
            socket_->write(piece);
        }
        // The queue also holds the response head at first, which is why Queued caps at read_. With
        // a 100-byte head and one 64 KB piece queued, sent is 65536 - 65536 = 0, not negative.
        const qint64 sent = read_ - Queued();
        if (sent != sent_) {
            sent_ = sent;
            emit server_.Progress(token_, sent_);
        }
        // Completed only once every read byte has left the queue.
        if (sent_ >= size_ && socket_->bytesToWrite() == 0)
            End(Status::Completed, true);
    }

    // File bytes read but not yet handed to the network.
    qint64 Queued() const { return std::min<qint64>(socket_->bytesToWrite(), read_); }

    void Refuse()
    {
        if (ended_)
            return;
        // No outcome is passed, so a refusal reports nothing. The 404 is flushed before the close.
        socket_->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        End(std::nullopt, true);
    }

    // After End, the close is the end of the flush wait. Before it, the peer left: Completed if
    // every byte has left the queue, otherwise Cancelled.
    void OnDisconnected()
    {
        if (ended_)
            Gone();
        else
            End(sent_ >= size_ && !token_.isEmpty() ? Status::Completed : Status::Cancelled, false);
    }
    void OnError()
    {
        if (socket_->error() == QAbstractSocket::RemoteHostClosedError)
            OnDisconnected();
        else
            End(Status::Error, false);
    }

    // The connection is over: reports the outcome of a served token once, then goes.
    void End(std::optional<Status> outcome, bool flush)
    {
        if (ended_)
            return;
        ended_ = true;
        requestTimer_.stop();
        file_.close();
        // The outcome is reported only for a served token; a connection refused before claiming
        // emits nothing.
        if (!token_.isEmpty() && outcome)
            emit server_.Finished(token_, *outcome);
        // disconnectFromHost first writes what is queued. If the socket is still open, the timer
        // or the later disconnected signal calls Gone.
        if (flush && socket_->state() == QAbstractSocket::ConnectedState) {
            // The last bytes (a 404) still go out; the close of the socket then ends the connection.
            socket_->disconnectFromHost();
            if (socket_->state() != QAbstractSocket::UnconnectedState) {
                requestTimer_.start(kFlushWaitMs);
                return;
            }
        } else {
            socket_->abort();
        }
        Gone();
    }

    void Gone()
    {
        if (gone_)
            return;
        gone_ = true;
        // A zero timer keeps the connection from being destroyed inside its own socket's signal
        // handler. With the server as context, the call is dropped if the server is already gone.
        QTimer::singleShot(0, &server_, [server = &server_, self = this] { server->Ended(self); });
    }

    FileServer& server_;
    QTcpSocket* socket_;
    QTimer requestTimer_;
    QByteArray request_;
    QByteArray token_;
    QFile file_;
    qint64 size_ = 0;
    qint64 read_ = 0;
    qint64 sent_ = 0;
    bool ended_ = false;
    bool gone_ = false;
};

FileServer::FileServer(Claimer claim, QObject* parent) : QObject(parent), claim_(std::move(claim))
{
    connect(&server_, &QTcpServer::newConnection, this, &FileServer::OnNewConnection);
}

FileServer::~FileServer() = default;

bool FileServer::Listen(quint16 port)
{
    // Listening again returns true without changing the port.
    return server_.isListening() || server_.listen(QHostAddress::Any, port);
}

void FileServer::Stop(const QByteArray& token)
{
    // Matching is case-insensitive. Stop only ends connections; their erasure waits for Gone's
    // deferred call, so the map does not change while this loop walks it.
    for (auto& [key, connection] : connections_) {
        if (connection->Token().compare(token, Qt::CaseInsensitive) == 0)
            connection->Stop();
    }
}

void FileServer::OnNewConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The count includes connections that have ended but are not yet erased.
        if (connections_.size() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<UploadConnection>(*this, socket);
        UploadConnection* key = connection.get();
        connections_.emplace(key, std::move(connection));
    }
}

void FileServer::Ended(UploadConnection* connection)
{
    // Erasing the owning pointer destroys the connection and, as its child, the socket.
    connections_.erase(connection);
}

} // namespace Transfer
