#pragma once
// Remembered passwords in the desktop keyring (Secret Service / KWallet through QtKeychain).

#include "session/SecretStore.h"

class KeychainSecretStore : public SecretStore {
public:
    // unavailable runs once, the first time the keyring cannot be reached or is not opened, with
    // what to tell the user.
    explicit KeychainSecretStore(std::function<void(const QString& why)> unavailable);

    void Write(const QString& key, const QByteArray& secret, std::function<void(bool ok)> done) override;
    void Read(const QString& key, std::function<void(std::optional<QByteArray>)> done) override;
    void Remove(const QString& key) override;

private:
    void Unreachable(int error);

    std::function<void(const QString& why)> unavailable_;
    bool told_ = false;
};
