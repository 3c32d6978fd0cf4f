#pragma once
// The accounts file: one line per user, "name:hash" or "name:hash:H1:H2". The hash is a crypt(3)
// string with a random salt ("$6$..." or "$y$..."), never the password itself; it checks the
// passwords that room-chat and web sign-ins send. H1 and H2 are the two keys the messenger's
// challenge-response is checked with (H1 from the password, H2 from its MD5-crypt with the
// server's salt); an account without them cannot sign in on the messenger door. The keys are
// password-equivalents for the messenger, so the file must be readable by its owner only: Load
// refuses a file that others may read or write. Blank lines and lines starting with '#' are
// skipped.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

class Accounts {
public:
    // Nothing, with a message naming the line, when the file cannot be read or a line is not a
    // valid "name:hash" pair.
    static std::optional<Accounts> Load(const QString& path, int maxNameLength, QString* error);

    bool Has(QByteArrayView name) const { return entries_.contains(name.toByteArray().toLower()); }

    // True when the name has an account and the password matches its hash. Names compare
    // without regard to case. A name without an account costs the same time as one with it.
    bool Verify(QByteArrayView name, QByteArrayView password) const;
    // Changes whenever the account's password does; empty for a name without an account.
    QByteArray Mark(QByteArrayView name) const;

    // True when the name has messenger keys and r6 and r96 are the answers to the challenge.
    bool VerifyMessenger(QByteArrayView name, QByteArrayView challenge, QByteArrayView r6, QByteArrayView r96) const;
    bool HasMessengerKeys(QByteArrayView name) const;

    // A new "$6$" hash of the password with a fresh random salt; empty when it cannot be made
    // (a password holding a NUL byte).
    static QByteArray Hash(QByteArrayView password);
    // "hash:H1:H2" for an accounts line, H2 made with the messenger salt ("$1$" and up to eight
    // characters); empty when it cannot be made.
    static QByteArray AccountFields(QByteArrayView password, const QByteArray& messengerSalt);
    // MD5-crypt of the password with a "$1$" salt; empty when it cannot be made.
    static QByteArray Md5Crypt(QByteArrayView password, const QByteArray& salt);

    qsizetype size() const { return entries_.size(); }

private:
    struct Entry {
        QByteArray hash;
        QByteArray h1;
        QByteArray h2;
    };
    QHash<QByteArray, Entry> entries_; // lower-case name -> its secrets
};
