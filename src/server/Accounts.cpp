#include "server/Accounts.h"

#include "server/Room.h"
#include "wire/YmsgAuth.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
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

} // namespace

std::optional<Accounts> Accounts::Load(const QString& path, int maxNameLength, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + u": "_s + file.errorString();
        return std::nullopt;
    }
    // The messenger keys are password-equivalents: nobody but the owner may read them.
    const auto open =
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (QFileInfo(path).permissions() & open) {
        *error = path + u": others may read or change it; make it owner-only (chmod 600)"_s;
        return std::nullopt;
    }
    Accounts accounts;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split(':');
        const QByteArray& name = parts[0];
        const QByteArray hash = parts.value(1);
        const bool keys = parts.size() == 4 && parts[2].size() == 24 && parts[3].size() == 24;
        if ((parts.size() != 2 && !keys) || !ValidUserName(name, maxNameLength) || !hash.startsWith('$')) {
            *error = path + u":"_s + QString::number(lineNumber) +
                u": expected name:hash or name:hash:H1:H2 with a crypt hash"_s;
            return std::nullopt;
        }
        accounts.entries_.insert(name.toLower(), Entry{hash, parts.value(2), parts.value(3)});
    }
    return accounts;
}

bool Accounts::Verify(QByteArrayView name, QByteArrayView password) const
{
    // An unknown name is checked against a hash of its own, so its answer takes as long.
    static const QByteArray dummy = Hash("no account has this password");
    const auto it = entries_.constFind(name.toByteArray().toLower());
    const QByteArray& hash = it == entries_.constEnd() ? dummy : it->hash;
    const QByteArray computed = CryptWith(password, hash);
    return it != entries_.constEnd() && !computed.isEmpty() && SameBytes(computed, hash);
}

QByteArray Accounts::Mark(QByteArrayView name) const
{
    const auto it = entries_.constFind(name.toByteArray().toLower());
    if (it == entries_.constEnd())
        return {};
    return QCryptographicHash::hash(it->hash + it->h1 + it->h2, QCryptographicHash::Sha256).toHex().left(32);
}

bool Accounts::HasMessengerKeys(QByteArrayView name) const
{
    const auto it = entries_.constFind(name.toByteArray().toLower());
    return it != entries_.constEnd() && !it->h1.isEmpty();
}

bool Accounts::VerifyMessenger(
    QByteArrayView name, QByteArrayView challenge, QByteArrayView r6, QByteArrayView r96) const
{
    const QByteArray key = name.toByteArray().toLower();
    const auto it = entries_.constFind(key);
    const bool keys = it != entries_.constEnd() && !it->h1.isEmpty();
    // A name without keys is answered after the same work as one with them.
    static const QByteArray dummy = AuthKeyOf("no account has this password");
    const auto expected = YmsgAuthResponse(key, keys ? it->h1 : dummy, keys ? it->h2 : dummy, challenge);
    return keys && expected && SameBytes(expected->r6, r6.toByteArray()) && SameBytes(expected->r96, r96.toByteArray());
}

QByteArray Accounts::Md5Crypt(QByteArrayView password, const QByteArray& salt)
{
    return salt.startsWith("$1$") ? CryptWith(password, salt) : QByteArray();
}

QByteArray Accounts::AccountFields(QByteArrayView password, const QByteArray& messengerSalt)
{
    const QByteArray hash = Hash(password);
    const QByteArray crypted = Md5Crypt(password, messengerSalt);
    if (hash.isEmpty() || crypted.isEmpty())
        return {};
    return hash + ':' + AuthKeyOf(password) + ':' + AuthKeyOf(crypted);
}

QByteArray Accounts::Hash(QByteArrayView password)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random source asks libxcrypt for bytes from the system's generator.
    if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting))
        return {};
    return CryptWith(password, QByteArray(setting));
}
