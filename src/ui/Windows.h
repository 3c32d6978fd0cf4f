#pragma once
// The windows of one client and how they hand over to each other at start-up and at closing.

#include "ui/BackgroundWindow.h"
#include "ui/ChatWindow.h"
#include "ui/LogonDialog.h"

#include <memory>

class AliasRetrieval;
class MainViewMessengerHandoffs;
class MainViewHandoffs;
class AliasRetrievalDialog;
class PreferencesDialog;
class Logon;
class VovuClient;

class Windows : public QObject, public LogonView {
    Q_OBJECT
public:
    explicit Windows(VovuClient& client);
    ~Windows() override;

    // Runs start-up: the logon dialog ends up waiting for the user.
    void Start();

    LogonDialog& Logon() { return logon_; }
    ChatWindow& Chat() { return chat_; }
    BackgroundWindow& Background() { return background_; }
    ::Logon& LogonFlow() { return *logonFlow_; }
    AliasRetrievalDialog* AliasDialog() const { return aliasDialog_; }
    // The preferences dialog, made when first asked for.
    PreferencesDialog& Preferences();
    void OpenPreferences();

    // LogonView
    void SetChatTitle(const QString& title) override;
    void EnterChat() override;
    void OpenAliasRetrieval() override;

private:
    void LogonDialogClosing();
    void LogOnPressed();

    VovuClient& client_;
    ChatWindow chat_;
    LogonDialog logon_;
    BackgroundWindow background_;
    std::unique_ptr<::Logon> logonFlow_;
    std::unique_ptr<AliasRetrieval> retrieval_;
    std::unique_ptr<MainViewMessengerHandoffs> messengerHandoffs_;
    std::unique_ptr<MainViewHandoffs> chatHandoffs_;
    AliasRetrievalDialog* aliasDialog_ = nullptr;
    std::unique_ptr<PreferencesDialog> preferences_;
};
