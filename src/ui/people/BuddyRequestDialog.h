#pragma once
// "New Friend Alert": someone added the user as a buddy. Accept closes it; Deny asks for a
// message and turns the request down; Profile shows the requester's profile. The caption and
// message come from the network and are shown as plain text.

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class BuddyList;
class ProfileViewer;

// A text asked for without a nested event loop: the answer comes through the callback (not at
// all when cancelled).
void AskBuddyText(QWidget* parent, const QString& title, const QString& label, const QString& text,
    std::function<void(const QByteArray&)> answer);
// The message sent with a refusal, asked with the reason's wording ("deny" or "are removing").
void AskDenyMessage(QWidget* parent, const QString& why, std::function<void(const QByteArray&)> answer);

class BuddyRequestDialog : public QDialog {
    Q_OBJECT
public:
    BuddyRequestDialog(BuddyList& buddies, ProfileViewer& profiles, const QByteArray& alias, QWidget* parent = nullptr);
    ~BuddyRequestDialog() override;

    // A repeated request from the same name updates the open window.
    void SetRequest(const QByteArray& caption, const QByteArray& message);
    const QByteArray& Alias() const { return alias_; }
    QPushButton* AcceptButton() const { return accept_; }
    QPushButton* DenyButton() const { return deny_; }
    QString Caption() const;

private:
    BuddyList& buddies_;
    QByteArray alias_;
    QLabel* caption_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* deny_ = nullptr;
};
