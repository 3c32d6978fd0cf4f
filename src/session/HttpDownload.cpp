#include "session/HttpDownload.h"

#include "session/ProxySettings.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>

namespace {

// A request that gets no byte for this long ends with an error instead of hanging the window.
constexpr int kTransferTimeoutMs = 60'000;

} // namespace

struct HttpDownload::Request {
    QByteArray tag;
    QByteArray extra;
    int flags = BodyAsText;
    bool started = false;
    qint64 received = 0;
    QByteArray body;
    std::unique_ptr<QTemporaryFile> file;
    bool writeFailed = false;
    QNetworkReply* reply = nullptr;
    HttpCap cap{};
    QString host;
    QString stopped; // why the request was stopped at its cap
};

namespace {

QString SizeText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(bytes / (1024 * 1024))
                                : QStringLiteral("%1 KB").arg(bytes / 1024);
}

} // namespace

HttpDownload::HttpDownload(QNetworkAccessManager& network, const MemIniFile& settings, QObject* parent)
    : QObject(parent), network_(network), settings_(settings)
{ }

HttpDownload::~HttpDownload()
{
    for (const auto& r : std::as_const(requests_)) {
        if (r->reply) {
            r->reply->disconnect(this);
            r->reply->abort();
            r->reply->deleteLater();
        }
    }
}

HttpDownload::Request* HttpDownload::Find(int id) const
{
    const auto it = requests_.constFind(id);
    return it == requests_.cend() ? nullptr : it->get();
}

int HttpDownload::CreateRequest(const QByteArray& tag, const QByteArray& extra)
{
    const int id = nextId_++;
    auto r = std::make_shared<Request>();
    r->tag = tag;
    r->extra = extra;
    requests_.insert(id, std::move(r));
    return id;
}

QByteArray HttpDownload::Tag(int id) const
{
    const Request* r = Find(id);
    return r ? r->tag : QByteArray();
}

QByteArray HttpDownload::Extra(int id) const
{
    const Request* r = Find(id);
    return r ? r->extra : QByteArray();
}

qint64 HttpDownload::BytesReceived(int id) const
{
    const Request* r = Find(id);
    return r ? r->received : 0;
}

QString HttpDownload::TemporaryFile(int id) const
{
    const Request* r = Find(id);
    return r && r->file ? r->file->fileName() : QString();
}

bool HttpDownload::StartRequest(int id, const QUrl& url, HttpCap cap, int flags)
{
    Request* r = Find(id);
    if (!r || r->started)
        return false;
    r->started = true;
    r->flags = flags;
    r->cap = cap;
    r->host = url.host();
    // Only web pages: a URL built from someone else's text must not reach local files.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        Fail(id, QNetworkReply::ProtocolUnknownError,
            QStringLiteral("Not a web address: %1").arg(url.toDisplayString()));
        return true;
    }
    if (flags == BodyToFile) {
        r->file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vovu-download-XXXXXX"));
        if (!r->file->open()) {
            Fail(id, QNetworkReply::UnknownContentError, QStringLiteral("Cannot create a temporary file"));
            return true;
        }
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // The manager takes its proxy for a request when get() creates the reply, on this one thread,
    // so setting it right before get() gives this request the proxy of the settings now, whatever
    // the other windows' requests use.
    network_.setProxy(ConfiguredProxy(settings_));
    r->reply = network_.get(request);
    connect(r->reply, &QNetworkReply::readyRead, this, [this, id] { OnReadyRead(id); });
    connect(r->reply, &QNetworkReply::requestSent, this, [this, id] { emit StateChanged(Awaiting, id); });
    connect(r->reply, &QNetworkReply::finished, this, [this, id] { OnFinished(id); });
    // The reply is the timer's context: a request that ends first takes its deadline with it.
    QTimer::singleShot(std::chrono::seconds(cap.seconds), r->reply, [this, id, cap, host = r->host] {
        Stop(id, QStringLiteral("%1 took longer than %2 seconds to answer; stopped.").arg(host).arg(cap.seconds));
    });
    emit StateChanged(Sending, id);
    return true;
}

void HttpDownload::OnReadyRead(int id)
{
    Request* r = Find(id);
    if (!r || !r->reply || !r->reply->isOpen() || !r->stopped.isEmpty())
        return;
    const QByteArray chunk = r->reply->read(r->cap.bytes - r->received + 1);
    if (chunk.isEmpty())
        return;
    if (r->received + chunk.size() > r->cap.bytes) {
        Stop(id,
            QStringLiteral("The answer from %1 is larger than %2; stopped there.")
                .arg(r->host, SizeText(r->cap.bytes)));
        return;
    }
    r->received += chunk.size();
    if (r->file) {
        if (!r->writeFailed && r->file->write(chunk) != chunk.size())
            r->writeFailed = true;
    } else {
        r->body += chunk;
    }
    emit Progress(id);
}

void HttpDownload::OnFinished(int id)
{
    // The record outlives the handlers, which may even destroy this object (a window closing).
    const std::shared_ptr<Request> r = requests_.value(id);
    if (!r || !r->reply)
        return;
    OnReadyRead(id);
    QNetworkReply* reply = std::exchange(r->reply, nullptr);
    const QNetworkReply::NetworkError error = reply->error();
    const QString description = reply->errorString();
    reply->deleteLater();
    if (r->file && !r->writeFailed && !r->file->flush())
        r->writeFailed = true;

    const QPointer<HttpDownload> alive(this);
    if (!r->stopped.isEmpty())
        emit Error(QNetworkReply::OperationCanceledError, r->stopped, id);
    else if (error != QNetworkReply::NoError)
        emit Error(error, description, id);
    else if (r->writeFailed)
        emit Error(QNetworkReply::UnknownContentError, QStringLiteral("Cannot write the temporary file"), id);
    else
        emit Complete(r->file ? QByteArray() : r->body, id);
    if (alive)
        emit Finished(id);
    if (alive)
        requests_.remove(id);
}

void HttpDownload::Stop(int id, const QString& reason)
{
    Request* r = Find(id);
    if (!r || !r->reply || !r->stopped.isEmpty())
        return;
    r->stopped = reason;
    r->reply->abort();
}

void HttpDownload::Fail(int id, int number, const QString& description)
{
    // Reported later, like any network failure, so callers see one order of events.
    QTimer::singleShot(0, this, [this, id, number, description] {
        if (!Find(id))
            return;
        const QPointer<HttpDownload> alive(this);
        emit Error(number, description, id);
        if (alive)
            emit Finished(id);
        if (alive)
            requests_.remove(id);
    });
}
