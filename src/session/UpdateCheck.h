#pragma once
// The update check: fetches the page of the configured address ("UpdateCheck" in section
// "WebHosts" of "vverinfo.ini") and tells whether it names a newer version. It only tells: it
// never downloads a program or runs anything.

#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

class HttpDownload;
class SessionContext;

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(SessionContext& client, QObject* parent = nullptr);
    ~UpdateCheck() override;

    // The configured address; empty when none is set (or it is not http or https).
    QUrl Address() const;
    // False when there is no address to ask.
    bool Start();

signals:
    // newer: the version offered when it is newer; problem: why the address gave no answer.
    void Done(std::optional<QString> newer, const QString& problem);

private:
    SessionContext& client_;
    std::unique_ptr<HttpDownload> web_;
};
