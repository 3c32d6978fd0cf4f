#pragma once
// The small HTTP server that hands offered files to the peers they were offered to.
//
// A connection may send its request in any number of pieces: bytes are collected up to the blank
// line that ends the request, at most 8 KB and for at most 30 seconds. A "GET /<token> " whose
// token the claim function accepts (a live offer, claimed once) is answered with
// "HTTP/1.0 200 OK", the server line, "Accept-Ranges: bytes", "Content-Length: <size>" and then the
// file, read and written in pieces so that memory stays flat whatever the file's size. Anything
// else gets a 404 and the connection closes. At most kMaxConnections connections are open at once;
// further ones are closed at once.

#include "transfer/TransferEntry.h"

#include <QObject>
#include <QTcpServer>
#include <functional>
#include <map>
#include <optional>

namespace Transfer {

class UploadConnection;

class FileServer : public QObject {
    Q_OBJECT
public:
    struct Claim {
        QString path;
        qint64 size = 0;
    };
    // A token from a request (as sent) to the file to serve; nothing when the token is not live.
    using Claimer = std::function<std::optional<Claim>(const QByteArray& token)>;

    static constexpr qsizetype kMaxRequestBytes = 8192;
    static constexpr int kRequestWaitMs = 30000;
    static constexpr int kMaxConnections = 32;

    explicit FileServer(Claimer claim, QObject* parent = nullptr);
    ~FileServer() override;

    // Listens on every address at the port (0: the system picks one). True when listening.
    bool Listen(quint16 port);
    bool IsListening() const { return server_.isListening(); }
    quint16 Port() const { return server_.serverPort(); }
    // Ends the transfer of this token, if one is under way.
    void Stop(const QByteArray& token);

signals:
    void Progress(const QByteArray& token, qint64 sent);
    // Completed, Cancelled (the peer went early) or Error.
    void Finished(const QByteArray& token, Transfer::Status status);

private:
    friend class UploadConnection;
    void OnNewConnection();
    void Ended(UploadConnection* connection);

    Claimer claim_;
    QTcpServer server_;
    std::map<UploadConnection*, std::unique_ptr<UploadConnection>> connections_;
};

} // namespace Transfer
