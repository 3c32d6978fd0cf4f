/*
 * Builds the window for one private conversation. The transcript view shows the conversation's own
 * document, so lines the conversation adds appear here without being copied. Sending, ignoring,
 * the Profile button and hotkeys each read the recipient from the editable To box at that moment.
 * The window deletes itself when closed, and its destructor tells the private-message service to
 * close the conversation. Key presses on the input box pass through the hotkey filter and this
 * window's own filter before the line edit sees them.
 */
#include "ui/people/PmWindow.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "composer/Composer.h"
#include "display/DisplayPipeline.h"
#include "display/Smileys.h"
#include "people/PrivateMessages.h"
#include "storage/MemIniFile.h"
#include "ui/chat/HelpMenu.h"
#include "ui/chat/SmileyPicker.h"
#include "ui/chat/TranscriptDialog.h"
#include "ui/chat/ViewMenus.h"
#include "ui/common/FindBar.h"
#include "ui/common/SelectionButtons.h"
#include "ui/media/SoundListWindow.h"
#include "ui/preferences/HotkeyCapture.h"
#include "users/RoomUserList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A name of any length in a title or a label: long ones are cut.
QString ShownName(const QByteArray& name)
{
    // For example, a 60-byte name shows as its first 48 bytes plus "...", which is 51 characters;
    // a name of 48 bytes or fewer shows whole.
    constexpr qsizetype kMax = 48;
    return name.size() > kMax ? Text1252::ToUnicode(name.left(kMax)) + QStringLiteral("...")
                              : Text1252::ToUnicode(name);
}

void SetBackground(QWidget* w, ColorNumber color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ToQColor(color));
    w->setPalette(p);
}

} // namespace

PmWindow::PmWindow(VovuClient& client, PmConversation& conversation, bool withSmileys, QWidget* parent)
    : QWidget(parent, Qt::Window), client_(client), conversation_(conversation)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("PM: ") + ShownName(conversation.Name()));
    MemIniFile& settings = client.Context().Settings();
    // Any non-zero PMFocus setting keeps each new conversation window above other windows.
    if (settings.ReadInt(Setting::PMFocus) != 0)
        setWindowFlag(Qt::WindowStaysOnTopHint);

    to_ = new QComboBox(this);
    // The box is editable, so what is sent, ignored or looked up follows the box, not the
    // conversation's name.
    to_->setEditable(true);
    to_->addItem(Text1252::ToUnicode(conversation.Name()));
    auto* from = new QLabel(ShownName(client.Context().Session().Alias), this);
    from->setTextFormat(Qt::PlainText);
    auto* heads = new QFormLayout;
    to_->setToolTip(tr("Who the lines you send go to"));
    heads->addRow(tr("&To:"), to_);
    heads->addRow(tr("From:"), from);

    transcript_ = new QTextBrowser(this);
    transcript_->setOpenLinks(false);
    transcript_->setDocument(&conversation.Transcript().Document());
    // Every change to the shared document scrolls to the bottom, so the newest line stays in view
    // even if the reader had scrolled up.
    connect(transcript_->document(), &QTextDocument::contentsChanged, transcript_,
        [this] { transcript_->verticalScrollBar()->setValue(transcript_->verticalScrollBar()->maximum()); });
    transcript_->setAccessibleName(tr("Conversation"));
    transcript_->setAccessibleDescription(
        tr("What was said in this conversation; new lines are read out as they come"));
    input_ = new QLineEdit(this);
    input_->setMaxLength(1000);
    input_->setAccessibleName(tr("Message"));
    input_->setAccessibleDescription(tr("Type a line and press Enter to send it"));
    // Hotkeys aim at the correspondent. The window's own keys (F1, Ctrl+S) come first: the filter
    // installed last runs first.
    auto* hotkeys = new HotkeyRunner(
        client.Compose().Hotkeys(), [this] { return Text1252::FromUnicode(to_->currentText()).trimmed(); }, this);
    hotkeys->InstallOn(input_);
    input_->installEventFilter(this);
    input_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(input_, &QLineEdit::returnPressed, this, &PmWindow::SendTyped);
    connect(input_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* menu = new QMenu(this);
        // A new menu is built on every right-click; WA_DeleteOnClose frees each one once it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr("&Cut"), input_, &QLineEdit::cut);
        menu->addAction(tr("C&opy"), input_, &QLineEdit::copy);
        menu->addAction(tr("&Paste"), input_, &QLineEdit::paste);
        menu->popup(input_->mapToGlobal(at));
    });
    const DisplayColors& colors = client.Display().Colors();
    SetBackground(transcript_, colors.pmWindowBackground);
    SetBackground(input_, colors.pmWindowBackground);

    // Links open and names start conversations as in the main view; the edit menu keeps what
    // belongs to a transcript.
    menus_ = new ViewMenus(client, conversation.Transcript(), transcript_, this);
    menus_->PauseAction()->setVisible(false);
    // The font entry is found by its translated caption. This text must match the caption
    // ViewMenus gives it, or the entry stays visible.
    for (QAction* a : menus_->EditMenu()->actions())
        if (a->text() == tr("Screen &Font"))
            a->setVisible(false);
    connect(menus_, &ViewMenus::PrivateMessageWanted, &client.Pms(), &PrivateMessages::OpenPmWindow);
    connect(menus_, &ViewMenus::SaveTranscriptWanted, this,
        [this] { SaveTranscriptDialog(this, conversation_.Transcript(), client_.Context().Ui()); });
    // In a conversation a sound goes into the message being typed.
    connect(menus_, &ViewMenus::SoundListWanted, this, [this] {
        // Open may return null, and then nothing is connected. A chosen tag is inserted at the
        // cursor, and focus goes back to the box.
        if (SoundListWindow* list = SoundListWindow::Open(client_, SoundListWindow::Purpose::Insert, this)) {
            connect(list, &SoundListWindow::TagChosen, this, [this](const QByteArray& tag) {
                input_->insert(Text1252::ToUnicode(tag));
                input_->setFocus();
            });
        }
    });

    sendColors_ = new QCheckBox(tr("Send Colors"), this);
    sendColors_->setChecked(settings.ReadInt(Setting::SendColors) != 0);
    sendColors_->setToolTip(tr("Off: the message goes out as typed, without your font and colours"));
    send_ = new QPushButton(tr("&Send"), this);
    auto* close = new QPushButton(tr("&Close"), this);
    ignore_ = new QPushButton(tr("&Ignore"), this);
    profile_ = new QPushButton(tr("&Profile"), this);
    close->setToolTip(tr("Close this conversation's window"));
    ignore_->setToolTip(tr("Ignore this person: nothing they send is shown"));
    // An empty opener leaves Profile disabled, with its explaining tooltip, until one is supplied.
    SetProfileOpener({});
    connect(send_, &QPushButton::clicked, this, &PmWindow::SendTyped);
    // Offered once there is something to send.
    const auto sendable = [this] {
        EnableOrSayWhy(send_, !input_->text().trimmed().isEmpty(), tr("Type a message first"));
    };
    connect(input_, &QLineEdit::textChanged, this, sendable);
    // This runs once now, so Send starts disabled for the empty box; after that it follows every
    // edit.
    sendable();
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(ignore_, &QPushButton::clicked, this, &PmWindow::Ignore);
    connect(profile_, &QPushButton::clicked, this, [this] {
        // The check keeps a click from calling an empty std::function, which would throw.
        if (openProfile_)
            openProfile_(Text1252::FromUnicode(to_->currentText()));
    });

    auto* buttons = new QHBoxLayout;
    if (withSmileys) {
        const QList<SmileyPickerItem> items = BuildSmileyPicker(
            client.Context().Paths().ProgramFile(QStringLiteral("Smileys")), client.Display().Renderer().SmileyTable());
        // With no smiley items the picker is left out, and smileys_ stays null.
        if (!items.isEmpty()) {
            smileys_ = new SmileyPicker(items, this);
            buttons->addWidget(smileys_);
            connect(smileys_, &SmileyPicker::Chosen, this, [this](const QByteArray& code) {
                input_->insert(Text1252::ToUnicode(code));
                input_->setFocus();
            });
        }
    }
    buttons->addWidget(sendColors_);
    buttons->addStretch(1);
    for (QPushButton* b : {send_, close, ignore_, profile_})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heads);
    layout->addWidget(transcript_, 1);
    find_ = new FindBar(transcript_, input_, this);
    layout->addWidget(find_);
    menus_->EditMenu()->addSeparator();
    menus_->EditMenu()->addAction(find_->FindAction());
    layout->addWidget(input_);
    layout->addLayout(buttons);
    resize(460, 340);

    // A random place, so that several windows do not hide one another.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRandomGenerator& random = *QRandomGenerator::global();
        // This is the room left for a random offset, keeping 100 pixels clear at the right and
        // bottom. For example, with a 1920-wide area and a 460-wide window, x is 1360 and the left
        // offset falls in 0..1359. When the window does not fit, x and y are 0 and the window sits
        // at the area's top-left corner.
        const int x = std::max(0, area.width() - width() - 100);
        const int y = std::max(0, area.height() - height() - 100);
        move(area.left() + (x > 0 ? random.bounded(x) : 0), area.top() + (y > 0 ? random.bounded(y) : 0));
    }
}

PmWindow::~PmWindow()
{
    // Closing deletes the window (WA_DeleteOnClose), so this is where the private-message service
    // learns the conversation has ended.
    client_.Pms().Close(&conversation_);
}

void PmWindow::SetProfileOpener(ProfileOpener open)
{
    openProfile_ = std::move(open);
    // An empty opener disables the button, and the tooltip explains why.
    profile_->setEnabled(bool(openProfile_));
    profile_->setToolTip(
        openProfile_ ? tr("Show this user's profile") : tr("Profiles are not available in this version yet"));
}

void PmWindow::SendTyped()
{
    const QString text = input_->text();
    const QByteArray to = Text1252::FromUnicode(to_->currentText()).trimmed();
    // Blank text or an empty recipient sends nothing and leaves the box as it is.
    if (text.trimmed().isEmpty() || to.isEmpty())
        return;
    // A line this server cannot take stays in the box; the conversation says why.
    if (!client_.Pms().SendTyped(to, text, sendColors_->isChecked() ? PmType::Plain : PmType::Raw, &conversation_))
        return;
    // Only a send the service accepted clears the box. The checkbox chose the type: PmType::Plain
    // when checked, PmType::Raw when not.
    input_->clear();
}

void PmWindow::ShowQuietly()
{
    // The window that was active before is remembered, so it can get the focus back if showing
    // takes it.
    QWidget* before = QApplication::activeWindow();
    // The attribute is set only around the show, so later explicit shows still activate normally.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A window that is visible and not minimised is left untouched; it is not raised.
    if (isMinimized())
        showNormal();
    else if (!isVisible())
        show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // The earlier window is reactivated only if activation moved away from it anyway.
    if (before && before != this && QApplication::activeWindow() != before)
        before->activateWindow();
}

void PmWindow::Ignore()
{
    const QByteArray name = Text1252::FromUnicode(to_->currentText()).trimmed();
    // An empty recipient ignores no one, but the window still closes.
    if (!name.isEmpty()) {
        client_.UserList().SetIgnore(name, true);
        client_.Pms().Notice("User " + name + " ignored");
    }
    close();
}

void PmWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // The conversation in front shows each line within a frame; those behind, a few times a
        // second.
        conversation_.Transcript().GatherFor(isActiveWindow() ? ChatView::kFrameMs : ChatView::kBehindMs);
        // Becoming active puts the cursor in the input box, so typing goes straight into a reply.
        if (isActiveWindow())
            input_->setFocus();
    }
    QWidget::changeEvent(event);
}

bool PmWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain Ctrl+S and unmodified F1 are taken, so Ctrl+Shift+S or Shift+F1 reach the
        // line edit. Returning true keeps the line edit from seeing the key.
        if (key->key() == Qt::Key_S && key->modifiers() == Qt::ControlModifier) {
            SendTyped();
            return true;
        }
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            HelpMenu::OpenUserGuide(this, QStringLiteral("Private messages"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
