/*
 * Draws the client's BuddyList table in a QTableWidget. Row i of the widget always stands for
 * Rows()[i], so BuddyAt, ShowMenu and CellDoubleClicked index the model directly with a widget
 * row. Rebuild redraws every row whenever BuddyList emits TableChanged, and keeps the selected
 * buddy by name. Each buddy request window is kept in a hash under the requester's lower-cased
 * name until that window is destroyed; one remove dialog is reused. Closing only hides the window,
 * except at shutdown, and every show refreshes the buttons and the background theme.
 */
#include "ui/people/BuddyWindow.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "ichat/IchatSession.h"
#include "people/BuddyList.h"
#include "people/ProfileViewer.h"
#include "session/Prompter.h"
#include "storage/MemIniFile.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/SelectionButtons.h"
#include "ui/people/BuddyRequestDialog.h"
#include "ui/people/RemoveBuddyDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

namespace {

// The enum values are the table's column indexes. GroupNameColumn is hidden and holds each row's
// group name.
enum Column { GroupColumn, StatusColumn, AliasColumn, GroupNameColumn };

// The round presence mark of a buddy row.
QIcon PresenceIcon(bool online)
{
    // A transparent 14 by 14 pixmap with an antialiased circle: green with a dark green rim when
    // online, grey otherwise.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(online ? QColor(0, 110, 0) : QColor(110, 110, 110), 1));
    painter.setBrush(online ? QColor(40, 200, 40) : QColor(200, 200, 200));
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return QIcon(pixmap);
}

} // namespace

BuddyWindow::BuddyWindow(VovuClient& client, QWidget* parent) : QWidget(parent, Qt::Window), client_(client)
{
    setWindowTitle(QStringLiteral("VesperPager"));
    CloseOnEscape(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    heading_ = new QLabel(QStringLiteral("My Friends"), this);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    table_ = new QTableWidget(0, 4, this);
    table_->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Status"), QStringLiteral("Alias"), QStringLiteral("Group")});
    // The group name stays in every row for lookup but is never shown.
    table_->setColumnHidden(GroupNameColumn, true);
    table_->setAccessibleName(tr("Buddies"));
    table_->setAccessibleDescription(tr("Each buddy with whether they are online; press the menu key for more"));
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(false);
    // Only the alias column stretches; the icon columns keep their fixed widths.
    table_->horizontalHeader()->setSectionResizeMode(AliasColumn, QHeaderView::Stretch);
    table_->setColumnWidth(GroupColumn, 18);
    table_->setColumnWidth(StatusColumn, 24);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    // Right-clicks reach ShowMenu with a position in viewport coordinates.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);

    add_ = new QPushButton(QStringLiteral("Add"), this);
    pm_ = new QPushButton(QStringLiteral("Send PM"), this);
    invite_ = new QPushButton(QStringLiteral("Invite"), this);
    goto_ = new QPushButton(QStringLiteral("Goto"), this);
    edit_ = new QPushButton(QStringLiteral("Edit"), this);
    done_ = new QPushButton(QStringLiteral("Done"), this);
    add_->setToolTip(tr("Ask someone to be your buddy"));
    done_->setToolTip(tr("Close the buddy list"));
    auto* top = new QHBoxLayout;
    for (QPushButton* b : {add_, pm_, invite_})
        top->addWidget(b);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {goto_, edit_, done_})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(table_, 1);
    layout->addLayout(top);
    layout->addLayout(bottom);

    ActOnSelection(table_, {pm_, invite_, goto_}, tr("a buddy in the list"));
    BuddyList& buddies = client_.Buddies();
    connect(add_, &QPushButton::clicked, this, &BuddyWindow::AskBuddyToAdd);
    connect(pm_, &QPushButton::clicked, this, [this] {
        // A heading row gives an empty name, so no PM is asked for.
        if (const QByteArray name = Selected(); !name.isEmpty())
            emit PmWanted(name);
    });
    connect(invite_, &QPushButton::clicked, this, [this] { client_.Buddies().Invite(Selected()); });
    connect(goto_, &QPushButton::clicked, this, [this] { Goto(Selected()); });
    connect(edit_, &QPushButton::clicked, this, [this] {
        // Only a valid address is opened.
        if (const QUrl url = client_.Buddies().EditAddress(); url.isValid())
            client_.Context().Ui().OpenUrl(url);
    });
    // Done only hides; the window and its request map are kept.
    connect(done_, &QPushButton::clicked, this, &QWidget::hide);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &BuddyWindow::CellDoubleClicked);
    connect(table_, &QWidget::customContextMenuRequested, this, &BuddyWindow::ShowMenu);
    // From here on, the model drives the window: table changes redraw it, and the list asks for
    // request and remove windows through signals.
    connect(&buddies, &BuddyList::TableChanged, this, &BuddyWindow::Rebuild);
    connect(&buddies, &BuddyList::RequestWanted, this, &BuddyWindow::OpenRequest);
    connect(&buddies, &BuddyList::RemoveDialogWanted, this, &BuddyWindow::OpenRemove);
    resize(240, 420);
    // Draws the rows already in the table before any TableChanged arrives.
    Rebuild();
}

BuddyWindow::~BuddyWindow() = default;

void BuddyWindow::Rebuild()
{
    const QList<BuddyRow>& rows = client_.Buddies().Table().Rows();
    // The selection is read by name before the rows are replaced, so the same buddy is selected
    // again even if it moved; for example, "ann" moving from row 3 to row 5 leaves row 5 selected.
    const QByteArray selected = Selected();
    // Spans from the previous layout would otherwise stay on rows that may now be buddies.
    table_->clearSpans();
    table_->setRowCount(int(rows.size()));
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (int i = 0; i < rows.size(); ++i) {
        const BuddyRow& row = rows[i];
        for (int c = 0; c < 4; ++c)
            table_->setItem(i, c, new QTableWidgetItem);
        table_->item(i, GroupNameColumn)->setText(Text1252::ToUnicode(row.group));
        if (row.heading) {
            // A heading covers the status and alias columns with one cell, showing the open or
            // closed folder icon and the group name in bold.
            table_->setSpan(i, StatusColumn, 1, 2);
            QTableWidgetItem* item = table_->item(i, StatusColumn);
            item->setIcon(row.open ? open : closed);
            item->setText(Text1252::ToUnicode(row.group));
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        } else {
            table_->item(i, StatusColumn)->setIcon(PresenceIcon(row.online));
            table_->item(i, StatusColumn)
                ->setToolTip(row.online ? QStringLiteral("Online") : QStringLiteral("Offline"));
            table_->item(i, AliasColumn)->setText(Text1252::ToUnicode(row.name));
            if (!selected.isEmpty() && row.name == selected)
                table_->selectRow(i);
        }
        // Hidden rows stay in the widget, so widget row indexes still match Rows() indexes.
        table_->setRowHidden(i, row.hidden);
    }
}

QByteArray BuddyWindow::BuddyAt(int row) const
{
    const QList<BuddyRow>& rows = client_.Buddies().Table().Rows();
    // Out-of-range rows, including -1 from rowAt below the last row, and heading rows give an
    // empty name.
    return row >= 0 && row < rows.size() && !rows[row].heading ? rows[row].name : QByteArray();
}

QByteArray BuddyWindow::Selected() const
{
    const QList<QTableWidgetItem*> items = table_->selectedItems();
    // With single selection of whole rows, every selected item is on the same row, so the first
    // item's row is enough.
    return items.isEmpty() ? QByteArray() : BuddyAt(items.first()->row());
}

void BuddyWindow::ShowBuddies()
{
    // An iVovu server is asked for the list first; its answer lists the buddies.
    if (client_.Context().Session().Is(ProtocolKind::Ivovu))
        client_.Ichat().RequestBuddyList();
    client_.Buddies().RefreshOnlineList();
    const QRect screen = this->screen()->availableGeometry();
    // The frame's top right corner is placed 20 pixels in from the top right of the screen's
    // available area; for example, with a right edge at 1919 and a frame 240 wide, x is 1659.
    move(screen.right() - 20 - frameGeometry().width(), screen.top() + 20);
    show();
    raise();
}

void BuddyWindow::AskBuddyToAdd()
{
    // A child of the window, the question stands above it although the window stays on top.
    QPointer<BuddyWindow> self(this);
    // The question does not block, so the callback checks that the window still exists, and the
    // name is trimmed before it is added.
    AskBuddyText(this, QStringLiteral("Add A Friend"), QStringLiteral("Alias to add as a friend"), {},
        [self](const QByteArray& name) {
            if (self)
                self->client_.Buddies().AddBuddy(name.trimmed());
        });
}

void BuddyWindow::ShowMenu(const QPoint& at)
{
    const int row = table_->rowAt(at.y());
    const QByteArray name = BuddyAt(row);
    // No menu opens for headings or for empty space below the rows.
    if (name.isEmpty())
        return;
    // The index is valid here, since BuddyAt returned a name. The group is captured for the delete
    // action.
    const QByteArray group = client_.Buddies().Table().Rows()[row].group;
    const QString shown = Text1252::ToUnicode(name);
    const bool yahoo =
        client_.Context().Session().Is(ProtocolKind::Ymsg) || client_.Context().Session().Is(ProtocolKind::Ycht);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Send Private Message"), this, [this, name] { emit PmWanted(name); });
    QAction* profile = menu->addAction(
        QStringLiteral("Show profile for ") + shown, this, [this, name] { client_.Profiles().ShowProfile(name); });
    QAction* invite = menu->addAction(QStringLiteral("Invite ") + shown + QStringLiteral(" to your room"), this,
        [this, name] { client_.Buddies().Invite(name); });
    QAction* go = menu->addAction(QStringLiteral("Go to ") + shown, this, [this, name] { Goto(name); });
    // Profile, invite and go-to are shown only on the two Yahoo protocols; PM and delete are
    // always offered.
    for (QAction* action : {profile, invite, go})
        action->setVisible(yahoo);
    menu->addAction(QStringLiteral("Delete this Friend"), this,
        [this, name, group] { client_.Buddies().DeleteBuddy(name, group); });
    // popup() does not block, and the menu deletes itself when closed; the position is mapped from
    // the viewport, where the click was reported.
    menu->popup(table_->viewport()->mapToGlobal(at));
}

void BuddyWindow::CellDoubleClicked(int row, int column)
{
    const QList<BuddyRow>& rows = client_.Buddies().Table().Rows();
    if (row < 0 || row >= rows.size())
        return;
    // A double-click anywhere on a heading toggles the group by its row index; on a buddy row only
    // the alias cell starts a PM.
    if (rows[row].heading)
        client_.Buddies().ToggleGroup(row);
    else if (column == AliasColumn)
        emit PmWanted(rows[row].name);
}

void BuddyWindow::Goto(const QByteArray& name)
{
    // Empty names come from headings or no selection and are ignored; a successful Goto hides the
    // list.
    if (name.isEmpty())
        return;
    client_.Buddies().Goto(name);
    hide();
}

void BuddyWindow::OpenRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message)
{
    // Keys are lower-cased, so "Ann" and "ann" share one window. operator[] inserts a null
    // QPointer for a new name, and a QPointer also becomes null once its dialog is deleted.
    QPointer<BuddyRequestDialog>& dialog = requests_[alias.toLower()];
    if (!dialog) {
        // Not a child of this window: a request shows whether or not the list is open.
        dialog = new BuddyRequestDialog(client_.Buddies(), client_.Profiles(), alias, parentWidget());
        const QByteArray key = alias.toLower();
        // The key is copied into the lambda, and the entry is dropped when the dialog is
        // destroyed, so the map holds only open requests.
        connect(dialog, &QObject::destroyed, this, [this, key] { requests_.remove(key); });
    }
    // An existing window is updated in place with the new caption and message.
    dialog->SetRequest(caption, message);
    dialog->show();
    dialog->raise();
}

BuddyRequestDialog* BuddyWindow::RequestDialog(const QByteArray& alias) const
{
    // An unknown name gives a default QPointer, which converts to nullptr.
    return requests_.value(alias.toLower());
}

int BuddyWindow::RequestDialogs() const
{
    // Entries are removed when their dialogs are destroyed, so this counts the request windows
    // that are open.
    return int(requests_.size());
}

void BuddyWindow::OpenRemove(const QByteArray& name, const QByteArray& group)
{
    // One remove dialog, a child of this window, is reused for each buddy; if it has been deleted,
    // the QPointer is null and a new one is built.
    if (!remove_)
        remove_ = new RemoveBuddyDialog(client_.Buddies(), this);
    remove_->SetBuddy(name, group);
    remove_->show();
    remove_->raise();
}

void BuddyWindow::UpdateButtons()
{
    const VovuSession& s = client_.Context().Session();
    // Called on every show, since the protocol can change between shows: Invite follows CanInvite,
    // and Edit appears only on Ycht.
    invite_->setVisible(client_.Buddies().CanInvite());
    edit_->setVisible(s.Is(ProtocolKind::Ycht));
}

// "PagerTheme" names a folder of skins/ whose background.bmp lies under the table. Only a plain
// name is taken: no separator and no dot-dot can lead the path out of skins/.
void BuddyWindow::ApplyTheme()
{
    const QByteArray theme = client_.Context().Settings().Read(Setting::PagerTheme).trimmed();
    // The length is capped at 64, and only letters, digits, space, '-', '_' and '.' pass, so "Blue
    // Sky" is accepted while "a/b" and "../x" are not.
    const bool plain = !theme.isEmpty() && theme.size() <= 64 && !theme.contains("..") &&
        std::all_of(theme.cbegin(), theme.cend(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' || c == '.';
        });
    QPixmap background;
    // "default", in any case, means no picture. A missing or unreadable file leaves the pixmap
    // null.
    if (plain && theme.toLower() != "default")
        background.load(client_.Context().Paths().ProgramFile(
            QStringLiteral("skins/") + QString::fromLatin1(theme) + QStringLiteral("/background.bmp")));
    QPalette palette = table_->viewport()->palette();
    // Without a picture, the base brush goes back to a plain colour, so a theme shown earlier does
    // not stay behind.
    palette.setBrush(QPalette::Base, background.isNull() ? QBrush(palette.color(QPalette::Base)) : QBrush(background));
    table_->viewport()->setPalette(palette);
}

void BuddyWindow::showEvent(QShowEvent* event)
{
    // Settings and protocol may change while the window is hidden, so both are refreshed before
    // each show.
    UpdateButtons();
    ApplyTheme();
    QWidget::showEvent(event);
}

void BuddyWindow::closeEvent(QCloseEvent* event)
{
    // Closing only hides it, except while the program shuts down.
    if (client_.Context().Session().Closing) {
        event->accept();
        return;
    }
    // Ignoring the close keeps the widget alive; only the window is hidden.
    event->ignore();
    hide();
}
