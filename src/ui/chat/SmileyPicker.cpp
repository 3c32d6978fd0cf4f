/*
 * A tool button whose menu holds a grid of smiley buttons, built by MakeButtons at most once: the
 * first time the menu is about to show, or the first time Popup() or Item() is called. The grid
 * sits in a QWidgetAction inside the menu. Each button captures its item's code, closes the menu
 * and emits Chosen with that code.
 */
#include "ui/chat/SmileyPicker.h"

#include "common/Text1252.h"

#include <QGridLayout>
#include <QMenu>
#include <QWidgetAction>
#include <utility>

SmileyPicker::SmileyPicker(QList<SmileyPickerItem> items, QWidget* parent)
    : QToolButton(parent), items_(std::move(items))
{
    setText(tr("Smileys"));
    setToolTip(tr("Smileys"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!items_.isEmpty())
        setIcon(QIcon(items_.first().picturePath));
    popup_ = new QMenu(tr("Smileys"), this);
    popup_->setTitle(tr("Smileys"));
    // The button places the popup once it is filled.
    connect(popup_, &QMenu::aboutToShow, this, &SmileyPicker::MakeButtons);
    setMenu(popup_);
}

QMenu* SmileyPicker::Popup()
{
    MakeButtons();
    return popup_;
}

QToolButton* SmileyPicker::Item(int i)
{
    MakeButtons();
    // value() gives null for an index outside the built buttons.
    return buttons_.value(i);
}

void SmileyPicker::MakeButtons()
{
    // The guard keeps the grid from being added twice. With no items nothing is built and the menu
    // stays empty.
    if (!buttons_.isEmpty() || items_.isEmpty())
        return;
    auto* grid = new QWidget(popup_);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(1);
    QFont small = font();
    // One point smaller than the button's font, but never below 6.
    small.setPointSizeF(qMax(6.0, small.pointSizeF() - 1));
    for (int i = 0; i < items_.size(); ++i) {
        const SmileyPickerItem& item = items_[i];
        auto* b = new QToolButton(grid);
        b->setIcon(QIcon(item.picturePath));
        b->setIconSize(QSize(20, 20));
        // "&" would mark a shortcut letter; the caption shows the code as it is.
        b->setText(Text1252::ToUnicode(item.code).replace(u'&', QStringLiteral("&&")));
        b->setToolTip(Text1252::ToUnicode(item.name + "  " + item.code));
        b->setFont(small);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumWidth(40);
        // Columns of eleven: the 12th, 23rd ... item starts a new column.
        layout->addWidget(b, i % kSmileyPickerColumn, i / kSmileyPickerColumn);
        // The code is copied so the lambda does not refer to an element of items_.
        const QByteArray code = item.code;
        connect(b, &QToolButton::clicked, this, [this, code] {
            // The popup closes before Chosen is emitted, so a receiver does not run while the menu
            // is still open.
            popup_->close();
            emit Chosen(code);
        });
        buttons_.append(b);
    }
    auto* action = new QWidgetAction(popup_);
    action->setDefaultWidget(grid);
    popup_->addAction(action);
}
