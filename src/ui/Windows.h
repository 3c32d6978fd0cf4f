#pragma once
// The windows of one client and how they hand over to each other at start-up and at closing.

#include "ui/BackgroundWindow.h"
#include "ui/ChatWindow.h"
#include "ui/LogonDialog.h"

class VovuClient;

class Windows : public QObject {
    Q_OBJECT
public:
    explicit Windows(VovuClient& client);

    // Runs start-up: the logon dialog ends up waiting for the user.
    void Start();

    LogonDialog& Logon() { return logon_; }
    ChatWindow& Chat() { return chat_; }
    BackgroundWindow& Background() { return background_; }

private:
    void LogonDialogClosing();

    VovuClient& client_;
    ChatWindow chat_;
    LogonDialog logon_;
    BackgroundWindow background_;
};
