/*
 * Looks up cookies by domain after normalizing both sides of the match, and empties the jar on
 * request.
 */
#include "session/VovuCookieJar.h"

namespace {

QString Bare(QString domain)
{
    // Strips every leading dot and folds case: "..Example.COM" becomes "example.com".
    while (domain.startsWith(u'.'))
        domain.remove(0, 1);
    return domain.toLower();
}

} // namespace

QList<QNetworkCookie> VovuCookieJar::CookiesForDomain(QByteArrayView domain) const
{
    const QString wanted = Bare(QString::fromLatin1(domain));
    QList<QNetworkCookie> found;
    for (const QNetworkCookie& c : allCookies()) {
        if (Bare(c.domain()) == wanted)
            found.append(c);
    }
    return found;
}

QByteArray VovuCookieJar::Value(QByteArrayView domain, QByteArrayView name) const
{
    for (const QNetworkCookie& c : CookiesForDomain(domain)) {
        // The first cookie with that name wins; if none matches, the result is an empty array.
        if (c.name() == name)
            return c.value();
    }
    return {};
}

void VovuCookieJar::Clear()
{
    setAllCookies({});
}
