/*
 * A dialog that edits colour blends kept by BlendStore. The combo lists blend names, the list
 * holds the current blend's colours as entry text, and the three sliders set one colour. The list
 * is the dialog's only copy of the blend: Colors() parses it back, UpdatePreview renders it as a
 * <fade> message in a private ChatView, and done() commits the combo's name and those colours
 * however the dialog closes. Adding or removing a colour first switches the combo to the default
 * name, so the edited colours are committed under that name, not under the blend they were loaded
 * from.
 */
#include "ui/chat/TextFader.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "session/Prompter.h"
#include "ui/common/SelectionButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTextBrowser>
#include <QVBoxLayout>

TextFader::TextFader(VovuClient& client, QWidget* parent)
    : QDialog(parent), client_(client),
      store_(client.Context().Settings(), client.Context().Paths().ConfigFile(QStringLiteral("blend.ini")),
          client.Compose(), client.Context().Saves()),
      previewView_(std::make_unique<ChatView>())
{
    setWindowTitle(tr("Text Fader"));
    names_ = new QComboBox(this);
    names_->setEditable(false); // names come from Save As only
    auto* saveAs = new QPushButton(tr("Save &As"), this);
    auto* remove = new QPushButton(tr("&Delete"), this);

    auto* selected = new QWidget(this);
    auto* grid = new QGridLayout(selected);
    const char* channels[] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        sliders_[i] = new QSlider(Qt::Horizontal, selected);
        sliders_[i]->setRange(0, 255);
        grid->addWidget(new QLabel(QString::fromLatin1(channels[i]), selected), i, 0);
        grid->addWidget(sliders_[i], i, 1);
        // Each slider move repaints the swatch from all three values.
        connect(sliders_[i], &QSlider::valueChanged, this, &TextFader::UpdateSwatch);
    }
    swatch_ = new QLabel(selected);
    swatch_->setFixedSize(40, 40);
    swatch_->setAutoFillBackground(true);
    // The swatch spans the three slider rows.
    grid->addWidget(swatch_, 0, 2, 3, 1);

    list_ = new QListWidget(this);
    auto* add = new QPushButton(tr("Add  -->"), this);
    auto* take = new QPushButton(tr("Remove"), this);
    preview_ = new QTextBrowser(this);
    // The browser shows the private ChatView's document; UpdatePreview writes into that view, not
    // into the browser.
    preview_->setDocument(&previewView_->Document());
    preview_->setFixedHeight(60);
    auto* ok = new QPushButton(tr("&Ok"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Blend"), this));
    top->addWidget(names_, 1);
    top->addWidget(saveAs);
    top->addWidget(remove);
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(tr("Selected Color"), this));
    left->addWidget(selected);
    left->addWidget(add);
    middle->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("Blend thru:"), this));
    right->addWidget(list_);
    right->addWidget(take);
    middle->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(preview_);
    layout->addWidget(ok, 0, Qt::AlignRight);

    for (const QByteArray& name : store_.Names())
        names_->addItem(Text1252::ToUnicode(name));
    const QByteArray current = client.Context().Settings().Read(Setting::CurrentBlend);
    // The remembered blend name is listed even when the store has no blend of that name, so it can
    // be shown as current.
    if (!current.isEmpty() && names_->findText(Text1252::ToUnicode(current)) < 0)
        names_->addItem(Text1252::ToUnicode(current));
    names_->setCurrentText(Text1252::ToUnicode(current));
    LoadBlend(current);

    connect(names_, &QComboBox::textActivated, this,
        [this](const QString& name) { LoadBlend(Text1252::FromUnicode(name)); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        // Red is the low byte, green the next, blue the third: 0x336699 sets R 0x99, G 0x66, B
        // 0x33.
        const ColorNumber c = BlendStore::FromEntryText(Text1252::FromUnicode(list_->item(row)->text()));
        sliders_[0]->setValue(int(c & 0xFF));
        sliders_[1]->setValue(int((c >> 8) & 0xFF));
        sliders_[2]->setValue(int((c >> 16) & 0xFF));
    });
    connect(add, &QPushButton::clicked, this, &TextFader::AddColor);
    ActOnSelection(list_, {take}, tr("a colour of the blend"));
    // Only a saved blend can be deleted.
    const auto deletable = [this, remove] {
        // Delete is enabled only while the combo has a current entry.
        EnableOrSayWhy(remove, names_->currentIndex() >= 0, tr("No blend is saved yet"));
    };
    connect(names_, &QComboBox::currentIndexChanged, this, deletable);
    deletable();
    connect(take, &QPushButton::clicked, this, &TextFader::RemoveColor);
    connect(saveAs, &QPushButton::clicked, this, &TextFader::SaveAs);
    connect(remove, &QPushButton::clicked, this, &TextFader::DeleteBlend);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Defaulted here, where ChatView is a complete type, as the unique_ptr's delete requires.
TextFader::~TextFader() = default;

QList<ColorNumber> TextFader::Colors() const
{
    QList<ColorNumber> colors;
    for (int i = 0; i < list_->count(); ++i)
        colors.append(BlendStore::FromEntryText(Text1252::FromUnicode(list_->item(i)->text())));
    return colors;
}

ColorNumber TextFader::SelectedColor() const
{
    // Packs the slider values in the same byte order that the row-change handler unpacks.
    return Rgb(sliders_[0]->value(), sliders_[1]->value(), sliders_[2]->value());
}

void TextFader::LoadBlend(const QByteArray& name)
{
    list_->clear();
    for (ColorNumber c : store_.Load(name))
        list_->addItem(Text1252::ToUnicode(BlendStore::EntryText(c)));
    UpdatePreview();
}

void TextFader::SwitchToDefault()
{
    const QString name = Text1252::ToUnicode(BlendStore::kDefaultName.toByteArray());
    if (names_->findText(name) < 0)
        names_->addItem(name);
    names_->setCurrentText(name);
}

void TextFader::AddColor()
{
    SwitchToDefault();
    const ColorNumber c = SelectedColor();
    const QString entry = Text1252::ToUnicode(BlendStore::EntryText(c));
    const int row = list_->currentRow();
    // The new colour goes right after the selected row unless that row holds the same colour. With
    // red, blue and red selected, adding green gives red, green, blue; adding red again appends it
    // at the end.
    if (row >= 0 && BlendStore::FromEntryText(Text1252::FromUnicode(list_->item(row)->text())) != c)
        list_->insertItem(row + 1, entry);
    else
        list_->addItem(entry);
    // BlendCount is raised by one for each colour added.
    client_.Context().Settings().Write(
        Setting::BlendCount, QByteArray::number(client_.Context().Settings().ReadInt(Setting::BlendCount) + 1));
    UpdatePreview();
}

void TextFader::RemoveColor()
{
    SwitchToDefault();
    // With no current row, takeItem(-1) returns null and deleting it does nothing.
    delete list_->takeItem(list_->currentRow());
    UpdatePreview();
}

void TextFader::SaveAs()
{
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Save Blend As...."));
    dialog->setLabelText(tr("Please provide a name for this blend"));
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& text) {
        const QByteArray name = Text1252::FromUnicode(text);
        // On NameTaken the combo moves to the existing entry of that name, if it has one, without
        // loading its colours. NoName and NotWritten leave the combo as it was.
        switch (store_.SaveAs(name, Colors())) {
        case BlendStore::SaveResult::Saved:
            names_->addItem(text);
            names_->setCurrentText(text);
            break;
        case BlendStore::SaveResult::NameTaken:
            client_.Context().Ui().Inform(windowTitle(), tr("Blend was not saved, name already defined"));
            names_->setCurrentText(text);
            break;
        case BlendStore::SaveResult::NoName:
        case BlendStore::SaveResult::NotWritten:
            client_.Context().Ui().Inform(windowTitle(), tr("Blend was not saved"));
            break;
        }
    });
    dialog->open();
}

void TextFader::DeleteBlend()
{
    // The name is deleted from the store and the combo. The list is emptied, and the entry the
    // combo moves to is not loaded.
    const QByteArray name = Text1252::FromUnicode(names_->currentText());
    store_.Delete(name);
    names_->removeItem(names_->currentIndex());
    list_->clear();
    UpdatePreview();
}

void TextFader::UpdateSwatch()
{
    QPalette p = swatch_->palette();
    p.setColor(QPalette::Window, ToQColor(SelectedColor()));
    swatch_->setPalette(p);
}

void TextFader::UpdatePreview()
{
    previewView_->Clear();
    const QList<ColorNumber> colors = Colors();
    if (colors.isEmpty())
        return;
    // The colours are wrapped in a fade tag around a sample sentence; an empty blend leaves the
    // preview cleared.
    client_.Display().DisplayVovuMessage({},
        "<fade " + BlendStore::ListText(colors) + ">The quick brown fox jumped over the lazy dog</fade>", *previewView_,
        0, MsgKind::Plain, true, false);
}

void TextFader::done(int result)
{
    // This runs on accept and on reject alike, Escape included, so whatever the dialog shows is
    // committed.
    store_.Commit(Text1252::FromUnicode(names_->currentText()), Colors());
    QDialog::done(result);
}
