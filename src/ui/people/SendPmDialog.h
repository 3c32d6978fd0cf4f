#pragma once
// The "Send PM" dialog: a recipient, a text of several lines, "Encrypt PM" and "Keep me open".
// One dialog serves every name; opening it again only changes the recipient.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class PrivateMessages;

class SendPmDialog : public QDialog {
    Q_OBJECT
public:
    explicit SendPmDialog(PrivateMessages& pms, QWidget* parent = nullptr);

    // Shows the dialog on top with the name as recipient.
    void Open(const QByteArray& name);
    void Send();

    QComboBox* Recipient() const { return to_; }
    QPlainTextEdit* Text() const { return text_; }
    QCheckBox* Encrypt() const { return encrypt_; }
    QCheckBox* KeepOpen() const { return keepOpen_; }
    QPushButton* SendButton() const { return send_; }

private:
    PrivateMessages& pms_;
    QComboBox* to_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QCheckBox* encrypt_ = nullptr;
    QCheckBox* keepOpen_ = nullptr;
    QPushButton* send_ = nullptr;
};
