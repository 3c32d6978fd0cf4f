#pragma once
// "Invite Request": one invitation, from one inviter. "Accept" joins the room, "Refuse" closes,
// "PM User" starts a private message to the inviter. A newer invitation of the same inviter
// replaces the one shown.

#include "rooms/Invitations.h"

#include <QDialog>

class QLabel;
class QPushButton;

class InviteDialog : public QDialog {
    Q_OBJECT
public:
    explicit InviteDialog(const Invitation& invitation, QWidget* parent = nullptr);
    void Show(const Invitation& invitation);
    const Invitation& Current() const { return invitation_; }
    QLabel* Text() const { return text_; }
    QPushButton* AcceptButton() const { return accept_; }

signals:
    void Accepted(const Invitation& invitation);
    void PmWanted(const QByteArray& inviter);

private:
    Invitation invitation_;
    QLabel* text_ = nullptr;
    QPushButton* accept_ = nullptr;
};
