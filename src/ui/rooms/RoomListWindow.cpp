/*
 * Builds the room browser: a two-level category tree read from a program file, and two lists of
 * rooms for the chosen category. Clicking a node sends the category's tag to the shared room-list
 * pages, and the warning is asked first for a restricted top category. The pages answer through
 * signals. ListChanged refills one list from the pages' rows, and the status and server signals
 * set the labels. A click on a room gives the pages the line's raw bytes and the Room # text. A
 * non-empty answer is emitted as RoomChosen and hides the window.
 */
#include "ui/rooms/RoomListWindow.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "common/TextForm.h"
#include "rooms/Categories.h"
#include "rooms/RoomListPages.h"
#include "rooms/Rooms.h"
#include "session/Prompter.h"
#include "ui/chat/HelpMenu.h"
#include "ui/common/ScreenFit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each tree node stores its own tag under kTagRole and its top-level ancestor's tag under
// kTopRole. A subcategory is therefore judged by the category it belongs to.
constexpr int kTagRole = Qt::UserRole;
constexpr int kTopRole = Qt::UserRole + 1; // the top-level category's tag, for the warning

// This uses the same role number as kTagRole. That does not clash, because it is only set on list
// items, never on tree items.
constexpr int kLineRole = Qt::UserRole; // the list line as bytes: what a click is matched by

using List = RoomListPages::List;

} // namespace

QString ShownName(QByteArrayView bytes)
{
    // Each character below 0x20, and DEL, becomes a space, so the result stays on one line. For
    // example, "a\tb" becomes "a b".
    QString text = TextForms::ToShown(bytes);
    // A name is one line of text: control characters (line breaks among them) show as blanks.
    for (QChar& ch : text) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = u' ';
    }
    return text;
}

RoomListWindow::RoomListWindow(VovuClient& client, QWidget* parent) : QWidget(parent, Qt::Window), client_(client)
{
    setWindowTitle(QStringLiteral("Rooms List"));
    CloseOnEscape(this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    public_ = new QListWidget(this);
    user_ = new QListWidget(this);
    for (QListWidget* list : {public_, user_}) {
        list->setUniformItemSizes(true);
        // Both lists show the lines that RoomListLine builds, in a monospace font with uniform
        // item sizes.
        list->setFont(QFont(QStringLiteral("Monospace")));
    }
    number_ = new QLineEdit(this);
    number_->setMaximumWidth(60);
    tree_->setAccessibleName(tr("Categories"));
    tree_->setAccessibleDescription(tr("Pick a category to list its rooms"));
    public_->setAccessibleName(tr("Rooms"));
    public_->setAccessibleDescription(tr("The rooms of the category; Enter joins the selected one"));
    user_->setAccessibleName(tr("Rooms made by users"));
    user_->setAccessibleDescription(tr("The rooms chatters made in the category; Enter joins the selected one"));
    number_->setAccessibleName(tr("Room number"));
    number_->setToolTip(tr("The number of the room to join, when a name has several"));
    server_ = new QLabel(this);
    status_ = new QLabel(this);
    // The two lists stay empty until a category is opened: the status says so.
    status_->setText(QStringLiteral("Pick a category on the left to see its rooms."));

    auto* lists = new QSplitter(Qt::Vertical, this);
    auto* publicBox = new QWidget(lists);
    auto* publicLayout = new QVBoxLayout(publicBox);
    publicLayout->setContentsMargins(0, 0, 0, 0);
    publicLayout->addWidget(new QLabel(QStringLiteral("Rooms"), publicBox));
    publicLayout->addWidget(public_);
    auto* userBox = new QWidget(lists);
    auto* userLayout = new QVBoxLayout(userBox);
    userLayout->setContentsMargins(0, 0, 0, 0);
    userLayout->addWidget(new QLabel(QStringLiteral("User Rooms"), userBox));
    userLayout->addWidget(user_);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tree_);
    split->addWidget(lists);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("Room #"), this));
    numberRow->addWidget(number_);
    numberRow->addStretch(1);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(server_, 1);
    status->addWidget(status_, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(numberRow);
    layout->addWidget(status);
    resize(640, 460);

    // The pages object belongs to the client and outlives each rebuild of the lists. Its signals
    // are the only way the lists and both labels get new content.
    RoomListPages& pages = client.Rooms().Pages();
    connect(&pages, &RoomListPages::Status, status_, &QLabel::setText);
    connect(&pages, &RoomListPages::ServerShown, server_, &QLabel::setText);
    connect(&pages, &RoomListPages::ListChanged, this, [this](List list) { Refill(int(list)); });
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OpenCategory(item); });
    connect(public_, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { Clicked(int(List::Public), item->data(kLineRole).toByteArray()); });
    connect(user_, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { Clicked(int(List::User), item->data(kLineRole).toByteArray()); });
}

void RoomListWindow::showEvent(QShowEvent* event)
{
    // The host is read again on every show, so the panel follows any change of server made while
    // the window was hidden.
    server_->setText(QStringLiteral("Server: ") + QString::fromLatin1(client_.Rooms().Pages().Host()));
    // The category file is read on the first show only. A non-empty tree is never rebuilt.
    if (tree_->topLevelItemCount() == 0)
        BuildTree();
    QWidget::showEvent(event);
}

void RoomListWindow::keyPressEvent(QKeyEvent* event)
{
    // F1 without Shift opens the guide and is consumed. Every other key, Shift+F1 among them, goes
    // to QWidget.
    if (event->key() == Qt::Key_F1 && !(event->modifiers() & Qt::ShiftModifier)) {
        HelpMenu::OpenUserGuide(this, QStringLiteral("Rooms"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void RoomListWindow::BuildTree()
{
    const QList<CategoryNode> tree =
        LoadCategoryTree(client_.Context().Paths().ProgramFile(QStringLiteral("catlist.dat")));
    for (const CategoryNode& top : tree) {
        auto* item = new QTreeWidgetItem(tree_, {ShownName(top.name)});
        item->setData(0, kTagRole, top.id);
        item->setData(0, kTopRole, top.id);
        for (const CategoryNode& child : top.children) {
            auto* sub = new QTreeWidgetItem(item, {ShownName(child.name)});
            sub->setData(0, kTagRole, child.id);
            sub->setData(0, kTopRole, top.id);
        }
    }
}

void RoomListWindow::OpenCategory(QTreeWidgetItem* item)
{
    if (!item)
        return;
    item->setExpanded(true);
    MemIniFile& settings = client_.Context().Settings();
    // There is no warning when the node's top category is not restricted, or when the stored
    // bypass setting is above zero. The "Do not show this warning again" box writes that setting
    // as 1.
    if (!IsRestrictedCategory(item->data(0, kTopRole).toByteArray()) ||
        settings.ReadInt(Setting::RestrictedBypass) > 0) {
        Request(item);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Parential Advisory Warning"),
        QStringLiteral("You are about to enter Adult Vovu, a restricted area of this chat site. "
                       "Its rooms are meant for adults only. Do you want to go on?"),
        QMessageBox::Ok | QMessageBox::Cancel, this);
    // The box deletes itself after it is answered. The finished lambda runs before that deletion,
    // so it can still read clickedButton and the check box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* again = new QCheckBox(QStringLiteral("Do not show this warning again"), box);
    box->setCheckBox(again);
    // Window-modal: the room list takes no input until the warning is answered.
    connect(box, &QMessageBox::finished, this, [this, box, again, item] {
        if (box->clickedButton() != box->button(QMessageBox::Ok))
            return;
        // The setting is written into the in-memory settings and its file is handed to the saver.
        // Later openings skip the warning without any restart.
        if (again->isChecked()) {
            client_.Context().Settings().WriteInt(Setting::RestrictedBypass.section, Setting::RestrictedBypass.key, 1);
            client_.Context().Saves().Note(
                client_.Context().Settings().UpdateFile(), client_.Context().Settings().Filename());
        }
        Request(item);
    });
    box->open();
}

void RoomListWindow::Request(QTreeWidgetItem* item)
{
    // Only the node's own tag is sent. The answer comes back later through ListChanged and Status.
    client_.Rooms().Pages().OpenCategory(item->data(0, kTagRole).toByteArray());
}

void RoomListWindow::Refill(int which)
{
    const List list = List(which);
    QListWidget* widget = list == List::Public ? public_ : user_;
    RoomListPages& pages = client_.Rooms().Pages();
    // Repaints are off while the list is cleared and refilled, so a long list is drawn once rather
    // than once per row.
    widget->setUpdatesEnabled(false);
    widget->clear();
    for (const RoomRow& row : pages.Rows(list)) {
        const QByteArray line = RoomListLine(row);
        auto* item = new QListWidgetItem(ShownName(line));
        // The raw line is kept next to its shown form. ShownName may have blanked control
        // characters, so a click must be matched by the original bytes.
        item->setData(kLineRole, line);
        widget->addItem(item);
    }
    widget->setUpdatesEnabled(true);
    // The list's enabled state follows the pages' verdict for that list, whatever rows it holds.
    widget->setEnabled(pages.Usable(list));
}

void RoomListWindow::Clicked(int which, const QByteArray& line)
{
    // The Room # text goes to the pages as Windows-1252 bytes, together with the clicked line. The
    // pages decide which room, if any, that means.
    const auto choice = client_.Rooms().Pages().Click(List(which), line, Text1252::FromUnicode(number_->text()));
    // An empty argument means the click chose no room. The window then stays open and nothing is
    // emitted.
    if (choice.argument.isEmpty())
        return;
    emit RoomChosen(choice.argument, choice.name);
    hide();
}
