/*
 * Binds a captured key combination to a command text, kept in the Hotkeys store passed in by
 * reference. Picking a list row loads that entry back into the capture field and the command
 * editor. Add passes the combination, its shown text and the command to Hotkeys::Set and shows
 * whatever Set returns in the red label; Remove unbinds the combination in the capture field. Each
 * change ends in Fill, which rebuilds the list from Entries and calls Changed.
 */
#include "ui/preferences/HotkeysPage.h"

#include "common/Text1252.h"
#include "composer/Composer.h"
#include "composer/Hotkeys.h"
#include "ui/common/SelectionButtons.h"
#include "ui/preferences/HotkeyCapture.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

HotkeysPage::HotkeysPage(Hotkeys& hotkeys, QWidget* parent) : QWidget(parent), hotkeys_(hotkeys)
{
    capture_ = new HotkeyCapture(this);
    command_ = new QPlainTextEdit(this);
    command_->setPlaceholderText(tr("/me waves at %N"));
    // A command is one line: Tab moves on instead of typing a tab.
    command_->setTabChangesFocus(true);
    // Caps the editor at five lines of its font, so the list below keeps the room.
    command_->setMaximumHeight(command_->fontMetrics().lineSpacing() * 5);
    list_ = new QListWidget(this);
    problem_ = new QLabel(this);
    problem_->setStyleSheet(QStringLiteral("color: #B00000"));
    problem_->setWordWrap(true);
    auto* add = new QPushButton(tr("Add"), this);
    auto* remove = new QPushButton(tr("Remove"), this);
    list_->setAccessibleName(tr("Hotkeys"));
    list_->setAccessibleDescription(tr("Each shortcut with the command it sends"));
    add->setToolTip(tr("Add the shortcut and command above"));
    ActOnSelection(list_, {remove}, tr("a hotkey in the list"));
    connect(add, &QPushButton::clicked, this, &HotkeysPage::Add);
    connect(remove, &QPushButton::clicked, this, &HotkeysPage::Remove);
    // The row is -1 once the list is cleared; the entries are read again so a row is matched
    // against the store as it is now.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        const auto entries = hotkeys_.Entries();
        if (row < 0 || row >= entries.size())
            return;
        capture_->SetCombination(entries[row].code, Text1252::ToUnicode(entries[row].display));
        command_->setPlainText(Text1252::ToUnicode(entries[row].command));
    });
    auto* form = new QFormLayout;
    form->addRow(tr("Shortcut:"), capture_);
    form->addRow(new QLabel(tr("(A shortcut is a function key, F1 to F16, or a letter with Ctrl or Alt)"), this));
    form->addRow(tr("Associated Command:"), command_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(problem_);
    layout->addWidget(list_, 1);
    // Loads before the first Fill so the list opens with the stored bindings.
    hotkeys.Load();
    Fill();
}

QString HotkeysPage::Problem() const
{
    return problem_->text();
}

void HotkeysPage::Fill()
{
    list_->clear();
    // The rows follow the order of Entries, which lets the row handler map a row number straight
    // to an entry; simplified shows a multi-line command on one line.
    for (const Hotkeys::Entry& e : hotkeys_.Entries())
        list_->addItem(Text1252::ToUnicode(e.display) + QStringLiteral("  \u2192  ") +
            Text1252::ToUnicode(e.command).simplified());
    Changed();
}

void HotkeysPage::PutBack()
{
    // Clearing first drops bindings added since Keep; replaying then brings back the kept ones.
    RestoreDefaults();
    for (const Hotkeys::Entry& e : kept_)
        hotkeys_.Set(e.code, e.display, e.command);
    Fill();
}

void HotkeysPage::RestoreDefaults()
{
    for (const Hotkeys::Entry& e : hotkeys_.Entries())
        hotkeys_.Remove(e.code);
    Fill();
}

void HotkeysPage::Add()
{
    // CRLF is first folded to LF so it is not doubled: "a\r\nb\nc" becomes "a\nb\nc", then
    // "a\r\nb\r\nc".
    const QByteArray command =
        Text1252::FromUnicode(command_->toPlainText()).replace("\r\n", "\n").replace('\n', "\r\n");
    // With nothing captured, 0 goes to Set as the code and Set decides.
    problem_->setText(hotkeys_.Set(capture_->Code().value_or(0), Text1252::FromUnicode(capture_->text()), command));
    Fill();
}

void HotkeysPage::Remove()
{
    // Removes the combination in the capture field, which picking a row fills, not the selected
    // row itself.
    if (const auto code = capture_->Code())
        hotkeys_.Remove(*code);
    problem_->clear();
    Fill();
}
