/*
 * Shows the two values of RoomUserList's ignore table in two ListEditors. Delete gives the
 * selected name the remove value; Add opens one shared input box and gives the typed name the
 * value of the list it was asked from, both through SetIgnoreQuietly. Fill reads the table again
 * after each change and each time the page is shown, and empties and disables both lists on iVovu.
 * Keep copies both name lists, and PutBack clears the table and replays them.
 */
#include "ui/preferences/IgnoreListsPage.h"

#include "common/Text1252.h"
#include "session/VovuSession.h"
#include "ui/preferences/ListEditor.h"
#include "users/RoomUserList.h"
#include "users/UserIgnore.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

IgnoreListsPage::IgnoreListsPage(RoomUserList& users, const VovuSession& session, QWidget* parent)
    : QWidget(parent), users_(users), session_(session)
{
    ignored_ = MakeList(UserIgnore::kIgnored);
    never_ = MakeList(UserIgnore::kNeverIgnored);
    auto* lists = new QHBoxLayout;
    lists->addWidget(ignored_);
    lists->addWidget(never_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    Fill();
}

ListEditor* IgnoreListsPage::MakeList(int value)
{
    // Starts without a caption; Fill writes the count into it.
    auto* editor = new ListEditor({}, this);
    connect(editor->DeleteButton(), &QPushButton::clicked, this, [this, editor] {
        const QByteArray name = editor->Selected();
        // An empty name means nothing is selected; the list is only read again when the call
        // returns a value.
        if (!name.isEmpty() && users_.SetIgnoreQuietly(name, UserIgnore::kRemove).has_value())
            Fill();
    });
    // The list's table value is captured so Add knows which list the name goes to.
    connect(editor->AddButton(), &QPushButton::clicked, this, [this, value] { AskName(value); });
    return editor;
}

void IgnoreListsPage::AskName(int value)
{
    // One box at a time; asking again brings it forward for the list asked from last.
    if (!dialog_) {
        // dialog_ is a QPointer, so it becomes null once WA_DeleteOnClose deletes the closed box
        // and the next call makes a new one.
        dialog_ = new QInputDialog(this);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        dialog_->setWindowTitle(tr("Ignore User:"));
        dialog_->setLabelText(tr("User:"));
        dialog_->setOkButtonText(tr("Ok"));
    }
    // Drops the handler from an earlier ask, so a box reused from the other list adds the name
    // with the latest value only.
    disconnect(dialog_, &QInputDialog::textValueSelected, this, nullptr);
    connect(dialog_, &QInputDialog::textValueSelected, this, [this, value](const QString& typed) {
        // The name is trimmed and turned into 1252 bytes; the lists are refreshed only when the
        // result compares equal to true.
        if (users_.SetIgnoreQuietly(Text1252::FromUnicode(typed.trimmed()), value) == true)
            Fill();
    });
    // open() returns at once; the typed name arrives through textValueSelected.
    dialog_->open();
    dialog_->raise();
}

void IgnoreListsPage::Fill()
{
    // Off iVovu the lists are filled; on iVovu they stay empty, read "0 users ignored" and so on,
    // and carry why as their tooltip.
    const bool offered = !session_.Is(ProtocolKind::Ivovu);
    const QString why = tr("On iVovu the server keeps whom you ignore, not these lists.");
    const auto fill = [&](ListEditor* editor, int value, const QString& counted) {
        QList<std::pair<QString, QByteArray>> entries;
        if (offered) {
            for (const QByteArray& name : users_.Ignore().Names(value))
                entries.append({Text1252::ToUnicode(name), name});
        }
        editor->Fill(entries);
        // Three names give "3 users ignored".
        editor->SetCaption(QString::number(entries.size()) + counted);
        editor->SetOffered(offered, why);
    };
    fill(ignored_, UserIgnore::kIgnored, tr(" users ignored"));
    fill(never_, UserIgnore::kNeverIgnored, tr(" never ignored"));
    Changed();
}

void IgnoreListsPage::Keep()
{
    keptIgnored_ = users_.Ignore().Names(UserIgnore::kIgnored);
    keptNever_ = users_.Ignore().Names(UserIgnore::kNeverIgnored);
}

void IgnoreListsPage::PutBack()
{
    RestoreDefaults();
    // Clearing first drops names added since Keep, then both kept lists are replayed with their
    // own values.
    for (const QByteArray& name : keptIgnored_)
        users_.SetIgnoreQuietly(name, UserIgnore::kIgnored);
    for (const QByteArray& name : keptNever_)
        users_.SetIgnoreQuietly(name, UserIgnore::kNeverIgnored);
    Fill();
}

void IgnoreListsPage::RestoreDefaults()
{
    for (int value : {UserIgnore::kIgnored, UserIgnore::kNeverIgnored}) {
        for (const QByteArray& name : users_.Ignore().Names(value))
            users_.SetIgnoreQuietly(name, UserIgnore::kRemove);
    }
    Fill();
}

bool IgnoreListsPage::AtDefaults() const
{
    UserIgnore& ignore = users_.Ignore();
    return ignore.Names(UserIgnore::kIgnored).isEmpty() && ignore.Names(UserIgnore::kNeverIgnored).isEmpty();
}

void IgnoreListsPage::showEvent(QShowEvent* event)
{
    // The table can change from the user list while this page is hidden, so it is read again each
    // time the page shows.
    Fill();
    QWidget::showEvent(event);
}
