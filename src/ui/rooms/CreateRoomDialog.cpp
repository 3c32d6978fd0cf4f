/*
 * Builds the dialog that creates a room. The constructor builds the form once and fills the
 * category tree from catlist.dat. Prepare resets the fields for the logged-on user each time the
 * dialog is about to be shown. Create refuses an empty title, otherwise it passes a NewRoom to the
 * rooms part and hides the dialog. Cancel also hides it, so one instance is reused.
 */
#include "ui/rooms/CreateRoomDialog.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "rooms/Categories.h"
#include "rooms/Rooms.h"
#include "session/Prompter.h"
#include "ui/rooms/RoomListWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

CreateRoomDialog::CreateRoomDialog(VovuClient& client, QWidget* parent) : QDialog(parent), client_(client)
{
    setWindowTitle(QStringLiteral("Create a Private Room...."));
    title_ = new QLineEdit(this);
    // The limit counts characters before the 1252 conversion done by Create.
    title_->setMaxLength(100);
    welcome_ = new QPlainTextEdit(this);
    welcome_->setTabChangesFocus(true); // Tab moves on, as in every other field
    welcome_->setMaximumHeight(70);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    public_ = new QRadioButton(QStringLiteral("Public"), this);
    private_ = new QRadioButton(QStringLiteral("Private"), this);
    secured_ = new QCheckBox(QStringLiteral("Secured"), this);
    auto* access = new QHBoxLayout;
    access->addWidget(public_);
    access->addWidget(private_);
    access->addWidget(secured_);
    access->addStretch(1);
    auto* create = new QPushButton(QStringLiteral("Create my &Room"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(create, &QPushButton::clicked, this, &CreateRoomDialog::Create);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(create);
    buttons->addWidget(cancel);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Title of Room"), title_);
    form->addRow(QStringLiteral("Welcome Message"), welcome_);
    form->addRow(QStringLiteral("Create In"), tree_);
    form->addRow(QStringLiteral("Access:"), access);
    form->addRow(buttons);
    resize(420, 440);

    // Only two levels are shown; each item carries its category id, which Create sends as the
    // room's category tag.
    for (const CategoryNode& top :
        LoadCategoryTree(client.Context().Paths().ProgramFile(QStringLiteral("catlist.dat")))) {
        auto* item = new QTreeWidgetItem(tree_, {ShownName(top.name)});
        item->setData(0, Qt::UserRole, top.id);
        for (const CategoryNode& child : top.children)
            (new QTreeWidgetItem(item, {ShownName(child.name)}))->setData(0, Qt::UserRole, child.id);
    }
}

void CreateRoomDialog::Prepare()
{
    const QString user = Text1252::ToUnicode(client_.Context().Session().Alias);
    title_->setText(user + QStringLiteral("'s Private Room"));
    welcome_->setPlainText(QStringLiteral("Welcome to my room\n"));
    public_->setChecked(true);
    secured_->setChecked(false);
    // The first top-level category is preselected when the list has any.
    if (tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
}

void CreateRoomDialog::Create()
{
    const QByteArray title = Text1252::FromUnicode(title_->text());
    // The check runs on the converted bytes after trimming, so a title of spaces alone is refused.
    if (title.trimmed().isEmpty()) {
        client_.Context().Ui().Inform(QStringLiteral("VesperVovu"), QStringLiteral("Enter a room name"));
        return;
    }
    NewRoom room;
    room.title = title;
    // Line breaks are sent as CRLF, so the preset "Welcome to my room\n" goes out ending in
    // "\r\n".
    room.welcome = Text1252::FromUnicode(welcome_->toPlainText().replace(u'\n', QStringLiteral("\r\n")));
    // With no category selected, the tag is empty.
    room.categoryTag = tree_->currentItem() ? tree_->currentItem()->data(0, Qt::UserRole).toByteArray() : QByteArray();
    // The Public and Private radio buttons share a parent and exclude each other, so only Private
    // needs reading.
    room.privateAccess = private_->isChecked();
    room.secured = secured_->isChecked();
    client_.Rooms().CreateRoom(room);
    hide();
}
