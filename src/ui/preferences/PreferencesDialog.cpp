/*
 * Builds and runs the settings dialog: a list of page titles beside a stack holding one page per
 * title, with either a form generated from the PreferenceRows rows for that page or a dedicated
 * list-editing page. Form fields are indexed by the address of their SettingKey in fields_, so
 * FieldText and SetFieldText are the single path between widgets and stored text. Load fills every
 * field and snapshots the list pages, while Save validates every row before writing anything. OK
 * and Apply save; Cancel asks the list pages to put back their snapshot. Each page's Restore
 * defaults button is enabled only while the page differs from what a first start shows.
 */
#include "ui/preferences/PreferencesDialog.h"

#include "client/VovuClient.h"
#include "composer/Composer.h"
#include "session/SecretStore.h"
#include "storage/MemIniFile.h"
#include "ui/common/SelectionButtons.h"
#include "ui/preferences/AliasesPage.h"
#include "ui/preferences/AvatarChooser.h"
#include "ui/preferences/FavouriteRoomsPage.h"
#include "ui/preferences/FiltersPage.h"
#include "ui/preferences/HotkeysPage.h"
#include "ui/preferences/IgnoreListsPage.h"
#include "ui/preferences/ListPage.h"
#include "ui/preferences/PreferenceRows.h"
#include "ui/preferences/QuotesPage.h"
#include "users/RoomUserList.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString KeyName(const SettingKey& key)
{
    return QString::fromLatin1(key.key);
}

// A colour field: the text box and a button that opens the colour chooser.
QWidget* ColourField(QLineEdit* box, QWidget* parent)
{
    // The returned holder is what goes into the form; the line edit stays the field recorded in
    // fields_, so reads and writes still reach the text.
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* choose = new QPushButton(QObject::tr("Choose..."), holder);
    choose->setToolTip(QObject::tr("Pick the colour from the colour chooser"));
    row->addWidget(box, 1);
    row->addWidget(choose);
    QObject::connect(choose, &QPushButton::clicked, box, [box] {
        // An empty box opens the chooser at black; otherwise the chooser starts from whatever
        // colour the text names.
        auto* dialog = new QColorDialog(QColor(box->text().isEmpty() ? QStringLiteral("#000000") : box->text()), box);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QColorDialog::colorSelected, box, [box](const QColor& c) {
            box->setText(c.name().toUpper());
            // setText alone does not emit textEdited, so it is emitted by hand to run the same
            // validation a typed value gets.
            emit box->textEdited(box->text());
        });
        dialog->open();
    });
    return holder;
}

} // namespace

PreferencesDialog::PreferencesDialog(VovuClient& client, QWidget* parent) : QDialog(parent), client_(client)
{
    setWindowTitle(tr("VesperVovu - Preferences"));
    setObjectName(QStringLiteral("PreferencesDialog"));
    pages_ = new QListWidget(this);
    pages_->setAccessibleName(tr("Pages"));
    pages_->setAccessibleDescription(tr("The page of settings shown beside the list"));
    stack_ = new QStackedWidget(this);
    for (const QString& title : PreferenceRows::Pages()) {
        // Titles with a dedicated editor get their own page class; every other title gets a form
        // built from the rows whose page equals it.
        QWidget* page = title == QLatin1String(PreferenceRows::kAliasesPage) ? BuildAliasesPage()
            : title == QLatin1String(PreferenceRows::kQuotesPage)            ? BuildQuotesPage()
            : title == QLatin1String(PreferenceRows::kHotkeysPage)           ? BuildHotkeysPage()
            : title == QLatin1String(PreferenceRows::kFavouriteRoomsPage)
            ? new FavouriteRoomsPage(client_.Rooms(), this)
            : title == QLatin1String(PreferenceRows::kFiltersPage) ? new FiltersPage(client_.UserList().Filters(), this)
            : title == QLatin1String(PreferenceRows::kIgnoreListsPage)
            ? new IgnoreListsPage(client_.UserList(), client_.Context().Session(), this)
            : BuildRowsPage(title);
        // The object name is how Page() finds this page again, so it must equal the title.
        page->setObjectName(title);
        stack_->addWidget(page);
        pages_->addItem(title);
        // List pages manage their own content, so their Restore defaults button is appended to
        // their layout here and refreshed whenever the list reports a change.
        if (auto* list = dynamic_cast<ListPage*>(page)) {
            qobject_cast<QBoxLayout*>(page->layout())->addWidget(AddRestoreButton(title, page), 0, Qt::AlignRight);
            list->OnChange([this, title] { UpdateRestore(title); });
        }
    }
    // The list is sized to its widest title plus 24 pixels, leaving the rest of the width to the
    // stack.
    pages_->setFixedWidth(pages_->sizeHintForColumn(0) + 24);
    // Because list rows are added in the same order as stack pages, a row number is also the page
    // index.
    connect(pages_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);
    pages_->setCurrentRow(0);

    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #B00000"));
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &PreferencesDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &PreferencesDialog::reject);
    connect(buttons_->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Save(); });
    buttons_->button(QDialogButtonBox::Ok)->setToolTip(tr("Save the settings and close"));
    buttons_->button(QDialogButtonBox::Apply)->setToolTip(tr("Save the settings and keep this window open"));
    buttons_->button(QDialogButtonBox::Cancel)->setToolTip(tr("Close and put back what changed since the last save"));

    auto* body = new QHBoxLayout;
    body->addWidget(pages_);
    body->addWidget(stack_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);
    resize(640, 480);
    // Loading comes last because it walks fields_ and restores_, which are only complete once
    // every page exists.
    Load();
}

// What a screen reader says of a field beside its caption: its hint and what a first start has.
QString PreferencesDialog::FieldDescription(const PrefRow& row) const
{
    // The default is converted to its displayed form first, so it compares directly with option
    // values and checkbox text.
    const QString first =
        PreferenceRows::Shown(row, PreferenceRows::DialogDefault(row, client_.Context().Paths().programDir));
    QString start;
    // For example, a flag whose displayed default is "1" reads "On at a first start.", and any
    // other value reads "Off".
    if (row.kind == PrefKind::Flag)
        start = first == u"1" ? tr("On at a first start.") : tr("Off at a first start.");
    else if (row.kind == PrefKind::Choice) {
        // If no option matches the default, the start text stays empty and only the hint is
        // spoken.
        for (const PrefOption& o : row.options) {
            if (first == QLatin1String(o.value))
                start = tr("A first start has %1.").arg(tr(o.caption));
        }
    } else if (row.kind == PrefKind::Secret || first.isEmpty())
        start = tr("Empty at a first start.");
    else
        start = tr("A first start has %1.").arg(first);
    if (!row.tooltip)
        return start;
    QString hint = tr(row.tooltip);
    // A tooltip "Shows times" becomes "Shows times. Off at a first start." once the full stop is
    // added.
    if (!hint.endsWith(u'.'))
        hint += u'.';
    return hint + u' ' + start;
}

QWidget* PreferencesDialog::BuildRowsPage(const QString& title)
{
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    for (const PrefRow& row : PreferenceRows::Rows()) {
        if (title != QLatin1String(row.page))
            continue;
        const QString caption = tr(row.caption);
        QWidget* field = nullptr;
        // field is the widget that holds the value; shown is what goes into the form, and the two
        // differ only for colour rows, where shown is the holder with the Choose button.
        QWidget* shown = nullptr;
        switch (row.kind) {
        case PrefKind::Flag: {
            auto* box = new QCheckBox(caption, page);
            field = shown = box;
            form->addRow(box);
            break;
        }
        case PrefKind::Choice: {
            auto* box = new QComboBox(page);
            for (const PrefOption& o : row.options)
                box->addItem(tr(o.caption), QString::fromLatin1(o.value));
            field = shown = box;
            form->addRow(caption + u':', box);
            break;
        }
        default: {
            auto* box = new QLineEdit(page);
            if (row.kind == PrefKind::Secret)
                box->setEchoMode(QLineEdit::Password);
            field = box;
            shown = row.kind == PrefKind::Colour ? ColourField(box, page) : box;
            // A colour default beginning with '-' makes the placeholder text describe an empty box
            // as the desktop's colour.
            if (row.kind == PrefKind::Colour && row.key.def.startsWith('-'))
                box->setPlaceholderText(tr("the desktop's colour"));
            form->addRow(caption + u':', shown);
            // Only line edits are checked live, and only on user edits, because textEdited does
            // not fire when SetFieldText loads a value.
            connect(box, &QLineEdit::textEdited, this, [this, &row] { CheckField(row); });
            break;
        }
        }
        field->setObjectName(KeyName(row.key));
        // Restore defaults is offered while the page holds something else.
        if (auto* box = qobject_cast<QCheckBox*>(field))
            connect(box, &QCheckBox::toggled, this, [this, title] { UpdateRestore(title); });
        else if (auto* choice = qobject_cast<QComboBox*>(field))
            connect(choice, &QComboBox::currentIndexChanged, this, [this, title] { UpdateRestore(title); });
        else if (auto* line = qobject_cast<QLineEdit*>(field))
            connect(line, &QLineEdit::textChanged, this, [this, title] { UpdateRestore(title); });
        field->setAccessibleName(caption);
        if (row.tooltip)
            field->setToolTip(tr(row.tooltip));
        field->setAccessibleDescription(FieldDescription(row));
        // Keys are distinct objects, so two settings with the same key name in different sections
        // get separate entries.
        fields_.insert(&row.key, field);
    }
    // The avatar fields are filled by the chooser of previews that stands in their place.
    auto* kind = qobject_cast<QComboBox*>(fields_.value(&Setting::AvatarClass));
    auto* number = qobject_cast<QLineEdit*>(fields_.value(&Setting::Avatar));
    auto* custom = qobject_cast<QLineEdit*>(fields_.value(&Setting::CustomAvatar));
    int kindRow = -1;
    QFormLayout::ItemRole role{};
    if (kind)
        form->getWidgetPosition(kind, &kindRow, &role); // -1 on the other pages
    if (kindRow >= 0 && number && custom) {
        form->setRowVisible(number, false);
        form->setRowVisible(custom, false);
        // The chooser row goes directly under the avatar kind combo box, while the hidden number
        // and custom fields keep holding the values that are saved.
        form->insertRow(
            kindRow + 1, new AvatarChooser(kind, number, custom, client_.Context().Paths().programDir, page));
    }
    // The button is registered before the page is finished, so UpdateRestore can find it by title.
    QPushButton* restore = AddRestoreButton(title, page);
    auto* inner = new QWidget;
    inner->setLayout(form);
    auto* scroll = new QScrollArea(page);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the horizontal scroll bar off, the form fits the page width and only scrolls
    // vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(restore);
    layout->addLayout(bottom);
    return page;
}

QWidget* PreferencesDialog::BuildAliasesPage()
{
    auto* page = new AliasesPage(client_.Context(), this);
    // The page's Add request is passed straight out as the dialog's signal; the retrieval window
    // is opened elsewhere.
    connect(page, &AliasesPage::AddWanted, this, &PreferencesDialog::AliasRetrievalWanted);
    return page;
}

QWidget* PreferencesDialog::BuildQuotesPage()
{
    return new QuotesPage(client_.Compose().Canned(), this);
}

QWidget* PreferencesDialog::BuildHotkeysPage()
{
    return new HotkeysPage(client_.Compose().Hotkeys(), this);
}

QString PreferencesDialog::FieldText(const PrefRow& row) const
{
    // A row without a field returns an empty string.
    QWidget* w = fields_.value(&row.key);
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->currentData().toString();
    if (auto* box = qobject_cast<QLineEdit*>(w))
        return box->text();
    return {};
}

void PreferencesDialog::SetFieldText(const PrefRow& row, const QString& text)
{
    QWidget* w = fields_.value(&row.key);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(text == QLatin1String("1"));
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        // A stored value no option has (an old file's) shows the first option.
        box->setCurrentIndex(std::max(0, box->findData(text)));
    } else if (auto* box = qobject_cast<QLineEdit*>(w)) {
        box->setText(text);
        // Loading a value clears any red mark left by an earlier refusal.
        box->setStyleSheet({});
    }
}

void PreferencesDialog::CheckField(const PrefRow& row)
{
    // Validate returns a reason when the text is refused and nothing when it is accepted.
    const auto refusal = PreferenceRows::Validate(row, FieldText(row), client_.Context().Paths().programDir);
    if (auto* box = qobject_cast<QLineEdit*>(fields_.value(&row.key)))
        box->setStyleSheet(refusal ? QStringLiteral("QLineEdit { background: #FFD8D8; }") : QString());
    // The message is shown as "Caption: reason"; an accepted value clears the label.
    problem_->setText(refusal ? tr(row.caption) + QStringLiteral(": ") + *refusal : QString());
}

void PreferencesDialog::Load()
{
    const MemIniFile& ini = client_.Context().Settings();
    const QString profile = client_.Context().Paths().programDir;
    for (const PrefRow& row : PreferenceRows::Rows()) {
        if (row.kind == PrefKind::Secret)
            continue;
        // A key missing from the file shows the dialog default, so a fresh file displays the
        // first-start values.
        const QByteArray stored = ini.Contains(row.key.section, row.key.key)
            ? ini.ReadString(row.key.section, row.key.key)
            : PreferenceRows::DialogDefault(row, profile);
        SetFieldText(row, PreferenceRows::Shown(row, stored));
    }
    // Secrets come back through a callback that may run after the dialog is gone, so the callback
    // checks the guarded pointer before touching any field.
    QPointer<PreferencesDialog> self(this);
    for (const PrefRow& row : PreferenceRows::Rows()) {
        if (row.kind != PrefKind::Secret)
            continue;
        // The row is captured by address, which assumes the PreferenceRows table outlives the
        // callback.
        const PrefRow* r = &row;
        client_.Context().Secrets().Read(KeyName(row.key), [self, r](std::optional<QByteArray> secret) {
            if (self)
                self->SetFieldText(*r, QString::fromLatin1(secret.value_or(QByteArray())));
        });
    }
    // The snapshot taken here is what Cancel restores on the list pages.
    for (ListPage* list : ListPages())
        list->Keep();
    // A field that loads at the value it starts with says nothing: every page is looked at once.
    for (const QString& page : restores_.keys())
        UpdateRestore(page);
    // The problem label is cleared because loading is not a refusal.
    problem_->clear();
}

QPushButton* PreferencesDialog::AddRestoreButton(const QString& title, QWidget* page)
{
    auto* restore = new QPushButton(tr("Restore defaults"), page);
    restore->setObjectName(QStringLiteral("RestoreDefaults"));
    connect(restore, &QPushButton::clicked, this, [this, title] { RestoreDefaults(title); });
    restores_.insert(title, restore);
    return restore;
}

// Pages are found through their titles; dynamic_cast picks out the ones that also implement
// ListPage.
QList<ListPage*> PreferencesDialog::ListPages() const
{
    QList<ListPage*> lists;
    for (const QString& title : PreferenceRows::Pages()) {
        if (auto* list = dynamic_cast<ListPage*>(Page(title)))
            lists.append(list);
    }
    return lists;
}

void PreferencesDialog::UpdateRestore(const QString& page)
{
    QPushButton* restore = restores_.value(page);
    if (!restore)
        return;
    if (const auto* list = dynamic_cast<const ListPage*>(Page(page))) {
        // A list page decides for itself whether it matches its defaults.
        EnableOrSayWhy(restore, !list->AtDefaults(), tr("The list is as a first start has it"));
        return;
    }
    const QString profile = client_.Context().Paths().programDir;
    bool atDefaults = true;
    // The page is at defaults only if every field on it reads the same as its displayed default.
    for (const PrefRow& row : PreferenceRows::Rows()) {
        if (page == QLatin1String(row.page) &&
            FieldText(row) != PreferenceRows::Shown(row, PreferenceRows::DialogDefault(row, profile)))
            atDefaults = false;
    }
    EnableOrSayWhy(restore, !atDefaults, tr("Every value of this page is its default"));
}

void PreferencesDialog::RestoreDefaults(const QString& page)
{
    // A list page restores its own content, which it writes at once; form pages only change fields
    // until OK or Apply.
    if (auto* list = dynamic_cast<ListPage*>(Page(page))) {
        list->RestoreDefaults();
        return;
    }
    for (const PrefRow& row : PreferenceRows::Rows()) {
        if (page == QLatin1String(row.page))
            SetFieldText(row,
                PreferenceRows::Shown(row, PreferenceRows::DialogDefault(row, client_.Context().Paths().programDir)));
    }
    // Defaults are not checked again, and any earlier refusal message is dropped.
    problem_->clear();
}

bool PreferencesDialog::Save()
{
    const QString profile = client_.Context().Paths().programDir;
    // Every row is checked before anything is written, so a single refusal leaves the file and
    // keyring untouched.
    for (const PrefRow& row : PreferenceRows::Rows()) {
        if (const auto refusal = PreferenceRows::Validate(row, FieldText(row), profile)) {
            // The first refused row is brought into view, marked and given focus.
            ShowPage(QString::fromLatin1(row.page));
            CheckField(row);
            fields_.value(&row.key)->setFocus();
            return false;
        }
    }
    MemIniFile& ini = client_.Context().Settings();
    for (const PrefRow& row : PreferenceRows::Rows()) {
        const QString text = FieldText(row);
        // A secret's ini value is overwritten with empty; the keyring gets the text, or the entry
        // is removed when the text is empty.
        if (row.kind == PrefKind::Secret) {
            // The keyring holds it; an older file's copy goes.
            ini.Write(row.key, {});
            if (text.isEmpty())
                client_.Context().Secrets().Remove(KeyName(row.key));
            else
                client_.Context().Secrets().Write(KeyName(row.key), text.toUtf8(), {});
            // The new password is handed to the running context straight away, without a restart.
            client_.Context().SetProxyPassword(text.toUtf8());
            continue;
        }
        ini.Write(row.key, PreferenceRows::Stored(row, text));
    }
    // Settings kept beside others for the readers that look at them.
    ini.Write(Setting::UseProxy, ini.ReadInt(Setting::AccessType) == 0 ? "0" : "1");
    ini.Write(Setting::VYPOverrideColor, ini.Read(Setting::VYPOverrideColors));
    // A new snapshot is taken, so a Cancel after Apply puts back what was saved here rather than
    // what was there when the dialog opened.
    for (ListPage* list : ListPages())
        list->Keep();
    // Applied is emitted even when writing the file fails, because the in-memory settings have
    // already changed.
    const bool written = client_.Context().Saves().Note(ini.UpdateFile(), ini.Filename());
    problem_->setText(written ? QString() : tr("The settings could not be written to ") + ini.Filename());
    emit Applied();
    return written;
}

void PreferencesDialog::accept()
{
    // The dialog stays open on a refusal or a failed write, with the reason shown.
    if (Save())
        QDialog::accept();
}

void PreferencesDialog::reject()
{
    // Form fields need no undo because nothing reaches the store before Save; list pages, which
    // write as they change, are put back.
    for (ListPage* list : ListPages())
        list->PutBack();
    QDialog::reject();
}

void PreferencesDialog::ShowPage(const QString& title)
{
    // A title that is not in the list is ignored.
    const int i = int(PreferenceRows::Pages().indexOf(title));
    if (i >= 0)
        pages_->setCurrentRow(i);
}

QStringList PreferencesDialog::PageTitles() const
{
    return PreferenceRows::Pages();
}

QWidget* PreferencesDialog::Page(const QString& title) const
{
    // Only direct children of the stack are searched, which are the pages named by title.
    return stack_->findChild<QWidget*>(title, Qt::FindDirectChildrenOnly);
}

QWidget* PreferencesDialog::Field(const SettingKey& key) const
{
    // Lookup is by the key object's address: an equal key held in another object finds nothing.
    return fields_.value(&key);
}

QString PreferencesDialog::Problem() const
{
    return problem_->text();
}
