#pragma once
// One download of an accepted offer: a plain HTTP/1.0 GET of "/<token>" from the sender's
// address, the body written piece by piece into a temporary file beside the target, which is
// renamed to a free name only when exactly the promised number of bytes has arrived. Anything
// else (a refused connection, a status other than 200, a length other than the promised one, a
// short or long body, a silent peer, a file that cannot be written) ends in failure and removes
// the temporary file. Memory stays flat: the socket's buffer is bounded and drained as it fills.

#include "transfer/TransferMessages.h"

#include <QObject>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <memory>

namespace Transfer {

class FileDownload : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeadBytes = 8192;
    static constexpr int kSilenceMs = 60000; // no byte for this long ends the download

    // folder and name have passed SafeFileName and exist or are to be created by the caller.
    FileDownload(Endpoint from, QByteArray token, qint64 size, QString folder, QString name, QObject* parent = nullptr);
    ~FileDownload() override;

    void Start();
    // Ends it without a result; no signal follows.
    void Cancel();

signals:
    void Progress(qint64 received);
    // ok: the file is complete at savedPath.
    void Finished(bool ok, const QString& savedPath);

private:
    void OnConnected();
    void OnReadyRead();
    void OnClosed();
    bool ReadHead();
    void Fail(const char* why);
    void Complete();

    Endpoint from_;
    QByteArray token_;
    qint64 size_;
    QString folder_;
    QString name_;
    QTcpSocket socket_;
    std::unique_ptr<QTemporaryFile> part_;
    QTimer silence_;
    QByteArray head_;
    bool inBody_ = false;
    bool done_ = false;
    qint64 received_ = 0;
};

} // namespace Transfer
