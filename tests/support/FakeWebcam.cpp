/*
 * Plays the webcam service for the viewer tests on one loopback listener. Each accepted socket
 * keeps its own byte buffer, and the first bytes decide its role: a preparation request is
 * answered once its body is complete, then closed. The first complete image request makes its
 * socket the data socket and starts the pace timer, which writes one script chunk per tick. Frame,
 * Picture and Cut are static helpers that tests use to build that script.
 */
#include "FakeWebcam.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <memory>

namespace fake {

FakeWebcamServer::FakeWebcamServer()
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            // Freed with the connection, whichever of the socket and the server goes first.
            auto received = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
                received->append(socket->readAll());
                if (received->startsWith("<RVWCFG>")) {
                    // Kept on every read, so it holds all the preparation bytes so far, even an
                    // unfinished body.
                    preparation_ = *received;
                    // The body length is the header's last byte.
                    if (received->size() >= 16 && received->size() >= 16 + quint8(received->at(15))) {
                        socket->write(preparationReply);
                        socket->disconnectFromHost();
                    }
                } else if (received->startsWith("<REQIMG>")) {
                    data_ = *received;
                    // Only the first complete request gets the script; later data connections are
                    // just recorded.
                    if (!requested_ && received->endsWith("p=2\r\n")) {
                        requested_ = true;
                        dataSocket_ = socket;
                        pace_.start();
                    }
                }
            });
        }
    });
    pace_.setInterval(2);
    connect(&pace_, &QTimer::timeout, this, [this] {
        // Stops once the socket is gone or every chunk is out; a script of n chunks takes n ticks
        // plus this last one.
        if (!dataSocket_ || sent_ >= script.size()) {
            pace_.stop();
            if (dataSocket_ && closeAfterScript)
                dataSocket_->disconnectFromHost();
            return;
        }
        dataSocket_->write(script[sent_++]);
        // Flushing each chunk at once keeps it from merging with the next one in the socket's
        // buffer.
        dataSocket_->flush();
    });
}

QByteArray FakeWebcamServer::Frame(quint8 kind, const QByteArray& payload)
{
    QByteArray header(13, '\0');
    header[0] = 13;
    header[2] = 5;
    // A payload of 300 bytes gives 00 00 01 2C in bytes 4 to 7.
    const quint32 n = quint32(payload.size());
    header[4] = char(n >> 24);
    header[5] = char(n >> 16);
    header[6] = char(n >> 8);
    header[7] = char(n);
    header[8] = 0x12; // time
    header[12] = char(kind);
    return header + payload;
}

QByteArray FakeWebcamServer::Picture(int number, QColor color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The number is drawn half the picture's height, so a 120-pixel picture gets 60-pixel digits.
    font.setPixelSize(size.height() / 2);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 80);
    return out.data();
}

QList<QByteArray> FakeWebcamServer::Cut(const QByteArray& bytes, const QList<int>& sizes)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0, i = 0; at < bytes.size(); ++i) {
        // The sizes repeat cyclically; 9 bytes cut with {3, 4} gives 3, 4 and 2, as mid clips the
        // last chunk at the end.
        const int n = sizes[i % sizes.size()];
        chunks.append(bytes.mid(at, n));
        at += n;
    }
    return chunks;
}

} // namespace fake
