#pragma once
// The proxy choices of the settings ("AccessType", "ProxyServer", "ProxyPort" ...) as Qt proxies.

#include <QNetworkProxy>

class clsMemIniFile;

// The SOCKS 5 server of the settings, for the chat socket (when "AccessType" is 3) and for web requests.
QNetworkProxy ApplySocksProxy(const clsMemIniFile& settings);
