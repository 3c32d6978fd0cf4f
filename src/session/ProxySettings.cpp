#include "session/ProxySettings.h"

#include "storage/CCiphers.h"
#include "storage/clsMemIniFile.h"

namespace {

quint16 ProxyPort(const clsMemIniFile& settings)
{
    const int port = settings.ReadInt(Setting::ProxyPort);
    return port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
}

}  // namespace

QNetworkProxy ApplySocksProxy(const clsMemIniFile& settings)
{
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, QString::fromLatin1(settings.Read(Setting::ProxyServer)),
                         ProxyPort(settings));
}

QNetworkProxy ApplyHttpProxy(const clsMemIniFile& settings)
{
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    switch (settings.ReadInt(Setting::AccessType)) {
    case 3:
        proxy = ApplySocksProxy(settings);
        break;
    case 4:
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromLatin1(settings.Read(Setting::ProxyServer)),
                              ProxyPort(settings));
        break;
    default:
        return proxy;
    }
    // The HTTP proxy gets the credentials too: "Use Authentication" is offered for both kinds.
    if (settings.ReadInt(Setting::ProxyAuthenticate) != 0) {
        proxy.setUser(QString::fromLatin1(settings.Read(Setting::ProxyUser)));
        const QByteArray password = CCiphers::CipherText(settings.Read(Setting::ProxyPassword),
                                                         CCiphers::CipherKey(settings, Setting::PasswordKey));
        proxy.setPassword(QString::fromLatin1(password));
    }
    return proxy;
}
