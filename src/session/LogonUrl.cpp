#include "session/LogonUrl.h"

#include "common/Text1252.h"
#include "common/WebEncoding.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

struct Scheme {
    QByteArrayView name;
    int tab;
    int protocol;
};
constexpr Scheme kSchemes[] = {
    {"vcht", LogonForm::VesperServ, LogonForm::Messenger},
    {"ivovu", LogonForm::Ivovu, LogonForm::Messenger},
    {"ycht", LogonForm::Yahoo, LogonForm::Java},
    {"ymsg", LogonForm::Yahoo, LogonForm::Messenger},
};

const QString kForm = QStringLiteral("vcht://user[:password]@host[:port][/Room]");

// Percent escapes undone; the bytes are taken as UTF-8 when they are UTF-8 (as addresses are
// written), else as the client's own 8-bit text. Control characters make no sense in a name or a
// room and are refused.
std::optional<QByteArray> DecodePart(QByteArrayView part)
{
    const auto decoded = PercentDecodeStrict(part);
    if (!decoded)
        return std::nullopt;
    const QByteArray& bytes = *decoded;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    QByteArray result = utf8.hasError() ? bytes : Text1252::FromUnicode(text);
    for (const char c : result) {
        if (static_cast<quint8>(c) < 0x20 || static_cast<quint8>(c) == 0x7F)
            return std::nullopt;
    }
    return result;
}

} // namespace

std::variant<LogonUrl, QString> ParseLogonUrl(const QString& text)
{
    const QByteArray address = text.trimmed().toUtf8();
    const qsizetype schemeEnd = address.indexOf("://");
    if (schemeEnd < 0)
        return QStringLiteral("\"%1\" is not a logon address; it reads %2.").arg(text, kForm);
    const QByteArray schemeName = address.left(schemeEnd).toLower();
    const Scheme* scheme = nullptr;
    for (const Scheme& s : kSchemes) {
        if (s.name == schemeName)
            scheme = &s;
    }
    if (!scheme) {
        return QStringLiteral("Unknown address type \"%1\": use vcht://, ivovu://, ycht:// or ymsg://.")
            .arg(QString::fromUtf8(schemeName));
    }

    const QByteArray rest = address.mid(schemeEnd + 3);
    if (rest.contains('?') || rest.contains('#'))
        return QStringLiteral("A logon address has no \"?\" or \"#\" part; it reads %1.").arg(kForm);
    const qsizetype slash = rest.indexOf('/');
    const QByteArray authority = slash < 0 ? rest : rest.left(slash);
    const QByteArray path = slash < 0 ? QByteArray() : rest.mid(slash + 1);

    LogonUrl url;
    url.tab = scheme->tab;
    url.protocol = scheme->protocol;
    const QString badEscape = QStringLiteral("The %1 in the logon address has a bad %-escape or a control character.");

    const qsizetype at = authority.lastIndexOf('@');
    QByteArray hostPort = authority;
    if (at >= 0) {
        const QByteArray userInfo = authority.left(at);
        hostPort = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(':');
        const auto user = DecodePart(colon < 0 ? userInfo : userInfo.left(colon));
        if (!user)
            return badEscape.arg(QStringLiteral("user name"));
        url.user = *user;
        if (colon >= 0) {
            url.password = DecodePart(userInfo.mid(colon + 1));
            if (!url.password)
                return badEscape.arg(QStringLiteral("password"));
        }
    }

    // "[::1]:8001": an IPv6 host is bracketed so that its colons are not taken for the port.
    QByteArray host = hostPort;
    QByteArray port;
    bool hasPort = false;
    if (hostPort.startsWith('[')) {
        const qsizetype close = hostPort.indexOf(']');
        if (close < 0)
            return QStringLiteral("The host \"%1\" lacks its closing \"]\".").arg(QString::fromUtf8(hostPort));
        host = hostPort.mid(1, close - 1);
        const QByteArray after = hostPort.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(':'))
            return QStringLiteral("Unexpected text after the host \"%1\".").arg(QString::fromUtf8(host));
        hasPort = !after.isEmpty();
        port = hasPort ? after.mid(1) : QByteArray();
    } else if (const qsizetype colon = hostPort.lastIndexOf(':'); colon >= 0) {
        host = hostPort.left(colon);
        port = hostPort.mid(colon + 1);
        hasPort = true;
    }
    const auto decodedHost = DecodePart(host);
    if (!decodedHost || decodedHost->contains(' '))
        return QStringLiteral("The host \"%1\" is not a host name or address.").arg(QString::fromUtf8(host));
    url.host = *decodedHost;
    if (hasPort) {
        bool ok = false;
        const uint number = port.toUInt(&ok);
        const bool digitsOnly = std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!ok || !digitsOnly || number < 1 || number > 65535)
            return QStringLiteral("Bad port \"%1\": it is a number from 1 to 65535.").arg(QString::fromUtf8(port));
        url.port = static_cast<quint16>(number);
    }

    const auto room = DecodePart(path);
    if (!room)
        return badEscape.arg(QStringLiteral("room"));
    url.room = *room;

    return url;
}
