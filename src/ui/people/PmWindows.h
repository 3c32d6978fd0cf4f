#pragma once
// The private-message windows of one client: a window for each conversation the road of private
// messages opens, the "Send PM" dialog, and the profile button's opener for all of them.

#include "ui/people/PmWindow.h"

#include <QObject>

class ChatWindow;
class PmConversation;
class SendPmDialog;
class VovuClient;

class PmWindows : public QObject {
    Q_OBJECT
public:
    PmWindows(VovuClient& client, ChatWindow& chat);

    // The window of a conversation (any case of the name), or none.
    PmWindow* Find(const QByteArray& name) const;
    SendPmDialog* Dialog() const { return dialog_; }
    // The profile window's opener; the profile buttons are off until it is set.
    void SetProfileOpener(PmWindow::ProfileOpener open);

private:
    void Opened(PmConversation* conversation);

    VovuClient& client_;
    ChatWindow& chat_;
    SendPmDialog* dialog_ = nullptr;
    PmWindow::ProfileOpener openProfile_;
};
