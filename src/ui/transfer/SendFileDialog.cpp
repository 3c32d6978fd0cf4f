/*
 * Offers one file to a user through the transfer manager. Prepare resets the dialog for each use.
 * PathChanged re-checks the size label and the Send button on every edit of the path or the
 * recipient. Send hands the trimmed recipient, the path and the description to SendFile, and
 * closes the dialog only when no problem comes back.
 */
#include "ui/transfer/SendFileDialog.h"

#include "common/Text1252.h"
#include "transfer/TransferManager.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

SendFileDialog::SendFileDialog(Transfer::TransferManager& transfers, QWidget* parent)
    : QDialog(parent), transfers_(transfers)
{
    setWindowTitle(tr("Initiate File Transfer"));
    auto* form = new QFormLayout(this);
    to_ = new QLineEdit(this);
    path_ = new QLineEdit(this);
    description_ = new QLineEdit(this);
    size_ = new QLabel(this);
    auto* browse = new QPushButton(tr("Browse for File..."), this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse);
    form->addRow(tr("To:"), to_);
    form->addRow(tr("Filename:"), pathRow);
    form->addRow(QString(), size_);
    form->addRow(tr("Description:"), description_);
    auto* buttons = new QHBoxLayout;
    send_ = new QPushButton(tr("Send"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    buttons->addStretch(1);
    buttons->addWidget(send_);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    // The chooser runs without a nested event loop, so packets keep arriving while it is open.
    connect(browse, &QPushButton::clicked, this, [this] {
        auto* chooser = new QFileDialog(this, tr("Send File"), {}, tr("All Files (*)"));
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setFileMode(QFileDialog::ExistingFile);
        connect(chooser, &QFileDialog::fileSelected, path_, &QLineEdit::setText);
        chooser->open();
    });
    connect(path_, &QLineEdit::textChanged, this, &SendFileDialog::PathChanged);
    // Recipient edits are handled too, because Send also needs a non-blank recipient.
    connect(to_, &QLineEdit::textChanged, this, &SendFileDialog::PathChanged);
    connect(send_, &QPushButton::clicked, this, &SendFileDialog::Send);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    resize(480, sizeHint().height());
}

// An empty recipient leaves the To field editable for the user to fill in.
void SendFileDialog::Prepare(const QByteArray& to)
{
    to_->setText(Text1252::ToUnicode(to));
    to_->setReadOnly(!to.isEmpty());
    path_->clear();
    description_->clear();
    PathChanged();
}

// Send is enabled only for an existing regular file with a non-blank recipient. A directory or a
// missing path clears the size label and keeps Send disabled.
void SendFileDialog::PathChanged()
{
    const QFileInfo info(path_->text());
    const bool file = !path_->text().isEmpty() && info.isFile();
    size_->setText(file ? Text1252::ToUnicode(Transfer::SizeText(info.size())) : QString());
    send_->setEnabled(file && !to_->text().trimmed().isEmpty() && !info.fileName().isEmpty());
}

// When SendFile reports a problem, its message is shown and the dialog stays open with its fields
// intact.
void SendFileDialog::Send()
{
    const QByteArray to = Text1252::FromUnicode(to_->text().trimmed());
    if (const std::optional<QString> problem =
            transfers_.SendFile(to, path_->text(), Text1252::FromUnicode(description_->text()))) {
        QMessageBox::warning(this, tr("File Transfer"), *problem);
        return;
    }
    close();
}
