#pragma once
// Remembered passwords live in the desktop keyring, never in a file in the clear. The keyring
// answers later, so reads and writes report through callbacks.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // ok is false when no keyring could take the secret: the password is then not remembered.
    virtual void Write(const QString& key, const QByteArray& secret, std::function<void(bool ok)> done) = 0;
    // Nothing when the key holds no secret or no keyring is reachable.
    virtual void Read(const QString& key, std::function<void(std::optional<QByteArray>)> done) = 0;
    virtual void Remove(const QString& key) = 0;
};

// Keeps secrets for the life of the object only: tests, and runs without a keyring.
class MemorySecretStore : public SecretStore {
public:
    void Write(const QString& key, const QByteArray& secret, std::function<void(bool)> done) override
    {
        secrets_.insert(key, secret);
        if (done)
            done(true);
    }
    void Read(const QString& key, std::function<void(std::optional<QByteArray>)> done) override
    {
        const auto it = secrets_.constFind(key);
        done(it == secrets_.cend() ? std::nullopt : std::optional<QByteArray>(*it));
    }
    void Remove(const QString& key) override { secrets_.remove(key); }

private:
    QHash<QString, QByteArray> secrets_;
};
