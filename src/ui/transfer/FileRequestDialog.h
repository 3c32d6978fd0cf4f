#pragma once
// "File Transfer Request": one offer from one sender, with Accept and Decline. Closing it declines.
// Everything shown comes from the network and is shown as plain text.

#include "transfer/TransferManager.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class FileRequestDialog : public QDialog {
    Q_OBJECT
public:
    FileRequestDialog(
        Transfer::TransferManager& transfers, const Transfer::PendingOffer& offer, QWidget* parent = nullptr);

    QPushButton* AcceptButton() const { return accept_; }
    QPushButton* DeclineButton() const { return decline_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Accept();
    void Decline();

    Transfer::TransferManager& transfers_;
    QByteArray sender_;
    QLineEdit* folder_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* decline_ = nullptr;
    bool answered_ = false;
};
