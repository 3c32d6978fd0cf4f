/*
 * Provides the quotes list page of the preferences dialog, editing the quotes held by CannedText.
 * Add, Edit and Delete change CannedText directly, and the QuotesChanged signal then rebuilds the
 * list through Fill. Keep snapshots the quotes, and PutBack restores that snapshot by deleting
 * every quote and adding the saved ones back. RestoreDefaults does the same with the rows read
 * from the shipped quote.ini.
 */
#include "ui/preferences/QuotesPage.h"

#include "client/Startup.h"
#include "common/Text1252.h"
#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "ui/chat/CannedTextEditor.h"
#include "ui/common/SelectionButtons.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QuotesPage::QuotesPage(CannedText& canned, QWidget* parent) : QWidget(parent), canned_(canned)
{
    list_ = new QListWidget(this);
    auto* add = new QPushButton(tr("Add..."), this);
    auto* edit = new QPushButton(tr("Edit..."), this);
    auto* remove = new QPushButton(tr("Delete"), this);
    list_->setAccessibleName(tr("Quotes"));
    list_->setAccessibleDescription(tr("The quotes /quote and /think pick from"));
    add->setToolTip(tr("Write a new quote"));
    ActOnSelection(list_, {edit, remove}, tr("a quote in the list"));
    connect(add, &QPushButton::clicked, this, [this] { Edit({}); });
    // Each item stores the quote's raw key; an empty result means nothing is selected.
    const auto selected = [this] {
        return list_->currentItem() ? list_->currentItem()->data(Qt::UserRole).toByteArray() : QByteArray();
    };
    // The empty check matters because Edit treats an empty name as adding a new quote.
    connect(edit, &QPushButton::clicked, this, [this, selected] {
        if (!selected().isEmpty())
            Edit(selected());
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this, selected] { Edit(selected()); });
    connect(remove, &QPushButton::clicked, this, [this, selected] {
        if (!selected().isEmpty())
            canned_.DeleteQuote(selected());
    });
    // The list is only ever rebuilt from CannedText, so it cannot drift from what is stored.
    connect(&canned, &CannedText::QuotesChanged, this, &QuotesPage::Fill);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    Fill();
}

void QuotesPage::Fill()
{
    list_->clear();
    for (const DatRow& row : canned_.Quotes()) {
        // Items read "key: text", each decoded from 1252, while the item data keeps the undecoded
        // key for lookups.
        auto* item = new QListWidgetItem(
            Text1252::ToUnicode(row.key) + QStringLiteral(": ") + Text1252::ToUnicode(row.fields.value(0)), list_);
        item->setData(Qt::UserRole, row.key);
    }
    Changed();
}

void QuotesPage::Keep()
{
    kept_ = canned_.Quotes();
}

void QuotesPage::PutBack()
{
    Replace(kept_);
}

void QuotesPage::RestoreDefaults()
{
    Replace(Shipped());
}

bool QuotesPage::AtDefaults() const
{
    return canned_.Quotes() == Shipped();
}

void QuotesPage::Replace(const DatTable& quotes)
{
    // The loop walks a copy because each DeleteQuote changes the table being iterated.
    for (const DatRow& row : DatTable(canned_.Quotes()))
        canned_.DeleteQuote(row.key);
    for (const DatRow& row : quotes)
        canned_.AddQuote(row.key, row.fields.value(0));
}

DatTable QuotesPage::Shipped() const
{
    const QString dir = Startup::ShippedDataDir();
    // With no shipped data directory the defaults are empty, so AtDefaults is true only when there
    // are no quotes.
    return dir.isEmpty() ? DatTable()
                         : DatFile::DATGetEntries(dir + QStringLiteral("/quote.ini"), DatProfiles::Standard).rows;
}

void QuotesPage::Edit(const QByteArray& name)
{
    CannedText& canned = canned_;
    QByteArray text;
    // With duplicate keys, the last match supplies the text.
    for (const DatRow& row : canned.Quotes()) {
        if (row.key == name)
            text = row.fields.value(0);
    }
    const bool adding = name.isEmpty();
    auto* editor = new CannedTextEditor(
        {adding ? tr("Add Quote") : tr("Edit Quote"), tr("Quote:"), {}, false, {}}, {name, text, {}}, !adding,
        [&canned, adding](const CannedTextFields& f) {
            return adding ? canned.AddQuote(f.name, f.first.simplified())
                          : canned.UpdateQuote(f.name, f.first.simplified());
        },
        this);
    // The editor opens without blocking and deletes itself on close.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}
