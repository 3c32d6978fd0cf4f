/*
 * Holds two helpers that ask for a line of text without a nested event loop, and the "New Friend
 * Alert" dialog. AskBuddyText opens a QInputDialog that deletes itself and hands back the answer
 * as bytes only when OK is pressed. AskDenyMessage builds on it. The request dialog deletes itself
 * when closed, and its destructor reports RequestClosed to BuddyList, so Accept, Deny and plain
 * closing all end in the same report. Deny chains to AskDenyMessage and sends the refusal only
 * once a message is given.
 */
#include "ui/people/BuddyRequestDialog.h"

#include "common/Text1252.h"
#include "people/BuddyList.h"
#include "people/ProfileViewer.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

void AskBuddyText(QWidget* parent, const QString& title, const QString& label, const QString& text,
    std::function<void(const QByteArray&)> answer)
{
    auto* ask = new QInputDialog(parent);
    // Deletes itself when closed, whether by OK or Cancel.
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(title);
    ask->setLabelText(label);
    ask->setTextValue(text);
    // textValueSelected fires only on OK, so Cancel never calls answer. Using ask as the context
    // object ties the connection to the dialog's lifetime.
    QObject::connect(ask, &QInputDialog::textValueSelected, ask,
        [answer](const QString& value) { answer(Text1252::FromUnicode(value)); });
    ask->open();
}

void AskDenyMessage(QWidget* parent, const QString& why, std::function<void(const QByteArray&)> answer)
{
    // The reason's wording is appended to the label, so "want to deny" gives "...explaining why
    // you want to deny". The refusal text is offered as a default the user can edit.
    AskBuddyText(parent, QStringLiteral("Deny Add"),
        QStringLiteral("Enter the message you would like sent to \n the Person trying to add you explaining why "
                       "you ") +
            why,
        QStringLiteral("Thanks, but no thanks."), std::move(answer));
}

BuddyRequestDialog::BuddyRequestDialog(
    BuddyList& buddies, ProfileViewer& profiles, const QByteArray& alias, QWidget* parent)
    : QDialog(parent), buddies_(buddies), alias_(alias)
{
    setWindowTitle(QStringLiteral("New Friend Alert"));
    // Every way of closing deletes the window, which runs the destructor and its RequestClosed
    // report.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    caption_ = new QLabel(this);
    // The caption comes from the network; plain text keeps any markup in it from being rendered.
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    message_ = new QPlainTextEdit(this);
    message_->setTabChangesFocus(true); // Tab moves on, as in every other field
    message_->setReadOnly(true);
    message_->setMaximumHeight(80);
    accept_ = new QPushButton(QStringLiteral("Accept"), this);
    deny_ = new QPushButton(QStringLiteral("Deny"), this);
    auto* profile = new QPushButton(QStringLiteral("Profile"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept_);
    buttons->addWidget(deny_);
    buttons->addWidget(profile);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addWidget(message_);
    layout->addLayout(buttons);
    // Accept only closes; the destructor then makes the same RequestClosed report that any other
    // close makes.
    connect(accept_, &QPushButton::clicked, this, &QDialog::close);
    connect(deny_, &QPushButton::clicked, this, [this] {
        // The answer comes later through a callback, so it checks that this window still exists
        // before it touches the window's members.
        QPointer<BuddyRequestDialog> self(this);
        AskDenyMessage(this, QStringLiteral("want to deny"), [self](const QByteArray& message) {
            if (!self)
                return;
            // The refusal is sent with the user's message, and the window then closes, which also
            // reports RequestClosed.
            self->buddies_.Deny(self->alias_, message);
            self->close();
        });
    });
    // profiles is captured by reference, so the ProfileViewer must outlive this dialog; alias is
    // captured by value.
    connect(profile, &QPushButton::clicked, this, [&profiles, alias] { profiles.ShowProfile(alias); });
    resize(380, 200);
}

BuddyRequestDialog::~BuddyRequestDialog()
{
    // Runs on every close path, because the window deletes itself when closed.
    buddies_.RequestClosed(alias_);
}

void BuddyRequestDialog::SetRequest(const QByteArray& caption, const QByteArray& message)
{
    // Both texts are converted from bytes, and each call replaces what was shown before.
    caption_->setText(Text1252::ToUnicode(caption));
    message_->setPlainText(Text1252::ToUnicode(message));
}

QString BuddyRequestDialog::Caption() const
{
    return caption_->text();
}
