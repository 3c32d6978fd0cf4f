/*
 * Shows one received invitation as plain, line-broken text and turns its three buttons into
 * signals or a close. The dialog keeps a copy of the invitation it shows, so both signals carry
 * that copy and not the one it was built from. Show can be called again on a live dialog to swap
 * in a newer invitation. The dialog deletes itself when closed.
 */
#include "ui/rooms/InviteDialog.h"

#include "ui/rooms/RoomListWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// An invitation's text is the sender's: a window shows a sensible part of it.
constexpr qsizetype kMaxShown = 600;
}

InviteDialog::InviteDialog(const Invitation& invitation, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Invite Request"));
    // Any close, by Accept, Refuse or the title bar, deletes the dialog, so nothing may keep a raw
    // pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setMinimumWidth(320);
    accept_ = new QPushButton(QStringLiteral("Accept"), this);
    auto* refuse = new QPushButton(QStringLiteral("Refuse"), this);
    auto* pm = new QPushButton(QStringLiteral("PM User"), this);
    connect(accept_, &QPushButton::clicked, this, [this] {
        // The signal goes out before close(), and close() deletes the dialog, so listeners get
        // invitation_ while it still exists.
        emit Accepted(invitation_);
        close();
    });
    connect(refuse, &QPushButton::clicked, this, &QDialog::close);
    connect(pm, &QPushButton::clicked, this, [this] { emit PmWanted(invitation_.inviter); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(accept_);
    buttons->addWidget(refuse);
    buttons->addWidget(pm);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);
    Show(invitation);
}

void InviteDialog::Show(const Invitation& invitation)
{
    // The buttons' lambdas read invitation_, so a later Show changes which invitation Accept and
    // PM User act on.
    invitation_ = invitation;
    // Line breaks of the text stay; other control characters show as blanks.
    const QByteArray text = invitation.text.trimmed().isEmpty()
        ? invitation.inviter + " invites you to " + invitation.room
        : invitation.text;
    QStringList shown;
    // Only the first kMaxShown bytes are kept, and CR LF pairs become LF before the split. Each
    // line then goes through ShownName, so a lone CR shows as a blank. For example, "hi\r\nthere"
    // shows as the two lines "hi" and "there".
    for (const QByteArray& line : text.left(kMaxShown).replace("\r\n", "\n").split('\n'))
        shown.append(ShownName(line));
    text_->setText(shown.join(u'\n'));
}
