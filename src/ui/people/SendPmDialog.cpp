/*
 * One dialog composes a private message to any name in its editable recipient list. Open prepares
 * it for a name, and Send hands the text to the private-message service. The dialog stays above
 * other windows, and closing it only hides it, so recipients added earlier remain for the next
 * Open.
 */
#include "ui/people/SendPmDialog.h"

#include "common/Text1252.h"
#include "people/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SendPmDialog::SendPmDialog(PrivateMessages& pms, QWidget* parent) : QDialog(parent), pms_(pms)
{
    setWindowTitle(tr("Send PM"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    to_ = new QComboBox(this);
    to_->setEditable(true);
    text_ = new QPlainTextEdit(this);
    text_->setTabChangesFocus(true); // Tab moves on, as in every other field
    encrypt_ = new QCheckBox(tr("Encrypt PM"), this);
    encrypt_->setToolTip(tr("Scrambled with a key that other users of this program may know: it keeps casual "
                            "readers out, it is not private"));
    keepOpen_ = new QCheckBox(tr("Keep me open"), this);
    send_ = new QPushButton(tr("Send PM"), this);
    send_->setDefault(true);
    connect(send_, &QPushButton::clicked, this, &SendPmDialog::Send);

    auto* form = new QFormLayout;
    form->addRow(tr("To:"), to_);
    auto* options = new QHBoxLayout;
    options->addWidget(encrypt_);
    options->addWidget(keepOpen_);
    options->addStretch(1);
    options->addWidget(send_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(text_, 1);
    layout->addLayout(options);
    resize(380, 220);
}

void SendPmDialog::Open(const QByteArray& name)
{
    const QString shown = Text1252::ToUnicode(name);
    // A non-empty name is added once. An empty one still sets the box, leaving it blank.
    if (!shown.isEmpty() && to_->findText(shown) < 0)
        to_->addItem(shown);
    to_->setCurrentText(shown);
    show();
    raise();
    activateWindow();
    text_->setFocus();
}

void SendPmDialog::Send()
{
    const QByteArray to = Text1252::FromUnicode(to_->currentText()).trimmed();
    const QString text = text_->toPlainText();
    // Nothing is sent for a blank recipient or blank text, and the dialog stays as it is.
    if (to.isEmpty() || text.trimmed().isEmpty())
        return;
    // A message this server cannot take stays in the dialog; the main view says why.
    if (!pms_.SendTyped(to, text, encrypt_->isChecked() ? PmType::Crypt : PmType::Plain, nullptr))
        return;
    // Encrypt chose PmType::Crypt when checked and Plain otherwise, and no conversation is passed.
    // After a send, "Keep me open" clears only the text, keeping the recipient for the next
    // message.
    if (keepOpen_->isChecked())
        text_->clear();
    else
        close();
}
