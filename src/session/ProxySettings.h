#pragma once
// The proxy choices of the settings ("AccessType", "ProxyServer", "ProxyPort" ...) as Qt proxies.

#include <QNetworkProxy>

class MemIniFile;

// The SOCKS 5 server of the settings, for the chat socket (when "AccessType" is 3) and for web requests.
QNetworkProxy ApplySocksProxy(const MemIniFile& settings);

// The proxy of one web request. "AccessType" 4 is the HTTP proxy "ProxyServer":"ProxyPort", 3 the
// SOCKS 5 server; with "ProxyAuthenticate" on, either carries "ProxyUser" and the deciphered
// "ProxyPassword". 0 goes direct, and so do 1 and 2 (SOCKS 4 and 4A), which Qt does not speak.
QNetworkProxy ApplyHttpProxy(const MemIniFile& settings);
