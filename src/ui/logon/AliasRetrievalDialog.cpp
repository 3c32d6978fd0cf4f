/*
 * Shows a form with a user name, a password and a forget option, and hands them to AliasRetrieval
 * while reporting its progress. Start passes the trimmed user and the untrimmed password, both
 * converted with Text1252, and shows at once any problem that Start reports. Busy disables the
 * button, Failed re-enables it, and Retrieved accepts the dialog.
 */
#include "ui/logon/AliasRetrievalDialog.h"

#include "common/Text1252.h"
#include "session/AliasRetrieval.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

AliasRetrievalDialog::AliasRetrievalDialog(AliasRetrieval& retrieval, QWidget* parent)
    : QDialog(parent), retrieval_(retrieval)
{
    setWindowTitle(tr("Add Yahoo! Vovu Aliases"));
    user_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    forget_ = new QCheckBox(tr("Do not remember my logon info (for public terminals)"), this);
    button_ = new QPushButton(tr("Login/Add Alias"), this);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    auto* form = new QFormLayout(this);
    form->addRow(tr("User:"), user_);
    form->addRow(tr("Password:"), password_);
    form->addRow(forget_);
    form->addRow(button_);
    form->addRow(message_);

    connect(button_, &QPushButton::clicked, this, &AliasRetrievalDialog::Start);
    // Busy and Failed both write their text to the message label. Only the button state differs,
    // so a failed attempt can be repeated.
    connect(&retrieval_, &AliasRetrieval::Busy, this, [this](const QString& text) {
        message_->setText(text);
        button_->setEnabled(false);
    });
    connect(&retrieval_, &AliasRetrieval::Failed, this, [this](const QString& text) {
        message_->setText(text);
        button_->setEnabled(true);
    });
    connect(&retrieval_, &AliasRetrieval::Retrieved, this, &QDialog::accept);
}

QString AliasRetrievalDialog::Message() const
{
    return message_->text();
}

void AliasRetrievalDialog::Start()
{
    QString problem;
    // A false return leaves the button enabled and shows the reason. The password is not trimmed,
    // so spaces in it are kept.
    if (!retrieval_.Start(Text1252::FromUnicode(user_->text().trimmed()), Text1252::FromUnicode(password_->text()),
            forget_->isChecked(), &problem))
        message_->setText(problem);
}
