#pragma once
// Viewing another user's webcam over two short connections of its own, both to the same port:
// the preparation connection sends "<RVWCFG>" and asks which server carries the target's
// pictures; its reply, up to the server's close, holds that server's address among other bytes.
// The data connection to that address sends "<REQIMG>", then, 100 ms later, the image request,
// and receives frames (WebcamStream), each picture decoded from memory and shown in turn.
//
// Nothing the servers send ends the viewer by surprise: junk is skipped with a status text; a
// server that stops sending leaves the last picture up with a status text saying so; a frame
// over WebcamStream::kMaxFrame ends the viewing with a message; connection errors close that
// connection with a message. Only the server's close of the data connection ends the window
// (Finished), as the user expects when the other side stops sharing.

#include "media/WebcamStream.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

class WebcamViewer : public QObject {
    Q_OBJECT
public:
    struct Endpoint {
        QString host;
        quint16 port = 5100;
    };
    // A reply longer than this holds no address worth reading.
    static constexpr qsizetype kMaxPreparationReply = 4096;

    WebcamViewer(WebcamRequest request, Endpoint endpoint, QObject* parent = nullptr);
    ~WebcamViewer() override;

    const WebcamRequest& Request() const { return request_; }
    // Connects the preparation connection; the rest follows from the servers' answers.
    void Open();
    // Closes both connections.
    void Close();

    const QString& Status() const { return status_; }
    const QImage& Picture() const { return picture_; }
    int Pictures() const { return pictures_; }
    // The picture shown, as a bitmap file. False when there is none or it cannot be written.
    bool SavePicture(const QString& path) const;

    // How long the data connection may stay silent before the status says so.
    void SetStallTime(int ms) { stall_.setInterval(ms); }

signals:
    void StatusChanged(const QString& status);
    void PictureChanged(const QImage& picture);
    // A message for a box.
    void Message(const QString& text);
    // The webcam server closed the data connection: the viewing is over.
    void Finished();

private:
    void SetStatus(const QString& status);
    void Fail(QTcpSocket& socket, const QString& text);
    void PreparationArrived();
    void PreparationClosed();
    void DataConnected();
    void SendImageRequest();
    void DataArrived();
    void DataClosed();
    void ShowPicture(const QByteArray& jpeg);

    WebcamRequest request_;
    Endpoint endpoint_;
    QTcpSocket prep_;
    QTcpSocket data_;
    QByteArray prepReply_;
    WebcamStream stream_;
    QTimer stall_;
    QTimer requestDelay_;
    QString status_;
    QImage picture_;
    int pictures_ = 0;
    bool closing_ = false;
};
