#pragma once
// A minimal HTTP/1.1 server on 127.0.0.1 for the web-request tests. It reads one request per
// connection (request line, headers, a Content-Length body), records it, answers with what the
// handler returns and closes the connection. Serving as an HTTP proxy needs nothing more: the
// request line then holds the absolute URL.

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <functional>

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target; // "/path?query", or "http://host/path" when asked as a proxy
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The value of a header (name compared without regard to letter case), or empty.
    QByteArray Header(QByteArrayView name) const;
};

struct FakeHttpResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The body never ends: it repeats for as long as the client reads, as a hostile host sends it.
    bool endless = false;
};

class FakeHttpServer {
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest&)>;

    // Listens on a free port of 127.0.0.1; every request gets 200 and an empty body until Handle.
    FakeHttpServer();
    ~FakeHttpServer();
    void Handle(Handler handler) { handler_ = std::move(handler); }
    quint16 Port() const { return server_.serverPort(); }
    QByteArray Url(QByteArrayView path) const;
    const QList<FakeHttpRequest>& Requests() const { return requests_; }
    // Clients that hung up on an endless body.
    int Hangups() const { return hangups_; }

private:
    void Serve(QTcpSocket* socket);
    void SendEndlessly(QTcpSocket* socket, const QByteArray& head, const QByteArray& body);

    QTcpServer server_;
    Handler handler_;
    QList<FakeHttpRequest> requests_;
    int hangups_ = 0;
};
