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

QNetworkProxy ConfiguredProxy(const MemIniFile& settings, const QByteArray& keyringPassword)
{
    QNetworkProxy::ProxyType type = QNetworkProxy::NoProxy;
    switch (settings.ReadInt(Setting::AccessType)) {
    case 3:
        type = QNetworkProxy::Socks5Proxy;
        break;
    case 4:
        type = QNetworkProxy::HttpProxy;
        break;
    default:
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    QNetworkProxy proxy(type, QString::fromLatin1(settings.Read(Setting::ProxyServer)), ProxyPort(settings));
    // The HTTP proxy gets the credentials too: "Use Authentication" is offered for both kinds.
    if (settings.ReadInt(Setting::ProxyAuthenticate) != 0) {
        proxy.setUser(QString::fromLatin1(settings.Read(Setting::ProxyUser)));
        const QByteArray password = !keyringPassword.isEmpty()
            ? keyringPassword
            : TextCipher::CipherText(
                  settings.Read(Setting::ProxyPassword), TextCipher::CipherKey(settings, Setting::PasswordKey));
        proxy.setPassword(QString::fromUtf8(password));
    }
    return proxy;
}

ProxyFault ProxyFaultOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return ProxyFault::Credentials;
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
        return ProxyFault::Unreachable;
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyProtocolError:
        return ProxyFault::Broken;
    default:
        return ProxyFault::None;
    }
}

ProxyFault ProxyFaultOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return ProxyFault::Credentials;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return ProxyFault::Unreachable;
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return ProxyFault::Broken;
    default:
        return ProxyFault::None;
    }
}

QByteArray ProxyFaultText(const MemIniFile& settings, ProxyFault fault)
{
    const QByteArray proxy =
        "The proxy " + settings.Read(Setting::ProxyServer) + ':' + QByteArray::number(ProxyPort(settings));
    const char* const where = "Settings > Preferences > Connection";
    switch (fault) {
    case ProxyFault::None:
        break;
    case ProxyFault::Credentials:
        return proxy + " refused the proxy user name or password: check them under " + where + '.';
    case ProxyFault::Unreachable:
        return proxy + " cannot be reached: check that it runs, or choose another under " + where + '.';
    case ProxyFault::Broken:
        // An HTTP proxy that refuses the credentials may simply close: that is the likely reason.
        return proxy + " closed the connection before it reached the server: check the proxy user name and " +
            "password, and the proxy's own rules, under " + where + '.';
    }
    return {};
}
