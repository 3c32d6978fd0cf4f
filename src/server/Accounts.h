#pragma once
// The accounts file: one "name:hash" line per user, the hash a crypt(3) string with a random
// salt ("$6$..." or "$y$..."), never the password itself. Blank lines and lines starting with
// '#' are skipped.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

class Accounts {
public:
    // Nothing, with a message naming the line, when the file cannot be read or a line is not a
    // valid "name:hash" pair.
    static std::optional<Accounts> Load(const QString& path, int maxNameLength, QString* error);

    // True when the name has an account and the password matches its hash. Names compare
    // without regard to case.
    bool Verify(QByteArrayView name, QByteArrayView password) const;

    // A new "$6$" hash of the password with a fresh random salt; empty when it cannot be made
    // (a password holding a NUL byte).
    static QByteArray Hash(QByteArrayView password);

    qsizetype size() const { return hashes_.size(); }

private:
    QHash<QByteArray, QByteArray> hashes_;  // lower-case name -> hash
};
