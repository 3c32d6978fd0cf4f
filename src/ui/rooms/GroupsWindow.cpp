/*
 * Shows the current page of the user's groups as a top-level window. Refresh and the page buttons
 * call straight into Groups. Groups answers with Changed, which refills the list, Status, which
 * fills the status line, and Joined, which hides the window. Joining passes a row index, which
 * matches Groups' rows because Fill adds them in order.
 */
#include "ui/rooms/GroupsWindow.h"

#include "rooms/Groups.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/SelectionButtons.h"
#include "ui/rooms/RoomListWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

GroupsWindow::GroupsWindow(Groups& groups, QWidget* parent) : QWidget(parent, Qt::Window), groups_(groups)
{
    setWindowTitle(QStringLiteral("Yahoo! Groups"));
    CloseOnEscape(this);
    list_ = new QListWidget(this);
    list_->setUniformItemSizes(true);
    count_ = new QLabel(this);
    status_ = new QLabel(this);
    // Status text is shown as plain text, so markup in it is never rendered.
    status_->setTextFormat(Qt::PlainText);
    refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
    previous_ = new QPushButton(QStringLiteral("Previous 20"), this);
    next_ = new QPushButton(QStringLiteral("Next 20"), this);
    join_ = new QPushButton(QStringLiteral("Join"), this);
    list_->setAccessibleName(tr("Groups"));
    list_->setAccessibleDescription(tr("Your groups, twenty at a time"));
    refresh_->setToolTip(tr("Fetch the list again"));
    previous_->setToolTip(tr("The twenty groups before these"));
    next_->setToolTip(tr("The twenty groups after these"));
    join_->setAccessibleDescription(tr("Enter the room of the selected group"));

    auto* pager = new QHBoxLayout;
    pager->addWidget(count_, 1);
    pager->addWidget(previous_);
    pager->addWidget(next_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh_);
    buttons->addStretch(1);
    buttons->addWidget(join_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("My Groups"), this));
    layout->addWidget(list_, 1);
    layout->addLayout(pager);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    resize(360, 460);

    connect(refresh_, &QPushButton::clicked, &groups, &Groups::Refresh);
    connect(previous_, &QPushButton::clicked, &groups, &Groups::Previous);
    connect(next_, &QPushButton::clicked, &groups, &Groups::Next);
    connect(join_, &QPushButton::clicked, this, [this] { groups_.Join(list_->currentRow()); });
    // A single click joins at once; the Join button does the same for the current row.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { groups_.Join(list_->row(item)); });
    connect(&groups, &Groups::Changed, this, &GroupsWindow::Fill);
    connect(&groups, &Groups::Status, status_, &QLabel::setText);
    connect(&groups, &Groups::Joined, this, &QWidget::hide);
    Fill();
}

void GroupsWindow::Fill()
{
    // Repaints are held off while the list is refilled, then turned back on.
    list_->setUpdatesEnabled(false);
    list_->clear();
    for (const GroupRow& row : groups_.Rows())
        list_->addItem(ShownName(row.name));
    list_->setUpdatesEnabled(true);
    const bool any = !groups_.Rows().isEmpty();
    // The count label is blank when the page has no groups.
    count_->setText(any ? QString::fromLatin1(groups_.CountLabel()) : QString());
    // The page buttons show only where they lead somewhere.
    previous_->setVisible(groups_.HasPrevious());
    next_->setVisible(groups_.HasNext());
    // Join is enabled only while the page has at least one group.
    EnableOrSayWhy(join_, any, QStringLiteral("There is no group to join on this page"));
}
