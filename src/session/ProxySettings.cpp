#include "session/ProxySettings.h"

#include "storage/MemIniFile.h"
#include "storage/TextCipher.h"

namespace {

quint16 ProxyPort(const MemIniFile& settings)
{
    const int port = settings.ReadInt(Setting::ProxyPort);
    return port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
}

} // namespace

QNetworkProxy ApplySocksProxy(const MemIniFile& settings)
{
    return QNetworkProxy(
        QNetworkProxy::Socks5Proxy, QString::fromLatin1(settings.Read(Setting::ProxyServer)), ProxyPort(settings));
}

QNetworkProxy ApplyHttpProxy(const MemIniFile& settings)
{
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    switch (settings.ReadInt(Setting::AccessType)) {
    case 3:
        proxy = ApplySocksProxy(settings);
        break;
    case 4:
        proxy = QNetworkProxy(
            QNetworkProxy::HttpProxy, QString::fromLatin1(settings.Read(Setting::ProxyServer)), ProxyPort(settings));
        break;
    default:
        return proxy;
    }
    // The HTTP proxy gets the credentials too: "Use Authentication" is offered for both kinds.
    if (settings.ReadInt(Setting::ProxyAuthenticate) != 0) {
        proxy.setUser(QString::fromLatin1(settings.Read(Setting::ProxyUser)));
        const QByteArray password = TextCipher::CipherText(
            settings.Read(Setting::ProxyPassword), TextCipher::CipherKey(settings, Setting::PasswordKey));
        proxy.setPassword(QString::fromLatin1(password));
    }
    return proxy;
}
