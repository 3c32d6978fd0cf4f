#include "ui/chat/SmileyPicker.h"

#include "common/Text1252.h"

#include <QGridLayout>
#include <QMenu>
#include <QWidgetAction>

SmileyPicker::SmileyPicker(const QList<SmileyPickerItem>& items, QWidget* parent) : QToolButton(parent)
{
    setText(tr("Smileys"));
    setToolTip(tr("Smileys"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!items.isEmpty())
        setIcon(QIcon(items.first().picturePath));
    popup_ = new QMenu(tr("Smileys"), this);
    popup_->setTitle(tr("Smileys"));
    auto* grid = new QWidget(popup_);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(1);
    QFont small = font();
    small.setPointSizeF(qMax(6.0, small.pointSizeF() - 1));
    for (int i = 0; i < items.size(); ++i) {
        const SmileyPickerItem& item = items[i];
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
        const QByteArray code = item.code;
        connect(b, &QToolButton::clicked, this, [this, code] {
            popup_->close();
            emit Chosen(code);
        });
        buttons_.append(b);
    }
    auto* action = new QWidgetAction(popup_);
    action->setDefaultWidget(grid);
    popup_->addAction(action);
    setMenu(popup_);
}
