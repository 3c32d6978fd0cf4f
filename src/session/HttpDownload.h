#pragma once
// The web requests of one window: tagged GET requests over the client's one network manager and
// its shared cookie jar, each with the proxy of the settings at the moment it starts. A request's
// record (tag, byte count, temporary file) lives until its Finished signal has been handled: read
// what you need in the handlers.
//
// Every request declares what it may take (HttpCap): a body past the byte cap, or a request still
// running at the time cap, is stopped there and ends with Error, whose description says so in words
// a user reads. A host that sends without end costs at most the cap in memory or on disk.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

// What one request may take: at most `bytes` of body, and `seconds` from its start to its last byte.
struct HttpCap {
    qint64 bytes;
    int seconds;
};

// The caps of the client's requests, by what they fetch.
namespace HttpCaps {
// Sign-in answers, alias retrieval, messenger and buddy-list pages, profiles, room creation, the dictionary.
inline constexpr HttpCap Page{1024 * 1024, 60};
// Room lists and group lists, the longest pages the client reads.
inline constexpr HttpCap ListPage{4 * 1024 * 1024, 120};
inline constexpr HttpCap Avatar{256 * 1024, 60};
inline constexpr HttpCap ProfilePicture{4 * 1024 * 1024, 60};
// The update check reads one line: the newest version.
inline constexpr HttpCap VersionLine{4 * 1024, 20};
} // namespace HttpCaps

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class MemIniFile;

class HttpDownload : public QObject {
    Q_OBJECT
public:
    enum Flags {
        BodyAsText = 0, // the body comes whole in Complete
        BodyToFile = 3, // the body goes to a temporary file, TemporaryFile(id)
    };
    // The states of StateChanged.
    enum State { Sending = 0, Awaiting = 1 };

    HttpDownload(QNetworkAccessManager& network, const MemIniFile& settings, QObject* parent = nullptr);
    // Requests still running are dropped without further signals.
    ~HttpDownload() override;

    // A new request under a tag ("MainRooms", "CustomAvatar;" + name ...); the second text is kept
    // with it. Returns its id.
    int CreateRequest(const QByteArray& tag, const QByteArray& extra = {});
    QByteArray Tag(int id) const;
    QByteArray Extra(int id) const;
    // Issues a GET for an absolute http or https URL, held to the cap. Returns false for an unknown id
    // or a request already started; every other failure arrives as Error and Finished.
    bool StartRequest(int id, const QUrl& url, HttpCap cap, int flags = BodyAsText);
    qint64 BytesReceived(int id) const;
    // The file holding the body of a BodyToFile request; it is removed after Finished.
    QString TemporaryFile(int id) const;

signals:
    void StateChanged(int state, int id);
    void Progress(int id);
    // Once, after the last byte; the body is empty for BodyToFile requests.
    void Complete(const QByteArray& body, int id);
    // number: a QNetworkReply::NetworkError code (or UnknownContentError when the temporary file
    // could not be written).
    void Error(int number, const QString& description, int id);
    // After Complete or Error.
    void Finished(int id);

private:
    struct Request;
    void OnReadyRead(int id);
    void OnFinished(int id);
    void Fail(int id, int number, const QString& description);
    // Stops a request at its cap; Error then carries the reason.
    void Stop(int id, const QString& reason);
    Request* Find(int id) const;

    QNetworkAccessManager& network_;
    const MemIniFile& settings_;
    int nextId_ = 1;
    QHash<int, std::shared_ptr<Request>> requests_;
};
