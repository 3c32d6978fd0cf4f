/*
 * Builds the chat window's format toolbar, whose every control writes straight into the composer's
 * format. The font boxes pass both their texts to the composer's SetFont, and the bold, italic and
 * underline buttons set their flags through Toggle; both then emit InputFormatChanged. The colour
 * boxes and letter effects change the format without that signal. The blend button turns the
 * composer's blend on and off and follows its BlendChanged signal; clicked while no blend text
 * exists, it asks for the fader instead.
 */
#include "ui/chat/Toolbar.h"

#include "common/Text1252.h"
#include "display/MarkupColors.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

namespace {

// A 14-pixel square filled with the colour; a one-pixel pen's drawRect covers width plus one
// pixels, so 13 by 13 outlines the whole square.
QIcon Swatch(ColorNumber color)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(ToQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

} // namespace

Toolbar::Toolbar(Composer& composer, QWidget* parent) : QToolBar(tr("Format"), parent), composer_(composer)
{
    face_ = new QComboBox(this);
    // "<Default>" sits at index 0, ahead of the installed families, and reaches SetFont as text
    // like any face.
    face_->addItem(QStringLiteral("<Default>"));
    face_->addItems(QFontDatabase::families());
    face_->setMaximumWidth(150);
    size_ = new QComboBox(this);
    size_->setEditable(true);
    for (const char* s : {"8", "9", "10", "11", "12", "14", "16"})
        size_->addItem(QString::fromLatin1(s));
    // The size box is editable, so a typed size passes on as well as a listed one; it starts from
    // the composer's current size.
    size_->setCurrentText(Text1252::ToUnicode(composer.Format().fontSize));
    face_->setAccessibleName(tr("Font"));
    face_->setToolTip(tr("The font of the lines you send"));
    size_->setAccessibleName(tr("Font size"));
    size_->setToolTip(tr("The size of the lines you send"));
    // addWidget returns the action that holds each box; ShowFontList hides these three together.
    fontList_ = {addWidget(face_), addWidget(size_), addSeparator()};
    // Either box sends both current texts, so the composer always gets a face and a size as a
    // pair.
    const auto fontChanged = [this] {
        composer_.SetFont(Text1252::FromUnicode(face_->currentText()), Text1252::FromUnicode(size_->currentText()));
        emit InputFormatChanged();
    };
    connect(face_, &QComboBox::currentTextChanged, this, fontChanged);
    connect(size_, &QComboBox::currentTextChanged, this, fontChanged);

    bold_ = Toggle(tr("B"), tr("Bold"), &ComposerFormat::bold);
    italic_ = Toggle(tr("I"), tr("Italic"), &ComposerFormat::italic);
    underline_ = Toggle(tr("U"), tr("Underline"), &ComposerFormat::underline);
    // Each button's label shows its own style; each flag is cleared before the next is set, so "I"
    // is not also bold.
    QFont f = font();
    f.setBold(true);
    bold_->setFont(f);
    f.setBold(false);
    f.setItalic(true);
    italic_->setFont(f);
    f.setItalic(false);
    f.setUnderline(true);
    underline_->setFont(f);
    for (QAction* a : {bold_, italic_, underline_})
        connect(a, &QAction::toggled, this, &Toolbar::InputFormatChanged);

    addSeparator();
    const auto palette = ColorPalette();
    for (int i = 0; i < int(palette.size()); ++i) {
        QAction* box = addAction(Swatch(palette[i].shown), QString::fromLatin1(palette[i].caption));
        box->setCheckable(true);
        // Said by its colour's name ("lblue" is light blue), shown with its value.
        QString name = QString::fromLatin1(palette[i].ichatName);
        if (name.startsWith(u'l'))
            name = tr("light ") + name.mid(1);
        box->setToolTip(name + QStringLiteral(" (") + QString::fromLatin1(palette[i].tag) + u')');
        widgetForAction(box)->setAccessibleName(name);
        // Box i sets colour flag i of the format; the boxes are not exclusive, so several can be
        // checked at once.
        connect(box, &QAction::toggled, this, [this, i](bool on) { composer_.Format().colors[i] = on; });
        colors_.append(box);
    }

    addSeparator();
    blend_ = addAction(tr("Blend"));
    blend_->setCheckable(true);
    blend_->setToolTip(tr("Colour blend"));
    // This runs on every check change, including those made by BlendChanged and by the uncheck
    // below.
    connect(blend_, &QAction::toggled, this, [this](bool on) { composer_.SetBlendOn(on); });
    // Clicked with no blend made yet, the fader opens to make one; the chosen colours stay meanwhile.
    connect(blend_, &QAction::triggered, this, [this](bool on) {
        // triggered comes only from a click; unchecking here also fires toggled, so the composer's
        // blend is switched off again.
        if (on && composer_.CurrentBlendText().isEmpty()) {
            blend_->setChecked(false);
            emit TextFaderWanted();
        }
    });
    connect(&composer, &Composer::BlendChanged, blend_, &QAction::setChecked);
    // Their actions are not kept; the effects are read back only from the composer's format.
    Toggle(tr("Rev"), tr("Reversed text"), &ComposerFormat::reversed);
    Toggle(tr("aLt"), tr("Alternating caps"), &ComposerFormat::altCaps);
    Toggle(tr("\u00a7cr"), tr("Screwed text"), &ComposerFormat::screwed);
    addAction(tr("Fader..."), this, &Toolbar::TextFaderWanted);
}

// The button starts from the flag's current value and writes it through the member pointer on each
// toggle.
QAction* Toolbar::Toggle(const QString& text, const QString& tip, bool ComposerFormat::*flag)
{
    QAction* a = addAction(text);
    a->setCheckable(true);
    a->setChecked(composer_.Format().*flag);
    a->setToolTip(tip);
    widgetForAction(a)->setAccessibleName(tip);
    connect(a, &QAction::toggled, this, [this, flag](bool on) { composer_.Format().*flag = on; });
    return a;
}

void Toolbar::ShowFontList(bool shown)
{
    for (QAction* a : std::as_const(fontList_))
        a->setVisible(shown);
}
