#pragma once
// The cookie collection every web request shares: read per cookie domain, emptied at each logon.

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

class VovuCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    // Cookies held for a domain (".example.com" and "example.com" name the same domain).
    QList<QNetworkCookie> CookiesForDomain(QByteArrayView domain) const;
    // The value of one cookie of a domain, or empty.
    QByteArray Value(QByteArrayView domain, QByteArrayView name) const;
    void Clear();
};
