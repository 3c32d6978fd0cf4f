#include "storage/TextCipher.h"

#include "storage/MemIniFile.h"

#include <QList>

// The formulas are computed in 64-bit integers: the squares and sums overflow 16 bits. "%" is the
// truncating remainder, as the algorithm wants (its sign follows the dividend). A term "x mod 0"
// could only come from a key holding a zero byte, which no key does; it then counts as 0 instead
// of faulting.

namespace {

qint64 Mod(qint64 a, qint64 b)
{
    return b == 0 ? 0 : a % b;
}

// Position p (from 1) of a byte string as an unsigned code, when it exists.
struct Codes {
    QByteArrayView bytes;
    bool Has(qint64 p) const { return p >= 1 && p <= bytes.size(); }
    qint64 operator()(qint64 p) const { return static_cast<quint8>(bytes[p - 1]); }
};

} // namespace

namespace TextCipher {

QByteArray Keystream(QByteArrayView keyBytes, int n)
{
    const Codes key{keyBytes};
    const qint64 len = keyBytes.size();
    QByteArray s;
    if (len == 0 || n < 1)
        return s;
    s.reserve(n);
    qint64 code2 = 0, code = 0, b = 0;
    for (qint64 i = 1; i <= n; ++i) {
        if (i <= len)
            code2 = key(i);
        const qint64 c = i % len;
        if (key.Has(code2 + c))
            code = key(code2 + c);
        if (b != 0)
            b = Mod(b * b, 2 * b);
        const qint64 d = b + (2 * code2 - code) % n;
        const qint64 e = 2 * code2 + 2 * code;
        qint64 f = d + Mod(e, 2 * code2);
        if (code != 0)
            f += e % (2 * code);
        b = f ^ (i % n);
        const qint64 t = b % n + 1;
        if (t >= 0 && t <= 255)
            s.append(static_cast<char>(t));
    }
    return s;
}

QByteArray CipherBytes(QByteArrayView bytes, QByteArrayView keyBytes, int n)
{
    const qint64 len = keyBytes.size();
    if (len == 0 || n < 1)
        return bytes.toByteArray();
    const Codes key{keyBytes};
    const QByteArray stream = Keystream(keyBytes, n);
    const Codes S{stream};

    QByteArray out(bytes.size(), '\0');
    qint64 s1 = 0, s2 = 0, d = 0, c = 0, k = 0;
    for (qint64 j = 1; j <= bytes.size(); ++j) {
        const qint64 in = static_cast<quint8>(bytes[j - 1]);
        const qint64 x = in - 1;
        if (j % len > 0)
            k = key(j % len);
        s2 = (j + s2) % n;
        s1 = (s1 + s2) % n;
        if (s1 > 0 && S.Has(s1) && S.Has(s2))
            d = (S(s1) + d + S(s2)) % n;
        const qint64 q = d + s1;
        if (q > 0 && q <= n && s2 + d <= n && j + d <= n && S.Has(q) && S.Has(j + d) && S.Has(s2 + d))
            c = (S(q) + c + S(j + d) + S(s2 + d)) % n;
        const qint64 cn = c % n;
        const qint64 e = (k ^ j ^ s2 ^ s1 ^ d ^ c) % 255;
        const qint64 l = (s2 ^ e ^ s1 ^ d ^ c) % n;
        const qint64 f = (s1 ^ d ^ c ^ l) % 255;
        const qint64 m = (f ^ d ^ c) % n;
        const qint64 h = (c ^ m) % 255;
        const qint64 o = h + j + s2 + s1 + d + cn;
        const qint64 r = o + s2 + s1 + d + cn;
        const qint64 t = r + s1 + d + cn;
        const qint64 u = t + d + cn;
        const qint64 v = u + cn;
        const qint64 w = v % n;
        const qint64 y = (x ^ w) % n + 1;
        if (y >= 256)
            out[j - 1] = static_cast<char>(in);
        else if (y >= 1)
            out[j - 1] = static_cast<char>(y);
        // Otherwise (a zero input byte) the output byte stays 0.
    }
    return out;
}

QByteArray CipherKey(const MemIniFile& settings, const SettingKey& key)
{
    const QByteArray value = settings.ReadString(key.section, key.key);
    return value.isEmpty() ? key.def.toByteArray() : value;
}

} // namespace TextCipher
