#pragma once
// "Initiate File Transfer": the user, the file and a description; "Send" offers the file.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
namespace Transfer {
class TransferManager;
}

class SendFileDialog : public QDialog {
    Q_OBJECT
public:
    explicit SendFileDialog(Transfer::TransferManager& transfers, QWidget* parent = nullptr);

    // Empties the fields; a user given is filled in and locked.
    void Prepare(const QByteArray& to);

    QLineEdit* To() const { return to_; }
    QLineEdit* Path() const { return path_; }
    QPushButton* SendButton() const { return send_; }

private:
    void PathChanged();
    void Send();

    Transfer::TransferManager& transfers_;
    QLineEdit* to_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLabel* size_ = nullptr;
    QPushButton* send_ = nullptr;
};
