/*
 * Keeps one PmWindow for each conversation the private-message service opens. Each is a top-level
 * window parented to the chat window, so it is destroyed with the chat window and is found among
 * its direct children. One SendPmDialog is reused for every request. The profile opener is stored
 * so that both existing and later windows get it.
 */
#include "ui/people/PmWindows.h"

#include "client/VovuClient.h"
#include "common/Log.h"
#include "people/PrivateMessages.h"
#include "ui/chat/ChatWindow.h"
#include "ui/chat/ViewMenus.h"
#include "ui/people/SendPmDialog.h"

#include <QStatusBar>

PmWindows::PmWindows(VovuClient& client, ChatWindow& chat) : client_(client), chat_(chat)
{
    PrivateMessages& pms = client.Pms();
    connect(&pms, &PrivateMessages::ConversationOpened, this, &PmWindows::Opened);
    connect(&pms, &PrivateMessages::SendPmDialogWanted, this, [this](const QByteArray& name) {
        // The dialog is built on the first request and reused, so names added to its recipient
        // list stay.
        if (!dialog_)
            dialog_ = new SendPmDialog(client_.Pms(), &chat_);
        dialog_->Open(name);
    });
}

PmWindow* PmWindows::Find(const QByteArray& name) const
{
    PmConversation* c = client_.Pms().Find(name);
    if (!c)
        return nullptr;
    // Only direct children of the chat window are searched, and each is matched by conversation
    // object, not by title.
    for (PmWindow* w : chat_.findChildren<PmWindow*>(QString(), Qt::FindDirectChildrenOnly))
        if (&w->Conversation() == c)
            return w;
    return nullptr;
}

void PmWindows::SetProfileOpener(PmWindow::ProfileOpener open)
{
    openProfile_ = std::move(open);
    for (PmWindow* w : chat_.findChildren<PmWindow*>(QString(), Qt::FindDirectChildrenOnly))
        w->SetProfileOpener(openProfile_);
}

void PmWindows::Opened(PmConversation* conversation)
{
    // Owned by the chat window, so the windows go when it goes; each is a window of its own.
    auto* window = new PmWindow(client_, *conversation, chat_.Smileys() != nullptr, &chat_);
    window->SetProfileOpener(openProfile_);
    connect(window->Menus(), &ViewMenus::StatusText, chat_.statusBar(),
        [this](const QString& text) { chat_.statusBar()->showMessage(text); });
    // An arriving message shows the window without taking the focus, then logs its last line.
    connect(conversation, &PmConversation::MessageArrived, window, [window] {
        window->ShowQuietly();
        const ChatView& transcript = window->Conversation().Transcript();
        qCDebug(lcUi, "\"%s\" shows: %s", window->windowTitle().toUtf8().constData(),
            transcript.LineText(transcript.LineCount() - 1).constData());
    });
    // An explicit request, unlike an arrival, restores, raises and activates the window.
    connect(conversation, &PmConversation::ShowWanted, window, [window] {
        window->show();
        window->showNormal();
        window->raise();
        window->activateWindow();
    });
    window->ShowQuietly();
}
