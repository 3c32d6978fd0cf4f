/*
 * Asks to remove one buddy, named in an editable box, from the group set by SetBuddy, and
 * optionally to deny that user as well. AskDenyMessage collects the denial message afterwards, and
 * its callback checks that the buddy list still exists before using it.
 */
#include "ui/people/RemoveBuddyDialog.h"

#include "common/Text1252.h"
#include "people/BuddyList.h"
#include "ui/people/BuddyRequestDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

RemoveBuddyDialog::RemoveBuddyDialog(BuddyList& buddies, QWidget* parent) : QDialog(parent), buddies_(buddies)
{
    setWindowTitle(QStringLiteral("Remove Buddy"));
    name_ = new QLineEdit(this);
    removeMe_ = new QCheckBox(QStringLiteral("Remove me from Their List"), this);
    yes_ = new QPushButton(QStringLiteral("Yes"), this);
    auto* no = new QPushButton(QStringLiteral("No"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes_);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addWidget(new QLabel(QStringLiteral("Will be removed from your buddy list. Are you sure?"), this));
    layout->addWidget(removeMe_);
    layout->addLayout(buttons);
    connect(yes_, &QPushButton::clicked, this, &RemoveBuddyDialog::Yes);
    connect(no, &QPushButton::clicked, this, &QDialog::close);
}

void RemoveBuddyDialog::SetBuddy(const QByteArray& name, const QByteArray& group)
{
    name_->setText(Text1252::ToUnicode(name));
    group_ = group;
    // Each new buddy starts with the box unchecked, so an earlier choice never carries over.
    removeMe_->setChecked(false);
}

void RemoveBuddyDialog::Yes()
{
    // The name is read back from the box, so an edited name is what gets removed, together with
    // the group from the last SetBuddy.
    const QByteArray name = Text1252::FromUnicode(name_->text());
    buddies_.RemoveBuddy(name, group_);
    if (removeMe_->isChecked() && !name.isEmpty()) {
        BuddyList* buddies = &buddies_;
        // The QPointer becomes null if the BuddyList is destroyed before the message is given, and
        // the callback then does nothing.
        QPointer<BuddyList> alive(buddies);
        AskDenyMessage(parentWidget(), QStringLiteral("are removing them"), [alive, name](const QByteArray& message) {
            if (alive)
                alive->Deny(name, message);
        });
    }
    close();
}
