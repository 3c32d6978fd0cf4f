/*
 * Asks whether to take one file offered by one sender, and where to save it. The answer goes to
 * the transfer manager by the sender's name. Every path ends in close(), and closeEvent declines
 * unless answered_ shows that the offer has already been settled. The manager's OfferAnswered for
 * this sender also closes the dialog, which covers an answer given by a command. The folder
 * chooser is opened without blocking, so network traffic continues while it is up.
 */
#include "ui/transfer/FileRequestDialog.h"

#include "common/Text1252.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Transfer;

namespace {

QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text format keeps network text, such as names and descriptions, from being read as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

} // namespace

FileRequestDialog::FileRequestDialog(TransferManager& transfers, const PendingOffer& offer, QWidget* parent)
    : QDialog(parent), transfers_(transfers), sender_(offer.sender)
{
    // The dialog deletes itself on close, so the manager's signal connection ends with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("File Transfer Request"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PlainLabel(
        Text1252::ToUnicode(offer.sender) + tr(" has requested a file transfer session. Do you wish to accept?"),
        this));
    layout->addWidget(PlainLabel(
        offer.name + QStringLiteral(" (") + Text1252::ToUnicode(SizeText(offer.offer.size)) + QLatin1Char(')'), this));
    auto* description = new QPlainTextEdit(Text1252::ToUnicode(offer.offer.description), this);
    description->setTabChangesFocus(true); // Tab moves on, as in every other field
    description->setReadOnly(true);
    description->setMaximumHeight(80);
    layout->addWidget(description);
    auto* folderRow = new QHBoxLayout;
    folder_ = new QLineEdit(transfers.DownloadFolder(), this);
    // The folder field is read-only. The chooser's fileSelected is the only way its text changes,
    // and Accept sends that text.
    folder_->setReadOnly(true);
    auto* change = new QPushButton(tr("Change Download Folder..."), this);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(change);
    layout->addLayout(folderRow);
    auto* buttons = new QHBoxLayout;
    accept_ = new QPushButton(tr("Accept"), this);
    decline_ = new QPushButton(tr("Decline"), this);
    buttons->addStretch(1);
    buttons->addWidget(accept_);
    buttons->addWidget(decline_);
    layout->addLayout(buttons);
    // The chooser runs without a nested event loop, so packets keep arriving while it is open.
    connect(change, &QPushButton::clicked, this, [this] {
        auto* chooser = new QFileDialog(this, tr("Download Folder"), folder_->text());
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setFileMode(QFileDialog::Directory);
        chooser->setOption(QFileDialog::ShowDirsOnly);
        connect(chooser, &QFileDialog::fileSelected, folder_, &QLineEdit::setText);
        chooser->open();
    });
    connect(accept_, &QPushButton::clicked, this, &FileRequestDialog::Accept);
    connect(decline_, &QPushButton::clicked, this, &FileRequestDialog::Decline);
    // Answered elsewhere (a command): the dialog has nothing left to ask.
    connect(&transfers_, &TransferManager::OfferAnswered, this, [this](const QByteArray& sender) {
        // Answers for other senders are ignored. The comparison is byte for byte.
        if (sender == sender_) {
            // answered_ is set before close(), so closeEvent sends no second answer to an offer
            // that is already settled.
            answered_ = true;
            close();
        }
    });
}

void FileRequestDialog::Accept()
{
    // A returned message means the manager refused. The warning is shown and the dialog stays
    // open, so another folder can be picked. An empty optional closes the dialog.
    if (const std::optional<QString> problem = transfers_.Accept(sender_, folder_->text())) {
        QMessageBox::warning(this, tr("File Transfer"), *problem);
        return;
    }
    close();
}

void FileRequestDialog::Decline()
{
    // Decline is sent before close(). closeEvent then declines again only if answered_ is still
    // false.
    transfers_.Decline(sender_);
    close();
}

void FileRequestDialog::closeEvent(QCloseEvent* event)
{
    // OfferAnswered has set answered_ when Accept or Decline ran; a plain close declines.
    if (!answered_)
        transfers_.Decline(sender_);
    // The flag is set on every close, so a repeated close never declines twice.
    answered_ = true;
    QDialog::closeEvent(event);
}
