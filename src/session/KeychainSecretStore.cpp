/*
 * Keeps remembered passwords as binary data under one service name in the desktop keyring through
 * QtKeychain jobs, each started at once and answered later by its finished signal. Write and Read
 * report failures through Unreachable, which calls the unavailable callback only the first time
 * for this store, whatever the key. Write counts every error as an unreachable keyring; Read only
 * the errors KeyringMissing lists, and gives done nothing on any failure. Remove starts its job
 * and reports nothing back.
 */
#include "session/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("VesperVovu");

// The errors taken as a keyring that cannot be used; any other read error, such as a missing
// entry, only yields no password.
bool KeyringMissing(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError ||
        e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser;
}

// What the user is told: a keyring they chose not to open is not one that cannot be reached.
QString WhyNot(QKeychain::Error e)
{
    return e == QKeychain::AccessDeniedByUser
        ? QStringLiteral("The desktop keyring was not opened, so passwords will not be remembered in this run.")
        : QStringLiteral("No desktop keyring could be reached, so passwords will not be remembered.");
}

} // namespace

KeychainSecretStore::KeychainSecretStore(std::function<void(const QString& why)> unavailable)
    : unavailable_(std::move(unavailable))
{ }

void KeychainSecretStore::Unreachable(int error)
{
    // told_ is shared by all jobs of this store, so a second failing job, even for another key,
    // tells the user nothing.
    if (told_)
        return;
    told_ = true;
    if (unavailable_)
        unavailable_(WhyNot(static_cast<QKeychain::Error>(error)));
}

void KeychainSecretStore::Write(const QString& key, const QByteArray& secret, std::function<void(bool)> done)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setBinaryData(secret);
    // The handler uses this, so the store has to outlive every job it starts.
    QObject::connect(job, &QKeychain::Job::finished, [this, done = std::move(done)](QKeychain::Job* j) {
        const bool ok = j->error() == QKeychain::NoError;
        // Unlike Read, any write error, whatever its kind, reaches Unreachable.
        if (!ok)
            Unreachable(j->error());
        if (done)
            done(ok);
    });
    job->start();
}

void KeychainSecretStore::Read(const QString& key, std::function<void(std::optional<QByteArray>)> done)
{
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [this, done = std::move(done)](QKeychain::Job* j) {
        // The job that finished is the ReadPasswordJob connected above, so the cast holds.
        const auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        if (read->error() == QKeychain::NoError) {
            done(read->binaryData());
            return;
        }
        // done still gets nullopt for errors outside KeyringMissing, with nothing told to the
        // user.
        if (KeyringMissing(read->error()))
            Unreachable(read->error());
        done(std::nullopt);
    });
    job->start();
}

void KeychainSecretStore::Remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    // No handler is connected: the outcome of the removal is never seen.
    job->start();
}
