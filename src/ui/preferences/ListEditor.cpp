/*
 * Builds a captioned list with Delete under it and a row ending in Add. Each item holds its raw
 * bytes in a data role beside its shown text, so Selected hands back bytes, not the display
 * string. The owning page puts its fields before Add with AddField, fills the list with Fill and
 * turns the whole editor on or off with SetOffered.
 */
#include "ui/preferences/ListEditor.h"
#include "ui/common/SelectionButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Qt::UserRole is the first role free for the program's own data.
constexpr int kBytesRole = Qt::UserRole;

} // namespace

ListEditor::ListEditor(const QString& caption, QWidget* parent) : QWidget(parent)
{
    caption_ = new QLabel(caption, this);
    // Plain text, so a caption with markup characters is shown as typed.
    caption_->setTextFormat(Qt::PlainText);
    list_ = new QListWidget(this);
    add_ = new QPushButton(tr("Add"), this);
    delete_ = new QPushButton(tr("Delete"), this);
    // The caption names the list for a screen reader.
    caption_->setBuddy(list_);
    SetCaption(caption);
    list_->setAccessibleDescription(tr("Select an entry to take it off with Delete"));
    add_->setAccessibleDescription(tr("Add what is typed beside to the list"));
    add_->setToolTip(add_->accessibleDescription());
    delete_->setAccessibleDescription(tr("Take the selected entry off the list"));
    // Kept so SetOffered can run it again after the editor is enabled.
    followSelection_ = ActOnSelection(list_, {delete_}, tr("an entry in the list"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(delete_);
    buttons->addStretch();
    addRow_ = new QHBoxLayout;
    addRow_->addWidget(add_, 0, Qt::AlignLeft); // alone in its row it keeps its own width
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addLayout(addRow_);
}

void ListEditor::SetCaption(const QString& caption)
{
    caption_->setText(caption);
    list_->setAccessibleName(caption);
}

void ListEditor::AddField(QWidget* field, int stretch)
{
    // Add is always last, so each field goes just before it: [Add] becomes [f1, Add], then [f1,
    // f2, Add].
    addRow_->insertWidget(addRow_->count() - 1, field, stretch);
}

QByteArray ListEditor::Selected() const
{
    const QListWidgetItem* item = list_->currentItem();
    // With no current item the result is an empty byte array, which pages treat as "nothing
    // selected".
    return item ? item->data(kBytesRole).toByteArray() : QByteArray();
}

void ListEditor::Fill(const QList<std::pair<QString, QByteArray>>& entries)
{
    list_->clear();
    for (const auto& [shown, bytes] : entries) {
        auto* item = new QListWidgetItem(shown, list_);
        item->setData(kBytesRole, bytes);
    }
}

void ListEditor::SetOffered(bool offered, const QString& why)
{
    setEnabled(offered);
    // The casts give the initializer list one element type.
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(add_), static_cast<QWidget*>(delete_)})
        w->setToolTip(offered ? QString() : why);
    if (offered)
        followSelection_();
}
