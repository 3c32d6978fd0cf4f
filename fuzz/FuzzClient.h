#pragma once
// One client for a fuzz target, on a temporary profile, made once per process.

#include "session/Prompter.h"
#include "session/SecretStore.h"
#include "client/VovuClient.h"

#include <QGuiApplication>
#include <QTemporaryDir>

struct FuzzClient {
    static FuzzClient& Get()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        // The display asks the application for its palette: a Gui application, without a screen.
        static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
        (void)offscreen;
        static QGuiApplication app(argc, argv);
        static FuzzClient client;
        return client;
    }

    QTemporaryDir dir;
    NullPrompter prompter;
    MemorySecretStore secrets;
    VovuClient client{ProfilePaths::ForProfile(dir.path()), prompter, secrets};
};
