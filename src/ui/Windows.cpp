/*
 * Owns and wires the client's top-level windows: the chat window, logon dialog and background
 * window, plus the logon flow and alias retrieval. It installs handoffs into the messenger and
 * chat code so that a refused logon or a log-off by the server brings the logon dialog back, and
 * clears them on destruction. Logging on, entering chat, preferences and closing the logon dialog
 * all pass through its slots, and the background window's timer turns a pending close into program
 * exit.
 */
#include "ui/Windows.h"

#include "session/AliasRetrieval.h"
#include "session/Logon.h"
#include "client/VovuClient.h"
#include "dispatch/ChatHandoffs.h"
#include "display/DisplayPipeline.h"
#include "messenger/Messenger.h"
#include "ichat/IchatSession.h"
#include "ui/AliasRetrievalDialog.h"
#include "ui/PreferencesDialog.h"
#include "ui/WindowGeometry.h"
#include "users/RoomUserList.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The logon dialog comes back after a refused logon or a log-off by the server, on every kind.
void BackToLogon(LogonDialog& logon)
{
    logon.ShowLogonDialog();
    logon.raise();
}

class WindowMessengerHandoffs : public MainViewMessengerHandoffs {
public:
    WindowMessengerHandoffs(DisplayPipeline& display, LogonDialog& logon)
        : MainViewMessengerHandoffs(display), logon_(logon)
    {
    }
    void ShowLogonDialog() override { BackToLogon(logon_); }

private:
    LogonDialog& logon_;
};

class WindowChatHandoffs : public MainViewHandoffs {
public:
    WindowChatHandoffs(DisplayPipeline& display, LogonDialog& logon) : MainViewHandoffs(display), logon_(logon) {}
    void ShowLogonDialog() override { BackToLogon(logon_); }

private:
    LogonDialog& logon_;
};

}  // namespace

Windows::Windows(VovuClient& client)
    : client_(client),
      chat_(client),
      logon_(client),
      background_(client),
      logonFlow_(std::make_unique<::Logon>(client)),
      retrieval_(std::make_unique<AliasRetrieval>(client, *logonFlow_))
{
    messengerHandoffs_ = std::make_unique<WindowMessengerHandoffs>(client.Display(), logon_);
    // The client keeps only the raw pointer; the destructor clears it before the owned handoffs
    // are destroyed.
    client.Messenger().SetHandoffs(messengerHandoffs_.get());
    chatHandoffs_ = std::make_unique<WindowChatHandoffs>(client.Display(), logon_);
    client.SetHandoffs(chatHandoffs_.get());
    client.Messenger().Follow(*logonFlow_);
    connect(&logon_, &LogonDialog::LogOnPressed, this, &Windows::LogOnPressed);
    connect(&logon_, &LogonDialog::AliasesWanted, this, &Windows::OpenAliasRetrieval);
    connect(retrieval_.get(), &AliasRetrieval::Retrieved, this, [this] {
        // After a retrieval, the alias list is refilled and the dialog shown again.
        logon_.FillAliasList();
        logon_.show();
    });
    connect(&logon_, &LogonDialog::CloseRequested, this, &Windows::LogonDialogClosing);
    connect(&logon_, &LogonDialog::ChatViewFontChosen, &chat_, &ChatWindow::SetViewFont);
    connect(&logon_, &LogonDialog::ReadAloudMenuShown, chat_.ReadAloudAction(), &QAction::setVisible);
    connect(&chat_, &ChatWindow::ExitTimerWanted, &background_, &BackgroundWindow::StartTimer);
    connect(&client.Ichat(), &IchatSession::LogonRefused, this, [this] { BackToLogon(logon_); });
    connect(&client, &VovuClient::LogonDialogWanted, this, [this] { BackToLogon(logon_); });
    connect(logon_.PreferencesButton(), &QPushButton::clicked, this, &Windows::OpenPreferences);
    connect(&chat_, &ChatWindow::PreferencesWanted, this, &Windows::OpenPreferences);
    logon_.setObjectName(QStringLiteral("LogonDialog"));
    WindowGeometry::Remember(&logon_, client.UserStore());
}

PreferencesDialog& Windows::Preferences()
{
    // Created once on first use; applying reloads the display, user-list and chat-window settings.
    if (!preferences_) {
        preferences_ = std::make_unique<PreferencesDialog>(client_);
        WindowGeometry::Remember(preferences_.get(), client_.UserStore());
        connect(preferences_.get(), &PreferencesDialog::Applied, this, [this] {
            client_.Display().LoadSettings();
            client_.UserList().LoadSettings();
            chat_.ApplySettings();
        });
    }
    return *preferences_;
}

void Windows::OpenPreferences()
{
    PreferencesDialog& dialog = Preferences();
    // Loading on each opening makes the dialog show the current settings rather than edits left
    // from a cancelled session.
    dialog.Load();
    dialog.show();
    dialog.raise();
}

Windows::~Windows()
{
    client_.Messenger().SetHandoffs(nullptr);
    client_.SetHandoffs(nullptr);
}

void Windows::LogOnPressed()
{
    // A pending exit tick is stopped so that logging on again cannot be cut short by a quit.
    background_.StopTimer();
    logonFlow_->LogOn(logon_.Form(), *this);
}

void Windows::SetChatTitle(const QString& title)
{
    chat_.SetBaseTitle(title);
}

void Windows::EnterChat()
{
    // A full-screen window is left as it is; WindowState 2, saved when the window was maximized,
    // reopens it maximized.
    if (!chat_.isFullScreen()) {
        if (client_.UserValue(UserSetting::WindowState).toInt() == 2)
            chat_.showMaximized();
        else
            chat_.show();
    }
    chat_.Input()->setFocus();
    logon_.hide();
}

void Windows::OpenAliasRetrieval()
{
    // Created once, parented to the logon dialog, then reused.
    if (!aliasDialog_)
        aliasDialog_ = new AliasRetrievalDialog(*retrieval_, &logon_);
    aliasDialog_->show();
    aliasDialog_->raise();
}

void Windows::Start()
{
    // The size is set before startup so the chat window has it when first shown.
    chat_.ApplyStoredGeometry();
    Startup::Run(client_, logon_);
}

void Windows::LogonDialogClosing()
{
    VovuSession& session = client_.Session();
    // A second close while already closing does nothing.
    if (session.Closing)
        return;
    session.Closing = true;
    // In three seconds BackgroundWindow::Tick quits the program, but only if Closing is still true
    // then.
    background_.StartTimer();
    // With the chat window up, closing the dialog only hides it and the program goes on.
    if (chat_.isVisible()) {
        // Resetting Closing makes that pending tick return without quitting.
        session.Closing = false;
        logon_.hide();
    }
}
