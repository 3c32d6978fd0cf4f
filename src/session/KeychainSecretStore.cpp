#include "session/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("VesperVovu");

bool KeyringMissing(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError ||
        e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(std::function<void()> unavailable) : unavailable_(std::move(unavailable))
{ }

void KeychainSecretStore::Unreachable()
{
    if (told_)
        return;
    told_ = true;
    if (unavailable_)
        unavailable_();
}

void KeychainSecretStore::Write(const QString& key, const QByteArray& secret, std::function<void(bool)> done)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setBinaryData(secret);
    QObject::connect(job, &QKeychain::Job::finished, [this, done = std::move(done)](QKeychain::Job* j) {
        const bool ok = j->error() == QKeychain::NoError;
        if (!ok)
            Unreachable();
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
        const auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        if (read->error() == QKeychain::NoError) {
            done(read->binaryData());
            return;
        }
        if (KeyringMissing(read->error()))
            Unreachable();
        done(std::nullopt);
    });
    job->start();
}

void KeychainSecretStore::Remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    job->start();
}
