#pragma once
// A webcam service on 127.0.0.1 (any free port) for the webcam viewer: one listener answers both
// connections. A connection that starts with "<RVWCFG>" is a preparation request: once its body
// is in, the reply goes out and the server closes it. One that starts with "<REQIMG>" is the data
// connection: once the image request is in (its last line "p=2"), the script's chunks go out one
// per timer tick, so each lands in a read of its own, and then the connection stays open (a
// stall) unless closeAfterScript is set. Frames and pictures are built here, not by the client.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace fake {

class FakeWebcamServer : public QObject {
    Q_OBJECT
public:
    FakeWebcamServer();

    quint16 Port() const { return server_.serverPort(); }

    // The preparation reply: the data server's address among other bytes.
    QByteArray preparationReply = "\x01\x02server: 127.0.0.1 \r\nok";
    QList<QByteArray> script;
    bool closeAfterScript = false;

    QByteArray PreparationReceived() const { return preparation_; }
    QByteArray DataReceived() const { return data_; }
    int ChunksSent() const { return sent_; }
    bool ScriptDone() const { return sent_ == script.size() && requested_; }

    // A frame: the 13-byte header (13, 0, 5, 0, the payload length in four big-endian bytes,
    // four bytes of time, the kind) and the payload.
    static QByteArray Frame(quint8 kind, const QByteArray& payload);
    // A JPEG picture (JFIF) of the given size: a colour field with a number drawn on it.
    static QByteArray Picture(int number, QColor color, QSize size = QSize(160, 120));
    // The bytes cut into chunks of the sizes given, over and over, to the end.
    static QList<QByteArray> Cut(const QByteArray& bytes, const QList<int>& sizes);

private:
    void Arrived(QTcpSocket* socket);

    QTcpServer server_;
    QByteArray preparation_;
    QByteArray data_;
    bool requested_ = false;
    int sent_ = 0;
    QTimer pace_;
    QPointer<QTcpSocket> dataSocket_;
};

} // namespace fake
