#pragma once
// Retrieves a Yahoo! account's chat aliases and cookie from the service's web login and stores them
// in the aliases table.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

// The "AliasAdd" answer of the web login: the account ("login=" line) and its aliases (the line
// after "begin identities", split at commas). The page comes from the network: any bytes give a
// value in one pass, nothing without "end identities"; an alias with a control byte or longer than
// kMaxAlias bytes is left out, since aliases become table keys and window text.
struct IdentitiesPage {
    QByteArray accountId;
    QList<QByteArray> aliases;
    static constexpr qsizetype kMaxAlias = 64;
};
std::optional<IdentitiesPage> ReadIdentitiesPage(const QByteArray& page);

class HttpDownload;
class SessionContext;

class AliasRetrieval : public QObject {
    Q_OBJECT
public:
    explicit AliasRetrieval(SessionContext& client, QObject* parent = nullptr);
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
    std::unique_ptr<HttpDownload> web_;
    QByteArray user_;
    QByteArray password_;
};
