/*
 * Drives one viewing. Open connects prep_, whose reply is read until the server closes and yields
 * the data server's IPv4 address. data_ then connects there on the same port, sends the images
 * tag, and after requestDelay_ sends the image request. Every read from data_ is fed to stream_,
 * and the viewer acts on its events. closing_ is set around each deliberate abort so the close
 * handlers ignore the disconnects it causes, and each data read restarts stall_, so it fires only
 * after a silence.
 */
#include "media/WebcamViewer.h"

#include "common/Text1252.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImageReader>

namespace {

// A picture's pixels may take at most this many megabytes once decoded.
constexpr int kMaxDecodedMegabytes = 64;

} // namespace

WebcamViewer::WebcamViewer(WebcamRequest request, Endpoint endpoint, QObject* parent)
    : QObject(parent), request_(std::move(request)), endpoint_(std::move(endpoint)), status_(tr("Waiting for access"))
{
    stall_.setSingleShot(true);
    stall_.setInterval(15'000);
    // The text shows the interval in seconds, so the default 15000 ms reads 15.
    connect(&stall_, &QTimer::timeout, this, [this] {
        SetStatus(
            tr("The webcam server has sent nothing for %1 seconds; still waiting").arg(stall_.interval() / 1000.0));
    });
    requestDelay_.setSingleShot(true);
    requestDelay_.setInterval(100);
    connect(&requestDelay_, &QTimer::timeout, this, &WebcamViewer::SendImageRequest);

    connect(&prep_, &QTcpSocket::connected, this, [this] {
        // Cleared so bytes from an earlier connection are not read with this reply.
        prepReply_.clear();
        const std::optional<QByteArray> ask = Webcam::PreparationRequest(request_.target);
        if (!ask) {
            Fail(prep_, tr("This user's name cannot be asked for"));
            return;
        }
        prep_.write(Webcam::kPrepareTag.toByteArray());
        prep_.write(*ask);
    });
    connect(&prep_, &QTcpSocket::readyRead, this, &WebcamViewer::PreparationArrived);
    connect(&prep_, &QTcpSocket::disconnected, this, &WebcamViewer::PreparationClosed);
    connect(&prep_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A remote close is left to PreparationClosed, where it is the normal end of the reply.
        if (error != QAbstractSocket::RemoteHostClosedError)
            Fail(prep_, tr("Error preparing for the data stream"));
    });

    connect(&data_, &QTcpSocket::connected, this, &WebcamViewer::DataConnected);
    connect(&data_, &QTcpSocket::readyRead, this, &WebcamViewer::DataArrived);
    connect(&data_, &QTcpSocket::disconnected, this, &WebcamViewer::DataClosed);
    connect(&data_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            Fail(data_, tr("Error receiving the data stream"));
    });
}

WebcamViewer::~WebcamViewer()
{
    Close();
}

void WebcamViewer::Open()
{
    // An earlier preparation connection is dropped with closing_ set, so its close is not taken
    // for a finished reply.
    closing_ = true;
    prep_.abort();
    closing_ = false;
    prep_.connectToHost(endpoint_.host, endpoint_.port);
}

void WebcamViewer::Close()
{
    closing_ = true;
    stall_.stop();
    requestDelay_.stop();
    prep_.abort();
    data_.abort();
    closing_ = false;
}

void WebcamViewer::SetStatus(const QString& status)
{
    if (status == status_)
        return;
    status_ = status;
    emit StatusChanged(status_);
}

void WebcamViewer::Fail(QTcpSocket& socket, const QString& text)
{
    closing_ = true;
    socket.abort();
    closing_ = false;
    if (&socket == &data_)
        stall_.stop();
    SetStatus(text);
    emit Message(text);
}

void WebcamViewer::PreparationArrived()
{
    const QByteArray bytes = prep_.readAll();
    // The reply is capped at kMaxPreparationReply bytes; once it is full, further bytes are read
    // and discarded.
    prepReply_ += bytes.left(kMaxPreparationReply - prepReply_.size());
}

void WebcamViewer::PreparationClosed()
{
    if (closing_)
        return;
    PreparationArrived(); // what came with the close
    const QByteArray address = Webcam::ServerAddress(prepReply_);
    // All digits and dots in the reply are joined, so the result is used only if it parses as an
    // IPv4 address. Otherwise only the status changes and nothing else follows.
    const QHostAddress host(QString::fromLatin1(address));
    if (host.protocol() != QAbstractSocket::IPv4Protocol) {
        SetStatus(tr("The webcam host named no server for this webcam"));
        return;
    }
    closing_ = true;
    data_.abort();
    closing_ = false;
    data_.connectToHost(host, endpoint_.port);
}

void WebcamViewer::DataConnected()
{
    data_.write(Webcam::kImagesTag.toByteArray());
    requestDelay_.start();
}

void WebcamViewer::SendImageRequest()
{
    // Each request starts with an empty stream, so bytes left from an earlier request are not
    // joined to the new frames.
    stream_.Reset();
    const std::optional<QByteArray> ask = Webcam::ImageRequest(request_, data_.localAddress().toString().toLatin1());
    if (!ask) {
        Fail(data_, tr("This user's name cannot be asked for"));
        return;
    }
    data_.write(*ask);
    stall_.start();
}

void WebcamViewer::DataArrived()
{
    const QByteArray bytes = data_.readAll();
    if (closing_ || bytes.isEmpty())
        return;
    stall_.start();
    for (const WebcamStream::Event& e : stream_.Append(bytes)) {
        switch (e.kind) {
        case WebcamStream::Event::Picture:
            ShowPicture(e.data);
            break;
        case WebcamStream::Event::ReceivingImages:
            SetStatus(tr("Receiving Images"));
            break;
        case WebcamStream::Event::RequestingAccess:
            SetStatus(tr("Requesting Access"));
            break;
        case WebcamStream::Event::Jpeg2000:
            SetStatus(tr("JPEG2000 Format not supported"));
            break;
        case WebcamStream::Event::NoPicture:
            SetStatus(tr("A frame held no picture"));
            break;
        case WebcamStream::Event::Junk:
            // The plural form takes an int, so a larger count is capped at INT_MAX.
            SetStatus(tr("Skipped %n bytes that were no frame", nullptr, int(qMin<qsizetype>(e.count, INT_MAX))));
            break;
        case WebcamStream::Event::TooLarge: {
            const QString text = tr("Viewing ended: the webcam server sent a frame of %1 bytes, more than %2 MB")
                                     .arg(e.count)
                                     .arg(WebcamStream::kMaxFrame / (1024 * 1024));
            // Close leaves the status as it is, so the reason is set after it, and the remaining
            // events are dropped because the viewing is over.
            Close();
            SetStatus(text);
            emit Message(text);
            return;
        }
        }
    }
}

void WebcamViewer::ShowPicture(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // The limit is in megabytes, so a JPEG whose decoded pixels would need more than 64 MB gives a
    // null image.
    reader.setAllocationLimit(kMaxDecodedMegabytes);
    QImage image = reader.read();
    if (image.isNull()) {
        SetStatus(tr("A picture could not be read"));
        return;
    }
    picture_ = std::move(image);
    ++pictures_;
    // SetStatus emits only on a change, so a run of pictures raises StatusChanged once while
    // PictureChanged fires for each picture.
    SetStatus(tr("Receiving Images"));
    emit PictureChanged(picture_);
}

void WebcamViewer::DataClosed()
{
    if (closing_)
        return;
    // These last bytes are handled before Close sets closing_, and the message and Finished come
    // after it, with both connections already shut.
    DataArrived(); // what came with the close
    Close();
    emit Message(tr("%1 has closed the cam.").arg(Text1252::ToUnicode(request_.target)));
    emit Finished();
}

bool WebcamViewer::SavePicture(const QString& path) const
{
    return !picture_.isNull() && picture_.save(path, "BMP");
}
