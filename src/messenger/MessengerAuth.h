#pragma once
// The messenger authentication as the client runs it: MD5-crypt of the password with the salt
// of "vset.ini", the two keys, and the answer to the server's challenge (wire/YmsgAuth.h).

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

class SessionContext;

// The MD5-based crypt ("$1$", the salt cut to eight characters, 1000 rounds): "$1$salt$" and 22
// characters. Nothing for a salt that is not a "$1$" salt or a password holding a zero byte
// (which the crypt function would cut short).
std::optional<QByteArray> MD5Crypt(QByteArrayView password, QByteArrayView salt);

// Lets the session answer challenges (command 212) from its login id and password.
void InstallMessengerAuth(SessionContext& client);
