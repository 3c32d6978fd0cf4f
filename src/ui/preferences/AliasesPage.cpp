/*
 * Lists the stored aliases from the session's alias collection and lets the user rename or delete
 * the selected one through the session prompter and AliasBook. Fill rebuilds the whole list
 * whenever the session signals AliasesChanged, and keeps the selection by key. Each item carries
 * its collection key under Qt::UserRole and its shown name under kNameRole. Rename and Delete only
 * ask here; their answer callbacks run later, so they hold a QPointer and do nothing once the page
 * is gone. The outcome of the last change stays in the problem label, which Problem returns.
 */
#include "ui/preferences/AliasesPage.h"

#include "common/Text1252.h"
#include "session/AliasBook.h"
#include "session/Prompter.h"
#include "session/SessionContext.h"
#include "ui/common/SelectionButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stored beside the key on each item so that Rename can prefill its prompt with the name the list
// shows, not the key.
constexpr int kNameRole = Qt::UserRole + 1; // the name the logon dialog's list shows

} // namespace

AliasesPage::AliasesPage(SessionContext& client, QWidget* parent) : QWidget(parent), client_(client)
{
    caption_ = new QLabel(this);
    caption_->setWordWrap(true);
    caption_->setTextFormat(Qt::PlainText);
    list_ = new QListWidget(this);
    list_->setAccessibleName(tr("Aliases"));
    list_->setAccessibleDescription(tr("The aliases the logon dialog offers"));
    add_ = new QPushButton(tr("Add..."), this);
    add_->setToolTip(tr("Log in with a Yahoo! account to store its aliases"));
    rename_ = new QPushButton(tr("Rename..."), this);
    delete_ = new QPushButton(tr("Delete"), this);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setStyleSheet(QStringLiteral("color: #B00000"));
    ActOnSelection(list_, {rename_, delete_}, tr("an alias in the list"));
    connect(add_, &QPushButton::clicked, this, &AliasesPage::AddWanted);
    // Selected gives an empty key when nothing is selected, and the click then does nothing.
    connect(rename_, &QPushButton::clicked, this, [this] {
        if (!Selected().isEmpty())
            Rename(Selected());
    });
    // A double-click goes straight to Rename, which returns at once on an empty key.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Rename(Selected()); });
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (!Selected().isEmpty())
            Delete(Selected());
    });
    // Every change to the aliases, made on this page or elsewhere, refills the list; Rename and
    // Delete never edit items themselves.
    connect(&client, &SessionContext::AliasesChanged, this, &AliasesPage::Fill);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(rename_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addWidget(problem_);
    Fill();
}

QString AliasesPage::Problem() const
{
    return problem_->text();
}

void AliasesPage::Fill()
{
    // Taken before clear drops the current item, then matched again below, ignoring case, to
    // restore the selection.
    const QByteArray selected = Selected();
    list_->clear();
    KeyedCollection& aliases = client_.Aliases();
    caption_->setText(aliases.Count() == 0
            ? tr("No Yahoo! Vovu aliases are stored yet. Add brings in the aliases of your Yahoo! account.")
            : tr("The aliases of the logon dialog's alias list. Renaming or deleting one takes effect at "
                 "once, keyring included; Cancel does not bring it back."));
    for (const QByteArray& key : aliases.Keys()) {
        // Field 0 is shown as the account, field 1 is the alias and field 2 the name; QList::value
        // gives an empty array for a missing field, so a short record still shows. Example: key
        // "bob" with {"acct", "Bob", ""} gives name "bob", alias "Bob" equal to it ignoring case,
        // shown as "bob - account acct".
        const QList<QByteArray> record = aliases.Item(key).value<QList<QByteArray>>();
        const QByteArray alias = record.value(1);
        const QByteArray name = record.value(2).isEmpty() ? key : record.value(2);
        QString shown = Text1252::ToUnicode(name);
        // A renamed alias still logs on as the alias the service knows; say which.
        if (!alias.isEmpty() && alias.compare(name, Qt::CaseInsensitive) != 0)
            shown += tr(" (alias %1)").arg(Text1252::ToUnicode(alias));
        if (!record.value(0).isEmpty())
            shown += tr(" - account %1").arg(Text1252::ToUnicode(record.value(0)));
        auto* item = new QListWidgetItem(shown, list_);
        item->setData(Qt::UserRole, key);
        item->setData(kNameRole, name);
        if (key.compare(selected, Qt::CaseInsensitive) == 0)
            list_->setCurrentItem(item);
    }
}

QByteArray AliasesPage::Selected() const
{
    const QListWidgetItem* item = list_->currentItem();
    // A current item that is not selected counts as no selection.
    return item && item->isSelected() ? item->data(Qt::UserRole).toByteArray() : QByteArray();
}

void AliasesPage::Rename(const QByteArray& alias)
{
    if (alias.isEmpty())
        return;
    QPointer<AliasesPage> self(this);
    // Callers pass Selected(), which is non-empty only when a current, selected item exists, so
    // the current item here is the one the key names.
    const QString name = Text1252::ToUnicode(list_->currentItem()->data(kNameRole).toByteArray());
    client_.Ui().AskText(
        tr("Rename Alias"), tr("New name for %1:").arg(name), name, [self, alias](const QString& answer) {
            if (!self)
                return;
            QString problem;
            // The answer is converted to single-byte text; an empty problem afterwards means the
            // rename went through.
            AliasBook::Rename(self->client_, alias, Text1252::FromUnicode(answer), &problem);
            self->problem_->setText(problem);
            // The renamed alias stays selected, so a second change needs no new click.
            if (problem.isEmpty()) {
                // Matches keys equal to the new name byte for byte; when none matches, the
                // selection stays as it is.
                for (int i = 0; i < self->list_->count(); ++i) {
                    if (self->list_->item(i)->data(Qt::UserRole).toByteArray() == Text1252::FromUnicode(answer))
                        self->list_->setCurrentRow(i);
                }
            }
        });
}

void AliasesPage::Delete(const QByteArray& alias)
{
    QPointer<AliasesPage> self(this);
    client_.Ui().Ask(tr("Delete Alias"),
        tr("Forget the alias %1 and its remembered password?").arg(Text1252::ToUnicode(alias)),
        [self, alias](bool yes) {
            // Declining, or a page already closed, changes nothing.
            if (!self || !yes)
                return;
            // Success clears any earlier problem; a false return replaces it with the message that
            // the alias is not stored.
            self->problem_->setText(AliasBook::Remove(self->client_, alias)
                    ? QString()
                    : tr("The alias %1 is no longer stored").arg(Text1252::ToUnicode(alias)));
        });
}
