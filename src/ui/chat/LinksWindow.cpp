/*
 * Builds the "Hyperlinks" tool window over a RecentLinks list and a Composer. The list widget
 * shows each stored link as Unicode text. Every button and menu action reads the current row back
 * to 1252 bytes through Selected() and passes it to RecentLinks or the Composer. Rows are added
 * only by Fill, which runs again on each ListChanged, and by the LinkAdded handler, which appends
 * one row. OK saves the links before closing.
 */
#include "ui/chat/LinksWindow.h"

#include "common/Text1252.h"
#include "composer/Composer.h"
#include "display/Links.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/SelectionButtons.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

LinksWindow::LinksWindow(RecentLinks& links, Composer& composer, QWidget* parent)
    : QWidget(parent, Qt::Tool), links_(links), composer_(composer)
{
    setWindowTitle(tr("Hyperlinks"));
    CloseOnEscape(this);
    list_ = new QListWidget(this);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* buttons = new QHBoxLayout;
    // This table makes the first five entries of buttons_, in this order; the ActOnSelection call
    // below picks them by index 0 to 4, so a reordered or lengthened table must change that call
    // too.
    const std::pair<const char*, void (LinksWindow::*)()> actions[] = {
        {"Goto", &LinksWindow::Goto},
        {"Copy", &LinksWindow::Copy},
        {"Remove", &LinksWindow::Remove},
        {"Post", &LinksWindow::Post},
        {"Edit", &LinksWindow::Edit},
    };
    for (const auto& [caption, slot] : actions) {
        auto* b = new QPushButton(tr(caption), this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        buttons_.append(b);
    }
    // Only the five row actions are tied to the selection; Clear and OK act on no single row, so
    // they are left out.
    ActOnSelection(list_, {buttons_[0], buttons_[1], buttons_[2], buttons_[3], buttons_[4]}, tr("a link in the list"));
    auto* clear = new QPushButton(tr("Clear"), this);
    connect(clear, &QPushButton::clicked, this, [this] { links_.Clear(true); });
    auto* ok = new QPushButton(tr("OK"), this);
    connect(ok, &QPushButton::clicked, this, [this] {
        // OK is the only place this window saves the links; closing it any other way does not call
        // Save.
        links_.Save();
        close();
    });
    buttons->addWidget(clear);
    buttons->addWidget(ok);
    buttons_ << clear << ok;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    connect(list_, &QListWidget::itemDoubleClicked, this, &LinksWindow::Goto);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Selected() reads the current item, not the row under the pointer, so with no current row
        // the right-click shows no menu at all.
        if (Selected().isEmpty())
            return;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The Goto entry's caption carries the link itself, decoded for display.
        menu->addAction(tr("Goto ") + Text1252::ToUnicode(Selected()), this, &LinksWindow::Goto);
        menu->addAction(tr("Copy URL"), this, &LinksWindow::Copy);
        menu->addAction(tr("Remove URL"), this, &LinksWindow::Remove);
        menu->addAction(tr("Post URL"), this, &LinksWindow::Post);
        menu->addAction(tr("Edit URL"), this, &LinksWindow::Edit);
        menu->addAction(tr("Clear URL's"), this, [this] { links_.Clear(false); });
        menu->popup(list_->viewport()->mapToGlobal(at));
    });
    connect(&links_, &RecentLinks::LinkAdded, this,
        [this](const QByteArray& link) { list_->addItem(Text1252::ToUnicode(link)); });
    connect(&links_, &RecentLinks::ListChanged, this, &LinksWindow::Fill);
    Fill();
    // The size comes first because the move below subtracts width(): on a screen whose available
    // area ends at x 1919, the window's left edge lands at 1919 - 420 = 1499.
    resize(420, 320);
    // At the right edge of the screen, 64 pixels from the top.
    if (const QScreen* s = screen())
        move(s->availableGeometry().right() - width(), s->availableGeometry().top() + 64);
}

// Matches the caption as shown, so callers pass the translated text, as Fill does with
// tr("Clear"); returns null when no button has that caption.
QPushButton* LinksWindow::Button(const QString& caption) const
{
    for (QPushButton* b : buttons_)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void LinksWindow::Fill()
{
    list_->clear();
    // Empty entries of the stored list get no row.
    for (const QByteArray& link : links_.Links())
        if (!link.isEmpty())
            list_->addItem(Text1252::ToUnicode(link));
    // Clear is disabled, with the reason given, when Fill leaves the list empty.
    EnableOrSayWhy(Button(tr("Clear")), list_->count() > 0, tr("No links were posted yet"));
}

QByteArray LinksWindow::Selected() const
{
    const QListWidgetItem* item = list_->currentItem();
    // Empty when there is no current row, and every action below treats an empty link as nothing
    // to do.
    return item ? Text1252::FromUnicode(item->text()) : QByteArray();
}

void LinksWindow::Goto()
{
    if (const QByteArray link = Selected(); !link.isEmpty())
        links_.OpenWebAddress(link);
}

void LinksWindow::Copy()
{
    if (const QByteArray link = Selected(); !link.isEmpty())
        QApplication::clipboard()->setText(Text1252::ToUnicode(link));
}

void LinksWindow::Remove()
{
    if (const QByteArray link = Selected(); !link.isEmpty())
        links_.Remove(link);
}

void LinksWindow::Post()
{
    if (const QByteArray link = Selected(); !link.isEmpty())
        composer_.SendVovuMessage(link);
}

// The dialog is not modal and deletes itself on close. The link is captured by value, so Replace
// still names the entry that was edited even if the selection moves while the dialog is open; an
// emptied text changes nothing.
void LinksWindow::Edit()
{
    const QByteArray link = Selected();
    if (link.isEmpty())
        return;
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Edit Link"));
    dialog->setLabelText(tr("Link:"));
    dialog->setTextValue(Text1252::ToUnicode(link));
    dialog->setOkButtonText(tr("Save"));
    connect(dialog, &QInputDialog::textValueSelected, this, [this, link](const QString& text) {
        if (!text.isEmpty())
            links_.Replace(link, Text1252::FromUnicode(text));
    });
    dialog->open();
}
