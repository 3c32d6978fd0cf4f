/*
 * Builds the one dialog used to edit every kind of canned text. It holds a name box, a first text
 * box, and optionally a style toolbar, a second text box and a live preview, followed by a line
 * for the refusal message and Save/Cancel buttons. Text arrives and leaves as 8-bit bytes through
 * Text1252, so the boxes show Unicode while callers see bytes. Save does not close the dialog by
 * itself: accept hands the fields to the check and closes only when the check returns empty text.
 */
#include "ui/chat/CannedTextEditor.h"

#include "common/Text1252.h"
#include "display/ChatView.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// nameLocked only makes the name box read-only; its starting text is still shown and is still sent
// to the check on Save.
CannedTextEditor::CannedTextEditor(
    const Layout& layout, const CannedTextFields& start, bool nameLocked, Check save, QWidget* parent)
    : QDialog(parent), save_(std::move(save))
{
    setWindowTitle(layout.title);
    // The start fields are decoded here, and accept encodes the boxes again with FromUnicode, so
    // callers only ever see bytes.
    name_ = new QLineEdit(Text1252::ToUnicode(start.name), this);
    name_->setReadOnly(nameLocked);
    name_->setObjectName(QStringLiteral("Name"));
    first_ = new QPlainTextEdit(Text1252::ToUnicode(start.first), this);
    first_->setTabChangesFocus(true); // Tab moves on, as in every other field
    first_->setObjectName(QStringLiteral("First"));
    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), name_);
    if (layout.formatting) {
        auto* bar = new QToolBar(this);
        // Each letter becomes one toolbar action that wraps the selection in a matching pair, e.g.
        // "i" gives "Italic", and a selected "hi" becomes "<i>hi</i>".
        for (const char* style : {"b", "i", "u"}) {
            const QString tag = QString::fromLatin1(style);
            QAction* action = bar->addAction(tag == u"b" ? tr("Bold") : tag == u"i" ? tr("Italic") : tr("Underline"));
            connect(action, &QAction::triggered, this,
                [this, tag] { Wrap(u'<' + tag + u'>', QStringLiteral("</") + tag + u'>'); });
        }
        auto* colours = new QMenu(tr("Color"), this);
        for (const char* name :
            {"black", "blue", "aqua", "grey", "green", "lpink", "pink", "orange", "red", "yellow"}) {
            // A colour adds only an opening tag in front of the selection, with no closing tag,
            // e.g. choosing red with "hi" selected gives "<red>hi".
            const QString tag = u'<' + QString::fromLatin1(name) + u'>';
            colours->addAction(QString::fromLatin1(name), this, [this, tag] {
                QTextCursor c = first_->textCursor();
                c.insertText(tag + c.selectedText());
                first_->setTextCursor(c);
            });
        }
        bar->addAction(colours->menuAction());
        // With an instant popup, a click anywhere on the button opens the colour list at once.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(colours->menuAction())))
            button->setPopupMode(QToolButton::InstantPopup);
        form->addRow(bar);
    }
    form->addRow(layout.firstCaption, first_);
    // Without a second caption the second box is never created, so second_ stays null; accept and
    // SecondBox callers must allow for that.
    if (!layout.secondCaption.isEmpty()) {
        second_ = new QPlainTextEdit(Text1252::ToUnicode(start.second), this);
        second_->setTabChangesFocus(true); // Tab moves on, as in every other field
        second_->setObjectName(QStringLiteral("Second"));
        form->addRow(layout.secondCaption, second_);
    }
    // The preview owns its own ChatView whose document the browser displays. The draw callback
    // renders the first text into that view on every edit. It is also called once here, so a
    // preview opened on existing text is not blank.
    if (layout.preview) {
        previewView_ = std::make_unique<ChatView>();
        preview_ = new QTextBrowser(this);
        preview_->setObjectName(QStringLiteral("Preview"));
        preview_->setDocument(&previewView_->Document());
        preview_->setFocusPolicy(Qt::NoFocus);
        // The preview height is capped at five lines of the first box's font.
        preview_->setMaximumHeight(first_->fontMetrics().height() * 5);
        const auto show = [this, draw = layout.preview] {
            draw(Text1252::FromUnicode(first_->toPlainText()), *previewView_);
        };
        connect(first_, &QPlainTextEdit::textChanged, this, show);
        show();
        form->addRow(tr("Preview:"), preview_);
    }
    problem_ = new QLabel(this);
    problem_->setStyleSheet(QStringLiteral("color: #B00000"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CannedTextEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CannedTextEditor::reject);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(problem_);
    box->addWidget(buttons);
    // A dialog with a second box opens taller, at 340 pixels instead of 260.
    resize(420, layout.secondCaption.isEmpty() ? 260 : 340);
}

// previewView_ is a member, so it would be destroyed before the QDialog base deletes its child
// widgets. Deleting the browser here stops it from outliving the document it shows. Without a
// preview the pointer is null and the delete does nothing.
CannedTextEditor::~CannedTextEditor()
{
    // The browser shows the view's document: it goes first.
    delete preview_;
}

// The selection is replaced by open + selection + close, and the caret then steps back over the
// closing tag. With nothing selected, "<b></b>" leaves the caret between the tags, ready to type.
void CannedTextEditor::Wrap(const QString& open, const QString& close)
{
    QTextCursor c = first_->textCursor();
    c.insertText(open + c.selectedText() + close);
    c.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, int(close.size()));
    first_->setTextCursor(c);
}

// This is the refusal from the last Save; it is empty before any Save and after a Save that was
// accepted.
QString CannedTextEditor::Problem() const
{
    return problem_->text();
}

// Only the name is trimmed; the texts go to the check as typed. Without a second box an empty
// second field is sent. The label is updated on every Save, so an accepted Save clears any earlier
// refusal before the dialog closes.
void CannedTextEditor::accept()
{
    const CannedTextFields fields{Text1252::FromUnicode(name_->text().trimmed()),
        Text1252::FromUnicode(first_->toPlainText()),
        second_ ? Text1252::FromUnicode(second_->toPlainText()) : QByteArray()};
    const QString refusal = save_(fields);
    problem_->setText(refusal);
    if (refusal.isEmpty())
        QDialog::accept();
}
