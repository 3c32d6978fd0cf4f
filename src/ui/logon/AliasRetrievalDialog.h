/*
 * Dialog that collects a user, a password and a forget choice for an AliasRetrieval object, which
 * it holds by reference and which must outlive it.
 */
#pragma once
// "Login/Add Alias": fetches a Yahoo! account's aliases from the web login.

#include <QDialog>

class AliasRetrieval;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class AliasRetrievalDialog : public QDialog {
    Q_OBJECT
public:
    AliasRetrievalDialog(AliasRetrieval& retrieval, QWidget* parent = nullptr);

    // These accessors let callers prefill the boxes, as Windows does with a stored account's id.
    QLineEdit* User() const { return user_; }
    QLineEdit* Password() const { return password_; }
    QPushButton* Button() const { return button_; }
    QString Message() const;

private:
    void Start();

    AliasRetrieval& retrieval_;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* forget_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* message_ = nullptr;
};
