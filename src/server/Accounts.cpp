#include "server/Accounts.h"

#include "server/Room.h"

#include <QFile>
#include <crypt.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// crypt_r of the password with the settings (algorithm and salt) of the stored hash.
QByteArray CryptWith(QByteArrayView password, const QByteArray& setting)
{
    if (password.contains('\0'))
        return {};
    auto data = std::make_unique<crypt_data>();
    const QByteArray pw = password.toByteArray();
    const char* out = crypt_r(pw.constData(), setting.constData(), data.get());
    // libxcrypt marks a failure with a string starting with '*'.
    if (!out || out[0] == '*')
        return {};
    return QByteArray(out);
}

// Compares in time that depends only on the lengths, so a guess learns nothing from timing.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    quint8 diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<quint8>(a[i]) ^ static_cast<quint8>(b[i]);
    return diff == 0;
}

}  // namespace

std::optional<Accounts> Accounts::Load(const QString& path, int maxNameLength, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + u": "_s + file.errorString();
        return std::nullopt;
    }
    Accounts accounts;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon);
        const QByteArray hash = line.mid(colon + 1);
        if (colon < 0 || !ValidUserName(name, maxNameLength) || !hash.startsWith('$') || hash.contains(':')) {
            *error = path + u":"_s + QString::number(lineNumber) + u": expected name:hash with a crypt hash"_s;
            return std::nullopt;
        }
        accounts.hashes_.insert(name.toLower(), hash);
    }
    return accounts;
}

bool Accounts::Verify(QByteArrayView name, QByteArrayView password) const
{
    const auto it = hashes_.constFind(name.toByteArray().toLower());
    if (it == hashes_.constEnd())
        return false;
    const QByteArray computed = CryptWith(password, *it);
    return !computed.isEmpty() && SameBytes(computed, *it);
}

QByteArray Accounts::Hash(QByteArrayView password)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random source asks libxcrypt for bytes from the system's generator.
    if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting))
        return {};
    return CryptWith(password, QByteArray(setting));
}
