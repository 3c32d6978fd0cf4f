#pragma once
// A client on its own temporary profile folder, with recording fakes for the desktop.

#include "support/RecordingPrompter.h"
#include "session/SecretStore.h"
#include "session/VovuClient.h"

#include <QTemporaryDir>
#include <memory>

struct TestClient {
    TestClient() : client(ProfilePaths::ForProfile(dir.path()), prompter, secrets) {}

    QString ProgramFile(const QString& name) const { return client.Paths().ProgramFile(name); }
    QString ConfigFile(const QString& name) const { return client.Paths().ConfigFile(name); }

    QTemporaryDir dir;
    RecordingPrompter prompter;
    MemorySecretStore secrets;
    VovuClient client;
};
