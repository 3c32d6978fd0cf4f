#pragma once
// The proxy choices of the settings ("AccessType", "ProxyServer", "ProxyPort" ...) as Qt proxies,
// and what the user is told when a proxy is the reason a connection failed.

#include <QAbstractSocket>
#include <QByteArray>
#include <QNetworkProxy>
#include <QNetworkReply>

class MemIniFile;

// The proxy of the chat connection and of web requests. "AccessType" 3 is the SOCKS 5 server
// "ProxyServer":"ProxyPort", 4 the HTTP proxy there (CONNECT for the chat connection); with
// "ProxyAuthenticate" on, either carries "ProxyUser" and the password: the keyring's when one is
// given, else the deciphered "ProxyPassword" of an older file. 0 goes direct, and so do 1 and 2
// (SOCKS 4 and 4A), which Qt does not speak.
QNetworkProxy ConfiguredProxy(const MemIniFile& settings, const QByteArray& keyringPassword = {});

// Why a proxy let a connection down: it refused the credentials, could not be reached, or broke
// off the exchange.
enum class ProxyFault { None, Credentials, Unreachable, Broken };
ProxyFault ProxyFaultOf(QAbstractSocket::SocketError error);
ProxyFault ProxyFaultOf(QNetworkReply::NetworkError error);
// One sentence for the user: which proxy, what went wrong, where to change it.
QByteArray ProxyFaultText(const MemIniFile& settings, ProxyFault fault);
