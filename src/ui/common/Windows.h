#pragma once
// The windows of one client and how they hand over to each other at start-up and at closing.

#include "ui/chat/BackgroundWindow.h"
#include "ui/chat/ChatWindow.h"
#include "ui/logon/LogonDialog.h"

#include <QPointer>
#include <memory>

class AliasRetrieval;
class AliasRetrievalDialog;
class DesktopAlerts;
class PmWindows;
class FileTransfersWindow;
class RoomWindows;
class PreferencesDialog;
class Logon;
class VovuClient;
class WebcamWindow;

class Windows : public QObject {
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
    ::PmWindows& PmWindowsOf() { return *pmWindows_; }
    FileTransfersWindow& Transfers() { return *transfers_; }
    RoomWindows& RoomDialogs() { return *roomWindows_; }
    // The webcam viewers open now, at most kMaxWebcams, one per user.
    static constexpr int kMaxWebcams = 4;
    QList<WebcamWindow*> Webcams() const;
    // "View Webcam": a viewer of the user's webcam, or the one already open for that user.
    WebcamWindow* ViewWebcam(const QByteArray& name);
    // The preferences dialog, made when first asked for.
    PreferencesDialog& Preferences();
    void OpenPreferences();

    // Shows the chat window (its state from "WindowState") and hides the logon dialog.
    void EnterChat();

private:
    void OpenAliasRetrieval();
    void LogonDialogClosing();
    void LogOnPressed();

    VovuClient& client_;
    ChatWindow chat_;
    LogonDialog logon_;
    BackgroundWindow background_;
    std::unique_ptr<::Logon> logonFlow_;
    std::unique_ptr<AliasRetrieval> retrieval_;
    AliasRetrievalDialog* aliasDialog_ = nullptr;
    std::unique_ptr<::PmWindows> pmWindows_;
    std::unique_ptr<DesktopAlerts> alerts_;
    std::unique_ptr<FileTransfersWindow> transfers_;
    std::unique_ptr<RoomWindows> roomWindows_;
    QList<QPointer<WebcamWindow>> webcams_;
    std::unique_ptr<PreferencesDialog> preferences_;
};
