#include "ui/Windows.h"

#include "session/VovuClient.h"

#include <QAction>

Windows::Windows(VovuClient& client) : client_(client), chat_(client), logon_(client), background_(client)
{
    connect(&logon_, &LogonDialog::CloseRequested, this, &Windows::LogonDialogClosing);
    connect(&logon_, &LogonDialog::ChatViewFontChosen, &chat_, &ChatWindow::SetViewFont);
    connect(&logon_, &LogonDialog::ReadAloudMenuShown, chat_.ReadAloudAction(), &QAction::setVisible);
    connect(&chat_, &ChatWindow::ExitTimerWanted, &background_, &BackgroundWindow::StartTimer);
}

void Windows::Start()
{
    chat_.ApplyStoredGeometry();
    Startup::Run(client_, logon_);
}

void Windows::LogonDialogClosing()
{
    VovuSession& session = client_.Session();
    if (session.Closing)
        return;
    session.Closing = true;
    background_.StartTimer();
    // With the chat window up, closing the dialog only hides it and the program goes on.
    if (chat_.isVisible()) {
        session.Closing = false;
        logon_.hide();
    }
}
