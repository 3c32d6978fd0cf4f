/*
 * Builds the shared session state in a fixed order: the network manager owns the cookie jar, the
 * two backoffs follow the connection's signals, and the connection is created last. It also
 * answers proxy challenges, reads the ini files beside the program and the per-user store, and
 * closes the connection early on request.
 */
#include "session/SessionContext.h"

#include "session/Connection.h"
#include "session/Prompter.h"
#include "session/RetryBackoff.h"
#include "session/VovuCookieJar.h"
#include "storage/IniFile.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>

SessionContext::SessionContext(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent)
    : QObject(parent), paths_(std::move(paths)), prompter_(prompter), secrets_(secrets),
      saves_([&prompter](const QString& text) { prompter.Inform(QStringLiteral("VesperVovu"), text, true); }),
      userStore_(
          std::make_unique<QSettings>(paths_.ConfigFile(QStringLiteral("VesperVovu.conf")), QSettings::IniFormat)),
      network_(std::make_unique<QNetworkAccessManager>())
{
    // The manager is the jar's parent and deletes it, so cookies_ only points at it.
    cookies_ = new VovuCookieJar(network_.get());
    network_->setCookieJar(cookies_);
    connect(network_.get(), &QNetworkAccessManager::proxyAuthenticationRequired, this,
        [this](const QNetworkProxy&, QAuthenticator* credentials) { AnswerProxy(credentials); });
    joinRetry_ = std::make_unique<RetryBackoff>();
    logoffReconnect_ = std::make_unique<RetryBackoff>();
    connection_ = std::make_unique<VovuConnection>(*this);
    // A connection the user opens or closes replaces a reconnect still waiting after a log-off.
    connect(this, &SessionContext::ChatConnected, logoffReconnect_.get(), &RetryBackoff::Cancel);
    connect(this, &SessionContext::ChatDisconnected, logoffReconnect_.get(), [this](bool byPeer) {
        // Only a close made by the user cancels; a close by the peer leaves any scheduled
        // reconnect running.
        if (!byPeer)
            logoffReconnect_->Cancel();
    });
}

// Defined here, where the forward-declared types held by unique_ptr are complete and can be
// deleted.
SessionContext::~SessionContext() = default;

void SessionContext::AnswerProxy(QAuthenticator* credentials) const
{
    // The credentials stay unset unless authentication is switched on and a password has been
    // handed in.
    if (settings_.ReadInt(Setting::ProxyAuthenticate) == 0 || proxyPassword_.isEmpty())
        return; // left empty: the request fails with the proxy's refusal
    credentials->setUser(QString::fromLatin1(settings_.Read(Setting::ProxyUser)));
    credentials->setPassword(QString::fromUtf8(proxyPassword_));
}

void SessionContext::CloseConnectionFirst()
{
    // Destroys the connection now, before the other members its events reach.
    connection_.reset();
}

QByteArray SessionContext::VSet(QByteArrayView section, QByteArrayView key, const QByteArray& def) const
{
    return ReadIniValue(section, key, def, paths_.ProgramFile(QStringLiteral("vset.ini")));
}

QByteArray SessionContext::VerInfo(QByteArrayView section, QByteArrayView key, const QByteArray& def) const
{
    return ReadIniValue(section, key, def, paths_.ProgramFile(QStringLiteral("vverinfo.ini")));
}

void SessionContext::LoadProtocolConstants()
{
    constants_.ychtVersion =
        VSet(Setting::YchtVersion.section, Setting::YchtVersion.key, Setting::YchtVersion.def.toByteArray());
    constants_.defFilter =
        VSet(Setting::DefFilter.section, Setting::DefFilter.key, Setting::DefFilter.def.toByteArray());
}

QString SessionContext::UserValue(const UserSettingKey& k) const
{
    return userStore_->value(k.Path(), QString::fromLatin1(k.def)).toString();
}

void SessionContext::SetUserValue(const UserSettingKey& k, const QVariant& value)
{
    userStore_->setValue(k.Path(), value);
}
