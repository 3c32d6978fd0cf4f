#pragma once
// One client for a fuzz target, on a temporary profile, made once per process and kept until it
// ends: a packet may have started a reconnect, whose host lookup must not be torn down after Qt's
// own globals at exit.

#include "client/VovuClient.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"

#include <QGuiApplication>
#include <QTemporaryDir>

struct FuzzClient {
    static FuzzClient& Get()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        // The display reads the desktop's palette, so the application is a GUI one, off screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
        static auto* client = new FuzzClient;
        return *client;
    }

    QTemporaryDir dir;
    NullPrompter prompter;
    MemorySecretStore secrets;
    VovuClient client{ProfilePaths::ForProfile(dir.path()), prompter, secrets};
};
