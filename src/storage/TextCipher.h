#pragma once
// TextCipher (once named CCiphers), the client's own keyed scrambler: transforms bytes position
// by position into as many bytes, and applying it twice with the same key gives the input back (for
// input without zero bytes). It hides remembered proxy passwords, "Crypt" private messages and the
// secure channel's control messages: casual protection, not a real cipher.

#include <QByteArray>
#include <QByteArrayView>

class MemIniFile;
struct SettingKey;

namespace TextCipher {

// The keystream (at most n bytes) derived from the key alone.
QByteArray Keystream(QByteArrayView key, int n = 256);
// Transforms the bytes; an empty key (or a table size below 1) leaves them unchanged.
QByteArray CipherBytes(QByteArrayView bytes, QByteArrayView key, int n = 256);
// The same for stored and sent text, which is bytes already.
inline QByteArray CipherText(QByteArrayView text, QByteArrayView key, int n = 256)
{
    return CipherBytes(text, key, n);
}

// A cipher key from the settings: the stored value, or the catalogue's default when the value is
// empty or missing ("Encryptkey", "SecureChannelKey", "PasswordKey").
QByteArray CipherKey(const MemIniFile& settings, const SettingKey& key);

} // namespace TextCipher
