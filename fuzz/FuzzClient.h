#pragma once
// One client for a fuzz target, on a temporary profile, made once per process.

#include "session/Prompter.h"
#include "session/SecretStore.h"
#include "client/VovuClient.h"

#include <QCoreApplication>
#include <QTemporaryDir>

struct FuzzClient {
    static FuzzClient& Get()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        static FuzzClient client;
        return client;
    }

    QTemporaryDir dir;
    NullPrompter prompter;
    MemorySecretStore secrets;
    VovuClient client{ProfilePaths::ForProfile(dir.path()), prompter, secrets};
};
