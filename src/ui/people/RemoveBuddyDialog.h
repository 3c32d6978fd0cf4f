#pragma once
// "Remove Buddy": the name to take off the messenger buddy list, and whether to be taken off
// that user's list too (a refusal with a message).

#include <QDialog>

class QLineEdit;
class QCheckBox;
class QPushButton;
class BuddyList;

class RemoveBuddyDialog : public QDialog {
    Q_OBJECT
public:
    RemoveBuddyDialog(BuddyList& buddies, QWidget* parent = nullptr);

    void SetBuddy(const QByteArray& name, const QByteArray& group);
    QLineEdit* NameBox() const { return name_; }
    QCheckBox* RemoveMe() const { return removeMe_; }
    QPushButton* YesButton() const { return yes_; }

private:
    void Yes();

    BuddyList& buddies_;
    QByteArray group_;
    QLineEdit* name_ = nullptr;
    QCheckBox* removeMe_ = nullptr;
    QPushButton* yes_ = nullptr;
};
