#pragma once
// Remembered passwords in the desktop keyring (Secret Service / KWallet through QtKeychain).

#include "session/SecretStore.h"

class KeychainSecretStore : public SecretStore {
public:
    // unavailable runs once, the first time the keyring cannot be reached.
    explicit KeychainSecretStore(std::function<void()> unavailable);

    void Write(const QString& key, const QByteArray& secret, std::function<void(bool ok)> done) override;
    void Read(const QString& key, std::function<void(std::optional<QByteArray>)> done) override;
    void Remove(const QString& key) override;

private:
    void Unreachable();

    std::function<void()> unavailable_;
    bool told_ = false;
};
