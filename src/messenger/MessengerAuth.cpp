/*
 * Computes an MD5 crypt of the password through crypt_r, and installs on the session an
 * authenticator that answers a server challenge from the login id, the password and that crypt.
 * Any failure along the way gives no answer.
 */
#include "messenger/MessengerAuth.h"

#include "session/SessionContext.h"
#include "wire/YmsgAuth.h"

#include <crypt.h>

#include <cstring>
#include <memory>

std::optional<QByteArray> MD5Crypt(QByteArrayView password, QByteArrayView salt)
{
    // crypt_r takes C strings, so a zero byte would silently cut either input short; such input is
    // refused instead.
    if (!salt.startsWith("$1$") || password.contains('\0') || salt.contains('\0'))
        return std::nullopt;
    const QByteArray key = password.toByteArray();
    const QByteArray setting = salt.toByteArray();
    // crypt_data is large (tens of KB): not on the stack.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* result = crypt_r(key.constData(), setting.constData(), data.get());
    // A null result, or one that does not start with "$1$", means the method was not applied.
    if (!result || std::strncmp(result, "$1$", 3) != 0)
        return std::nullopt;
    return QByteArray(result);
}

void InstallMessengerAuth(SessionContext& client)
{
    SessionContext* c = &client;
    client.SetMessengerAuthenticator([c](const QByteArray& challenge) -> std::optional<MessengerAuthAnswer> {
        const VovuSession& s = c->Session();
        const SettingKey& k = Setting::MessengerCryptSalt;
        // A salt read from the settings that does not start with "$1$" is replaced by the
        // setting's default.
        QByteArray salt = c->VSet(k.section, k.key, k.def.toByteArray()).trimmed();
        if (!salt.startsWith("$1$"))
            salt = k.def.toByteArray();
        const auto crypted = MD5Crypt(s.Password, salt);
        if (!crypted)
            return std::nullopt;
        // Both keys are derived, one from the plain password and one from its crypt, and
        // YmsgAuthResponse combines them with the challenge.
        const auto answer = YmsgAuthResponse(s.LoginId, AuthKeyOf(s.Password), AuthKeyOf(*crypted), challenge);
        if (!answer)
            return std::nullopt;
        return MessengerAuthAnswer{answer->r6, answer->r96};
    });
}
