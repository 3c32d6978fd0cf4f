/*
 * Computes the two messenger answers. Byte 15 of the challenge picks one of eight part orders and
 * the byte that chooses a check character. The check character is then prefixed to the key, login
 * id and challenge joined in that order. Each result is hashed with MD5 and cut to 24 characters
 * of the client's 64-character encoding.
 */
#include "wire/YmsgAuth.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
constexpr qsizetype kLine = 76;
constexpr qsizetype kKeyLength = 24;

quint8 At(QByteArrayView bytes, qsizetype i)
{
    return static_cast<quint8>(bytes[i]);
}

enum class Part : quint8 { H, U, C };

struct Order {
    int n; // the challenge byte whose low four bits pick the check character
    Part parts[3];
};

// By the challenge's byte 15 modulo 8.
constexpr Order kOrders[8] = {
    {7, {Part::H, Part::U, Part::C}},
    {9, {Part::U, Part::C, Part::H}},
    {15, {Part::C, Part::H, Part::U}},
    {1, {Part::U, Part::H, Part::C}},
    {3, {Part::H, Part::C, Part::U}},
    {7, {Part::H, Part::U, Part::C}},
    {9, {Part::U, Part::C, Part::H}},
    {15, {Part::C, Part::H, Part::U}},
};

QByteArray Signed(char check, const Order& order, QByteArrayView h, QByteArrayView u, QByteArrayView c)
{
    QByteArray s(1, check);
    for (Part p : order.parts)
        s.append(p == Part::H ? h : p == Part::U ? u : c);
    return s;
}

} // namespace

QByteArray Mac64Encode(QByteArrayView bytes)
{
    QByteArray out;
    // Four characters for each started group of three bytes, plus room for a CR LF per 57 input
    // bytes (one 76-character line) and one more.
    out.reserve((bytes.size() + 2) / 3 * 4 + (bytes.size() / 57 + 1) * 2);
    qsizetype onLine = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype have = std::min<qsizetype>(3, bytes.size() - i);
        const quint32 group = quint32(At(bytes, i)) << 16 | (have > 1 ? quint32(At(bytes, i + 1)) << 8 : 0u) |
            (have > 2 ? quint32(At(bytes, i + 2)) : 0u);
        for (int k = 0; k < 4; ++k)
            out.append(k <= have ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '-');
        onLine += 4;
        // A full line breaks only if more bytes follow. After the loop a shorter last line gets
        // its CR LF, a full last line gets none, and empty input gives just CR LF.
        if (onLine == kLine && i + 3 < bytes.size()) {
            out.append("\r\n");
            onLine = 0;
        }
    }
    if (onLine < kLine)
        out.append("\r\n");
    return out;
}

QByteArray AuthKeyOf(QByteArrayView secret)
{
    // A 16-byte digest is five full groups and one single byte: 22 characters, then "--", then CR
    // LF, which left(24) drops.
    return Mac64Encode(QCryptographicHash::hash(secret, QCryptographicHash::Md5)).left(kKeyLength);
}

bool IsUsableChallenge(QByteArrayView challenge)
{
    return challenge.size() >= 16;
}

std::optional<YmsgAuthAnswer> YmsgAuthResponse(
    QByteArrayView loginId, QByteArrayView h1, QByteArrayView h2, QByteArrayView challenge)
{
    if (!IsUsableChallenge(challenge))
        return std::nullopt;
    // For example, byte 15 = 0x0B gives 3: n is 1 and the order is login id, key, challenge. The
    // check character is the challenge byte at (byte n mod 16), always among the first 16 bytes
    // that IsUsableChallenge guarantees.
    const Order& order = kOrders[At(challenge, 15) % 8];
    const char check = challenge[At(challenge, order.n) % 16];
    return YmsgAuthAnswer{AuthKeyOf(Signed(check, order, h1, loginId, challenge)),
        AuthKeyOf(Signed(check, order, h2, loginId, challenge))};
}
