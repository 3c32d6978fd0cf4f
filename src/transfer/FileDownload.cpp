/*
 * Fetches one offered file over a Qt TCP socket. Start opens a part file and connects, OnConnected
 * sends the GET, OnReadyRead gathers the response head until ReadHead accepts it and then streams
 * body pieces into the part file, and OnClosed chooses between Complete and Fail. done_ is the
 * shared latch: once Complete, Fail or Cancel sets it, later socket events and the silence timer
 * do nothing, so Finished is emitted at most once. The silence timer restarts on every readable
 * batch and fails a peer that stays quiet for kSilenceMs.
 */
#include "transfer/FileDownload.h"

#include "common/Log.h"

namespace Transfer {

namespace {

// Bounds both the socket's read buffer and each body read, so memory stays flat whatever the
// file's size.
constexpr qint64 kSocketBuffer = 256 * 1024;

} // namespace

FileDownload::FileDownload(Endpoint from, QByteArray token, qint64 size, QString folder, QString name, QObject* parent)
    : QObject(parent), from_(std::move(from)), token_(std::move(token)), size_(size), folder_(std::move(folder)),
      name_(std::move(name))
{
    // With a bounded read buffer Qt stops reading from the network once it is full, so a fast
    // sender is held to the pace at which OnReadyRead drains it.
    socket_.setReadBufferSize(kSocketBuffer);
    connect(&socket_, &QTcpSocket::connected, this, &FileDownload::OnConnected);
    connect(&socket_, &QTcpSocket::readyRead, this, &FileDownload::OnReadyRead);
    connect(&socket_, &QTcpSocket::disconnected, this, &FileDownload::OnClosed);
    // An HTTP/1.0 body ends when the sender closes, so RemoteHostClosedError goes to OnClosed,
    // which checks the length. Any other error fails; whichever of this and disconnected comes
    // second finds done_ set.
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            OnClosed();
        else
            Fail("connection failed");
    });
    silence_.setSingleShot(true);
    connect(&silence_, &QTimer::timeout, this, [this] { Fail("the sender went silent"); });
}

// done_ is set before the abort, so signals the abort raises cannot reach Fail or Complete and
// emit Finished from an object being destroyed.
FileDownload::~FileDownload()
{
    done_ = true;
    socket_.abort();
}

void FileDownload::Start()
{
    // The part file lives beside the target, so that the final rename never crosses file systems.
    part_ = std::make_unique<QTemporaryFile>(folder_ + QStringLiteral("/.") + name_ + QStringLiteral(".XXXXXX.part"));
    if (!part_->open()) {
        Fail("cannot write in the download folder");
        return;
    }
    // The timer starts before connecting, so a host that never accepts the connection also fails
    // after kSilenceMs.
    silence_.start(kSilenceMs);
    socket_.connectToHost(from_.host, from_.port);
}

void FileDownload::Cancel()
{
    done_ = true;
    silence_.stop();
    socket_.abort();
    part_.reset();
}

void FileDownload::OnConnected()
{
    // HTTP/1.0 makes the sender close after the body, which is how OnClosed learns the body is
    // over.
    socket_.write("GET /" + token_ + " HTTP/1.0\r\nHost: " + EndpointText(from_.host, from_.port) +
        "\r\nUser-Agent: VesperVovu\r\n\r\n");
}

void FileDownload::OnReadyRead()
{
    if (done_)
        return;
    silence_.start(kSilenceMs);
    if (!inBody_) {
        // Reads at most one byte past the room left: with 8000 bytes held it reads up to 193, so a
        // head that passes 8192 bytes without a blank line shows as too long.
        head_ += socket_.read(kMaxHeadBytes - head_.size() + 1);
        if (!ReadHead())
            return;
    }
    // Each piece is checked against size_ before it is written, so the part file never grows past
    // the offered size.
    while (socket_.bytesAvailable() > 0 && !done_) {
        const QByteArray piece = socket_.read(kSocketBuffer);
        if (received_ + piece.size() > size_) {
            Fail("the sender sent more than it offered");
            return;
        }
        if (part_->write(piece) != piece.size()) {
            Fail("the download folder is full or not writable");
            return;
        }
        received_ += piece.size();
    }
    emit Progress(received_);
}

// The response head, once it is all there: only a 200 with the promised length goes on. True
// when the body has started (any bytes after the head are left in head_'s place for the body).
bool FileDownload::ReadHead()
{
    // Both CRLF and bare-LF blank lines end the head; skip is the separator's length, so the body
    // starts right after it.
    qsizetype end = head_.indexOf("\r\n\r\n");
    qsizetype skip = 4;
    if (end < 0) {
        end = head_.indexOf("\n\n");
        skip = 2;
    }
    if (end < 0) {
        if (head_.size() > kMaxHeadBytes)
            Fail("the sender's answer is too long");
        return false;
    }
    const QList<QByteArray> lines = head_.left(end).split('\n');
    // "HTTP/1.0 200 OK" splits into three words; only the protocol prefix and the code are
    // checked.
    const QList<QByteArray> status = lines.constFirst().trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/") || status[1] != "200") {
        Fail("the sender refused the request");
        return false;
    }
    // A missing Content-Length passes here; the length is still checked when the connection
    // closes.
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            // "Content-Length: 1024" against size_ 1024 passes; a value that is not a number
            // clears ok and fails.
            if (line.mid(colon + 1).trimmed().toLongLong(&ok) != size_ || !ok) {
                Fail("the sender's length differs from its offer");
                return false;
            }
        }
    }
    const QByteArray body = head_.mid(end + skip);
    head_.clear();
    inBody_ = true;
    if (body.size() > size_) {
        Fail("the sender sent more than it offered");
        return false;
    }
    if (part_->write(body) != body.size()) {
        Fail("the download folder is full or not writable");
        return false;
    }
    received_ = body.size();
    return true;
}

// Bytes can still be buffered when the close arrives, so they are drained first. Only an accepted
// head with exactly size_ bytes completes.
void FileDownload::OnClosed()
{
    if (done_)
        return;
    OnReadyRead();
    if (done_)
        return;
    if (inBody_ && received_ == size_)
        Complete();
    else
        Fail("the download ended short");
}

void FileDownload::Complete()
{
    done_ = true;
    silence_.stop();
    // done_ is cleared again so that Fail, which returns on done_, still reports this failure.
    if (!part_->flush()) {
        done_ = false;
        Fail("the download folder is full or not writable");
        return;
    }
    // Never over another file: a name taken meanwhile moves on to the next free one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<QString> target = FreeTarget(folder_, name_);
        if (!target)
            break;
        if (part_->rename(*target)) {
            // Auto-removal is turned off, or destroying part_ would delete the finished file.
            part_->setAutoRemove(false);
            part_.reset();
            emit Finished(true, *target);
            return;
        }
    }
    done_ = false;
    Fail("no free name in the download folder");
}

void FileDownload::Fail(const char* why)
{
    if (done_)
        return;
    done_ = true;
    silence_.stop();
    socket_.abort();
    part_.reset(); // removes the part file
    qCInfo(lcTransfer) << "download of" << name_ << "failed:" << why;
    emit Finished(false, {});
}

} // namespace Transfer
