/*
 * Shows the emotion and macro tables of CannedText as two captioned lists that refill whenever
 * those tables change. Each item keeps its raw key bytes in the item data, and sending, menus and
 * editors all work from that key. Activating an item sends it at once. A right click builds a
 * fresh self-deleting menu that acts on the key and user captured when it opened. Editors open
 * window-modally and delete themselves on close, and their save checks call CannedText, which
 * returns refusal text or empty text.
 */
#include "ui/chat/CannedTextLists.h"

#include "common/Text1252.h"
#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "ui/chat/CannedTextEditor.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The key comes from the item data rather than the shown text, so the bytes stay exactly as stored
// whatever the Unicode round trip does. With no current item the result is empty.
QByteArray Selected(const QListWidget* list)
{
    return list->currentItem() ? list->currentItem()->data(Qt::UserRole).toByteArray() : QByteArray();
}

// The selected key is remembered before clearing and chosen again if it is still in the table.
// Otherwise the first row is chosen, e.g. after "wave" is deleted while selected, row 0 becomes
// current. An empty table leaves nothing selected.
void Fill(QListWidget* list, const DatTable& rows)
{
    const QByteArray keep = Selected(list);
    list->clear();
    for (const DatRow& row : rows) {
        auto* item = new QListWidgetItem(Text1252::ToUnicode(row.key), list);
        item->setData(Qt::UserRole, row.key);
        if (row.key == keep)
            list->setCurrentItem(item);
    }
    if (!list->currentItem() && list->count() > 0)
        list->setCurrentRow(0);
}

// This is a linear search by key that returns a pointer into the table; it is null for an empty or
// unknown name and is only valid until the table changes.
const DatRow* Row(const DatTable& rows, const QByteArray& name)
{
    for (const DatRow& row : rows) {
        if (row.key == name)
            return &row;
    }
    return nullptr;
}

} // namespace

CannedTextLists::CannedTextLists(CannedText& canned, std::function<QByteArray()> selectedUser, QWidget* parent)
    : QWidget(parent), canned_(canned), selectedUser_(std::move(selectedUser))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each list sits with its buddy label inside a holder widget with stretch 1, so the two panels
    // share the height equally. The Panel accessors return that holder through parentWidget so the
    // caption hides along with the list.
    const auto panel = [&](const QString& caption, const QString& name, const QString& use) {
        auto* holder = new QWidget(this);
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 0, 0, 0);
        auto* list = new QListWidget(holder);
        list->setObjectName(name);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->setAccessibleName(caption);
        list->setAccessibleDescription(use);
        auto* label = new QLabel(caption, holder);
        label->setBuddy(list);
        box->addWidget(label);
        box->addWidget(list, 1);
        layout->addWidget(holder, 1);
        return list;
    };
    emotions_ = panel(tr("Emotions"), QStringLiteral("EmotionsList"),
        tr("Double-click or press Enter to act one out at the selected user; the menu key edits"));
    macros_ = panel(
        tr("Macros"), QStringLiteral("MacrosList"), tr("Double-click or press Enter to send one; the menu key edits"));

    // CannedText's change signals refill the lists, so edits made in an editor or by deletion show
    // up without a manual refresh.
    connect(&canned, &CannedText::EmotionsChanged, this, &CannedTextLists::FillEmotions);
    connect(&canned, &CannedText::MacrosChanged, this, &CannedTextLists::FillMacros);
    // Activation (double click or Enter) sends the emotion with an empty target, which gives the
    // plain emote.
    connect(emotions_, &QListWidget::itemActivated, this, [this] { canned_.SendEmotion(SelectedEmotion(), {}); });
    connect(macros_, &QListWidget::itemActivated, this, [this] { canned_.SendMacro(SelectedMacro()); });
    // A menu is built for every request, popped up at the global position of the click, and
    // deletes itself when it closes.
    connect(emotions_, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { EmotionMenu()->popup(emotions_->mapToGlobal(at)); });
    connect(macros_, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { MacroMenu()->popup(macros_->mapToGlobal(at)); });
    FillEmotions();
    FillMacros();
}

QWidget* CannedTextLists::EmotionsPanel() const
{
    return emotions_->parentWidget();
}

QWidget* CannedTextLists::MacrosPanel() const
{
    return macros_->parentWidget();
}

QByteArray CannedTextLists::SelectedEmotion() const
{
    return Selected(emotions_);
}

QByteArray CannedTextLists::SelectedMacro() const
{
    return Selected(macros_);
}

void CannedTextLists::FillEmotions()
{
    Fill(emotions_, canned_.Emotions());
}

void CannedTextLists::FillMacros()
{
    Fill(macros_, canned_.Macros());
}

// The selected name and the user are read once, when the menu is built. Every action captures
// these copies, so changing the selection while the menu is open does not change what is sent or
// edited.
QMenu* CannedTextLists::EmotionMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    CannedText& canned = canned_;
    const QByteArray name = SelectedEmotion();
    const QByteArray user = selectedUser_();
    QAction* show =
        menu->addAction(tr("Display this Emotion"), this, [&canned, name] { canned.SendEmotion(name, {}); });
    // The caption names the selected user when there is one, e.g. "Emote at " followed by that
    // name.
    QAction* at = menu->addAction(user.isEmpty() ? tr("&Emote at") : tr("&Emote at ") + Text1252::ToUnicode(user), this,
        [&canned, name, user] { canned.SendEmotion(name, user); });
    menu->addSeparator();
    menu->addAction(tr("Add Emotion..."), this, [this] { EditEmotion({}); });
    QAction* edit = menu->addAction(tr("Edit Emotion..."), this, [this, name] { EditEmotion(name); });
    QAction* remove = menu->addAction(tr("Delete Emotion"), this, [&canned, name] { canned.DeleteEmotion(name); });
    // With no emotion selected, every action that needs one is disabled with a reason; only "Add
    // Emotion..." stays enabled.
    for (QAction* a : {show, at, edit, remove}) {
        a->setEnabled(!name.isEmpty());
        if (name.isEmpty())
            a->setToolTip(tr("No emotion is selected"));
    }
    // This runs after the loop, so a missing user disables "Emote at" even with an emotion
    // selected, and its tooltip replaces the loop's one.
    if (user.isEmpty()) {
        at->setEnabled(false);
        at->setToolTip(tr("Select a user in the user list first"));
    }
    return menu;
}

QMenu* CannedTextLists::MacroMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    CannedText& canned = canned_;
    const QByteArray name = SelectedMacro();
    QAction* show = menu->addAction(tr("Display this macro"), this, [&canned, name] { canned.SendMacro(name); });
    menu->addSeparator();
    menu->addAction(tr("Add Design/Macro..."), this, [this] { EditMacro({}); });
    QAction* edit = menu->addAction(tr("Edit this macro..."), this, [this, name] { EditMacro(name); });
    QAction* remove = menu->addAction(tr("Delete this macro"), this, [&canned, name] { canned.DeleteMacro(name); });
    for (QAction* a : {show, edit, remove}) {
        a->setEnabled(!name.isEmpty());
        if (name.isEmpty())
            a->setToolTip(tr("No macro is selected"));
    }
    return menu;
}

// An empty name means adding: the title changes and the name box stays editable. When editing, the
// name is locked and the starting text is the row's first field, or empty if the row is gone. The
// Layout enables formatting and a preview drawn by CannedText.
void CannedTextLists::EditMacro(const QByteArray& name)
{
    CannedText& canned = canned_;
    const DatRow* row = Row(canned.Macros(), name);
    const bool adding = name.isEmpty();
    auto* editor = new CannedTextEditor(
        {adding ? tr("Add Design/Macro") : tr("Edit Macro - ") + Text1252::ToUnicode(name), tr("Text:"), {}, true,
            [&canned](const QByteArray& text, ChatView& view) { canned.PreviewMacro(text, view); }},
        {name, row ? row->fields.value(0) : QByteArray(), {}}, !adding,
        [&canned, adding](const CannedTextFields& f) {
            // One line: the macro goes out as one emote.
            const QByteArray text = f.first.simplified();
            // simplified collapses every run of whitespace, newlines included, into one space and
            // trims the ends, e.g. "a\n  b " becomes "a b". Adding and updating return the refusal
            // text the editor shows.
            return adding ? canned.AddMacro(f.name, text) : canned.UpdateMacro(f.name, text);
        },
        this);
    // open makes the editor window-modal without blocking this call, and WA_DeleteOnClose frees it
    // after Save or Cancel.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

// The emotion's name is never locked. The check passes both the name the editor opened with (empty
// when adding) and the name as typed, and fills the self and other texts from the row's first two
// fields.
void CannedTextLists::EditEmotion(const QByteArray& name)
{
    CannedText& canned = canned_;
    const DatRow* row = Row(canned.Emotions(), name);
    const bool adding = name.isEmpty();
    auto* editor = new CannedTextEditor(
        {adding ? tr("Add Emotion") : tr("Edit Emotion - ") + Text1252::ToUnicode(name), tr("Emote @ Self Response:"),
            tr("Emote @ Other Response:"), false, {}},
        {name, row ? row->fields.value(0) : QByteArray(), row ? row->fields.value(1) : QByteArray()}, false,
        [&canned, name](const CannedTextFields& f) { return canned.EditEmotion(name, f.name, f.first, f.second); },
        this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}
