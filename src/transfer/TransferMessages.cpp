/*
 * Builds and reads the transfer messages that ride inside private messages, and checks what an
 * offer from the network carries. Outgoing texts are a fixed visible line plus a tag holding the
 * Base32 of a payload made of a two-byte head and NUL-separated fields. Incoming texts go through
 * PayloadOf, then ParsePayload, and only then the address, name and target checks (ParseEndpoint,
 * SafeFileName, FreeTarget). Every parser returns nothing on input that does not fit rather than
 * failing loudly, and none keeps state between calls.
 */
#include "transfer/TransferMessages.h"

#include "common/Text1252.h"
#include "display/MarkupCodes.h"
#include "wire/Base32.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace Transfer {

namespace {

constexpr char kOfferLine[] = " is trying to send you a file thru VesperVovu.";
constexpr char kOfferTag[] = "<font ext ;;51;";
constexpr char kAcceptTag[] = "<font ext ;;52;";
constexpr qsizetype kMaxNameBytes = 200;
constexpr qsizetype kMaxTokenBytes = 64;

QByteArray Wrapped(const QByteArray& payload)
{
    // The visible line comes first and the payload is hidden in the tag, closed by the '>' that
    // PayloadOf searches for.
    return QByteArray(kOfferLine) + kOfferTag + Base32Encode(payload) + '>';
}

QByteArray CodeHead(Code code)
{
    // The head is always two bytes: a 1, then the code byte that ParsePayload switches on.
    QByteArray head(2, '\x01');
    head[1] = static_cast<char>(code);
    return head;
}

bool IsToken(const QByteArray& token)
{
    // NewToken's 32 hexadecimal digits pass this check; anything outside ASCII letters and digits,
    // such as a NUL, '>' or ';', is refused.
    if (token.isEmpty() || token.size() > kMaxTokenBytes)
        return false;
    return std::all_of(token.begin(), token.end(),
        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

} // namespace

QByteArray OfferText(const Offer& offer)
{
    // The size is written as plain decimal digits, so ParsePayload's refusal of a leading sign
    // never hits an offer built here.
    const QByteArray payload = CodeHead(Code::Offer) + offer.name + '\0' + offer.token + '\0' + offer.address + '\0' +
        QByteArray::number(offer.size) + '\0' + offer.description;
    return Wrapped(payload);
}

QByteArray DeclineText(const QByteArray& token)
{
    return Wrapped(CodeHead(Code::Decline) + token);
}

QByteArray AbortText(const QByteArray& token)
{
    return Wrapped(CodeHead(Code::Abort) + token);
}

QByteArray AcceptanceText(quint32 number, const QByteArray& localAddress)
{
    // Unlike the other texts, only the number is Base32-encoded; the local address follows a ';'
    // as it stands.
    return kFileAcceptLine.toByteArray() + kAcceptTag + Base32Encode(QByteArray::number(number)) + ';' + localAddress +
        '>';
}

std::optional<QByteArray> PayloadOf(const QByteArray& pmText)
{
    // The tag is found case-insensitively; lowering keeps the byte count, so the offset is valid
    // in the original text.
    const qsizetype at = pmText.toLower().indexOf(kOfferTag);
    if (at < 0)
        return std::nullopt;
    // sizeof counts the string's terminating NUL, hence the minus one to land just past the tag.
    const qsizetype from = at + qsizetype(sizeof kOfferTag) - 1;
    const qsizetype end = pmText.indexOf('>', from);
    if (end < 0)
        return std::nullopt;
    // Only the tag's fourth field is the payload.
    const QByteArray field = pmText.mid(from, end - from).split(';').constFirst();
    const QByteArray payload = Base32Decode(field);
    // An empty decode, whether from an empty field or one Base32Decode rejects, counts as no
    // transfer message.
    if (payload.isEmpty())
        return std::nullopt;
    return payload;
}

std::optional<Message> ParsePayload(const QByteArray& payload)
{
    // Fewer than three bytes leaves no token after the head, and an empty token would fail IsToken
    // anyway.
    if (payload.size() < 3)
        return std::nullopt;
    const QByteArray rest = payload.mid(2);
    Message m;
    switch (static_cast<quint8>(payload[1])) {
    case 0: {
        const QList<QByteArray> fields = rest.split('\0');
        // More than five fields are accepted: the description is always the last field, so extra
        // NULs only shift what counts as the description.
        if (fields.size() < 5)
            return std::nullopt;
        bool ok = false;
        m.offer = {fields[0], fields[1], fields[2], fields[3].toLongLong(&ok), fields.constLast()};
        // toLongLong would take "+5" or "-0", so an explicit sign is refused here to allow only
        // bare digits.
        if (!ok || m.offer.size < 0 || fields[3].startsWith('+') || fields[3].startsWith('-'))
            return std::nullopt;
        m.code = Code::Offer;
        m.token = m.offer.token;
        break;
    }
    case 1:
        m.code = Code::Decline;
        m.token = rest;
        break;
    case 2:
        m.code = Code::Abort;
        m.token = rest;
        break;
    default:
        return std::nullopt;
    }
    // The token is checked for every code, so a decline or abort with a malformed token is dropped
    // like a bad offer.
    if (!IsToken(m.token))
        return std::nullopt;
    return m;
}

QByteArray NewToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // Sixteen random bytes become 32 lowercase hexadecimal digits.
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

std::optional<Endpoint> ParseEndpoint(const QByteArray& address)
{
    // The last colon splits host from port, so "[::1]:8080" gives host "[::1]" and port "8080"; a
    // colon at position 0 or none at all means no host.
    const qsizetype colon = address.lastIndexOf(':');
    if (colon <= 0)
        return std::nullopt;
    QByteArray host = address.left(colon);
    const QByteArray portText = address.mid(colon + 1);
    // The brackets written by EndpointText around an IPv6 address are stripped before parsing.
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // toUInt accepts a leading '+', so it is refused separately; port 0 is also refused.
    if (!ok || port < 1 || port > 65535 || portText.startsWith('+'))
        return std::nullopt;
    // QHostAddress takes only literal addresses: nothing here ever resolves a name.
    QHostAddress parsed;
    // A scoped IPv6 address such as one ending in "%eth0" is refused.
    if (host.isEmpty() || !parsed.setAddress(QString::fromLatin1(host)) || !parsed.scopeId().isEmpty())
        return std::nullopt;
    return Endpoint{parsed, static_cast<quint16>(port)};
}

QByteArray EndpointText(const QHostAddress& host, quint16 port)
{
    const QByteArray ip = host.toString().toLatin1();
    const bool v6 = host.protocol() == QAbstractSocket::IPv6Protocol;
    // IPv6 is bracketed so that ParseEndpoint's last-colon split separates the port from the
    // address's own colons.
    return (v6 ? '[' + ip + ']' : ip) + ':' + QByteArray::number(port);
}

std::optional<QString> SafeFileName(const QByteArray& offered)
{
    // A leading dot also rules out "." and "..".
    if (offered.isEmpty() || offered.size() > kMaxNameBytes || offered.startsWith('.'))
        return std::nullopt;
    for (char c : offered) {
        const auto b = static_cast<quint8>(c);
        // A byte of 0x80 or above is allowed and becomes a character through Text1252::ToUnicode.
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\')
            return std::nullopt;
    }
    return Text1252::ToUnicode(offered);
}

std::optional<QString> FreeTarget(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    // The suffix is after the last dot: "report.tar.gz" yields "report.tar (2).gz"; a name with no
    // suffix, such as "README", yields "README (2)".
    const QString suffix = info.suffix().isEmpty() || base.isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QString stem = suffix.isEmpty() ? name : base;
    // At most 999 candidates are tried: the name itself, then "(2)" up to "(999)".
    for (int n = 1; n <= 999; ++n) {
        const QString candidate = n == 1 ? name : stem + QStringLiteral(" (%1)").arg(n) + suffix;
        const QString path = dir.absoluteFilePath(candidate);
        // The checked name cannot leave the folder; this holds even if that check ever slips.
        if (QFileInfo(path).absolutePath() != dir.absolutePath())
            return std::nullopt;
        if (!QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

QByteArray SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QByteArray::number(bytes) + " bytes";
    // 1536 bytes gives 1.5 and "1.5kb"; 1048576 bytes gives 1024 kb, which is not below 1024, so
    // it becomes "1mb".
    const bool kb = bytes / 1024.0 < 1024;
    const double value = kb ? bytes / 1024.0 : bytes / 1048576.0;
    // Two decimals, halves to even (the default rounding mode), no trailing zeros.
    QByteArray text = QByteArray::number(std::nearbyint(value * 100) / 100, 'f', 2);
    // "2.50" becomes "2.5" and "3.00" becomes "3.", then "3" below; 1048575 bytes rounds to
    // "1024kb" because the unit is chosen before rounding.
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text + (kb ? "kb" : "mb");
}

} // namespace Transfer
