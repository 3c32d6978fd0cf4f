#pragma once
// Retrieves a Yahoo! account's chat aliases and cookie from the service's web login and stores them
// in the aliases table.

#include <QByteArray>
#include <QObject>
#include <memory>

class HttpDownload;
class Logon;
class SessionContext;

class AliasRetrieval : public QObject {
    Q_OBJECT
public:
    AliasRetrieval(SessionContext& client, Logon& logon, QObject* parent = nullptr);
    ~AliasRetrieval() override;

    // "Login/Add Alias". False, with the reason in *problem, when the form is refused.
    bool Start(const QByteArray& user, const QByteArray& password, bool forgetLogon, QString* problem);

    // The "AliasAdd" page, as it arrives. Returns the number of aliases stored.
    int TakePage(const QByteArray& page);

signals:
    void Busy(const QString& message);
    // The aliases are stored: the dialog closes and the logon dialog fills its list.
    void Retrieved(const QByteArray& accountId);
    // The button comes back, with the reason.
    void Failed(const QString& message);

private:
    SessionContext& client_;
    Logon& logon_;
    std::unique_ptr<HttpDownload> web_;
    QByteArray user_;
    QByteArray password_;
};
