#include "session/ProxySettings.h"

#include "storage/clsMemIniFile.h"

QNetworkProxy ApplySocksProxy(const clsMemIniFile& settings)
{
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, QString::fromLatin1(settings.Read(Setting::ProxyServer)),
                         static_cast<quint16>(settings.ReadInt(Setting::ProxyPort)));
}
