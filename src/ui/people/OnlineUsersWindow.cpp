/*
 * Shows the room's online users in a list backed by the OnlineUsers model, and turns each button
 * into a call on OnlineUsers with the row that is current. Every non-spontaneous show asks
 * OnlineUsers for a fresh list and decides whether Invite is offered; the model refills the list,
 * not this window.
 */
#include "ui/people/OnlineUsersWindow.h"

#include "ui/common/SelectionButtons.h"
#include "users/OnlineUsers.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

OnlineUsersWindow::OnlineUsersWindow(OnlineUsers& online, QWidget* parent) : QDialog(parent), online_(online)
{
    setWindowTitle(QStringLiteral("Chatters Online"));
    list_ = new QListView(this);
    list_->setModel(&online.Model());
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);

    auto* buttons = new QHBoxLayout;
    // Each button is bound to one OnlineUsers member taking a row. The row is read at click time,
    // so it is whatever is current then, or -1 when nothing is.
    const auto button = [this, buttons](const QString& caption, void (OnlineUsers::*act)(int)) {
        auto* b = new QPushButton(caption, this);
        connect(b, &QPushButton::clicked, this, [this, act] { (online_.*act)(CurrentRow()); });
        buttons->addWidget(b);
        return b;
    };
    QAbstractButton* gotoUser = button(QStringLiteral("Goto User"), &OnlineUsers::GotoUser);
    invite_ = button(QStringLiteral("Invite User"), &OnlineUsers::InviteUser);
    QAbstractButton* profile = button(QStringLiteral("Profile"), &OnlineUsers::ShowProfile);
    QAbstractButton* pm = button(QStringLiteral("PM User"), &OnlineUsers::StartPm);
    ActOnSelection(list_, {gotoUser, invite_, profile, pm}, tr("a user in the list"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    // A double-click starts a private message for the clicked row, not the current one.
    connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex& at) { online_.StartPm(at.row()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
}

int OnlineUsersWindow::CurrentRow() const
{
    return list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
}

void OnlineUsersWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after a minimise; skipping
    // them avoids another request.
    if (event->spontaneous())
        return;
    invite_->setVisible(online_.CanInvite());
    online_.Request();
}
