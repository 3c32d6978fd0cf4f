/*
 * Runs the main chat window. The constructor builds the panes first, because the menus and status
 * bar use find_, menus_, canned_ and toolbar_. The view displays the document of the client's main
 * ChatView, the preview displays a private ChatView, and the input box feeds the composer. An
 * event filter on the input sends key releases, history, and name completion to the composer, and
 * on the view it keeps the screenful size in step with resizes. Session signals keep the title and
 * status label current. Format choices are read from the per-user store at build time and written
 * back by SaveFormatChoices. A close request is ignored here and handed to Startup::Shutdown.
 */
#include "ui/chat/ChatWindow.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "common/TextForm.h"
#include "composer/Away.h"
#include "composer/Composer.h"
#include "composer/Hotkeys.h"
#include "composer/TextExpansion.h"
#include "display/Avatars.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "display/Links.h"
#include "display/LogIndex.h"
#include "display/MarkupColors.h"
#include "display/Smileys.h"
#include "media/Media.h"
#include "people/PrivateMessages.h"
#include "people/ProfileViewer.h"
#include "session/Connection.h"
#include "session/Logon.h"
#include "session/Prompter.h"
#include "session/RetryBackoff.h"
#include "session/SendData.h"
#include "storage/MemIniFile.h"
#include "transfer/TransferManager.h"
#include "ui/chat/CannedTextLists.h"
#include "ui/chat/HelpMenu.h"
#include "ui/chat/LinksWindow.h"
#include "ui/chat/LogSearchWindow.h"
#include "ui/chat/SmileyPicker.h"
#include "ui/chat/TextFader.h"
#include "ui/chat/Toolbar.h"
#include "ui/chat/TranscriptDialog.h"
#include "ui/chat/UserListView.h"
#include "ui/chat/ViewMenus.h"
#include "ui/common/Announcer.h"
#include "ui/common/FindBar.h"
#include "ui/common/SelectionButtons.h"
#include "ui/media/SoundListWindow.h"
#include "ui/people/BuddyRequestDialog.h"
#include "ui/people/BuddyWindow.h"
#include "ui/people/OnlineUsersWindow.h"
#include "ui/people/ProfileWindow.h"
#include "ui/preferences/HotkeyCapture.h"
#include "users/RoomUserList.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The chat view's widget: a copy of a line cut for display gives the whole line.
class ChatBrowser : public QTextBrowser {
public:
    // The browser keeps only a reference to the view, so that view must live at least as long as
    // the browser.
    ChatBrowser(const ChatView& view, QWidget* parent) : QTextBrowser(parent), view_(view) { }

protected:
    // The base class's mime data is freed by unique_ptr once its HTML has been copied. The plain
    // text comes from the view's own text for the selection range, not from the display document.
    QMimeData* createMimeDataFromSelection() const override
    {
        // The styled copy as the browser makes it; the plain text with every cut line whole.
        const std::unique_ptr<QMimeData> styled(QTextBrowser::createMimeDataFromSelection());
        auto* data = new QMimeData;
        data->setHtml(styled->html());
        const QTextCursor c = textCursor();
        data->setText(view_.DocumentText(c.selectionStart(), c.selectionEnd()));
        return data;
    }

private:
    const ChatView& view_;
};

// Desktop key codes, as the composer's preview rule counts them.
int DesktopKeyCode(const QKeyEvent& e)
{
    // Keys with fixed codes are handled first; the function keys, digits, letters and other
    // printable keys follow.
    switch (e.key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        break;
    }
    // The function keys map onto a contiguous range, e.g. F5 gives 112 + 4 = 116.
    if (e.key() >= Qt::Key_F1 && e.key() <= Qt::Key_F12)
        return 112 + (e.key() - Qt::Key_F1);
    // For digits and capital letters the Qt key value is already the character code, e.g. A gives
    // 65, so it is returned unchanged.
    if ((e.key() >= Qt::Key_0 && e.key() <= Qt::Key_9) || (e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z))
        return e.key();
    // Other printable keys report codes of the punctuation range.
    return e.text().isEmpty() || e.text().at(0) == u' ' ? 32 : 186;
}

} // namespace

ChatWindow::ChatWindow(VovuClient& client, QWidget* parent) : QMainWindow(parent), client_(client)
{
    BuildPanes();
    BuildVovuMenu();
    BuildMenus();
    BuildStatusBar();
}

// The chat view, the user list, the canned-text lists, the toolbar, the preview and the input box.
void ChatWindow::BuildPanes()
{
    setWindowTitle(tr("VesperVovu"));
    // The view shows the main view's document directly, so lines added there appear without
    // copying. The viewport filter feeds resizes into the screenful calculation in eventFilter.
    view_ = new ChatBrowser(client_.Display().MainView(), this);
    view_->setOpenLinks(false);
    view_->viewport()->installEventFilter(this);
    view_->setDocument(&client_.Display().MainView().Document());
    view_->setAccessibleName(tr("Chat"));
    view_->setAccessibleDescription(tr("What is said in the room; new lines are read out as they come"));
    users_ = new UserListView(client_.UserList(), this);
    users_->setAccessibleName(tr("People in the room"));
    users_->setAccessibleDescription(tr("Press the menu key for what you can do with the selected person"));
    input_ = new QLineEdit(this);
    input_->setAccessibleName(tr("Message"));
    input_->setAccessibleDescription(tr("Type a line and press Enter to say it; a line starting with / is a command"));
    input_->setMaxLength(1000);
    input_->installEventFilter(this);
    input_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Enter sends through SendTypedLine, which clears the box only if the composer accepts the
    // line.
    connect(input_, &QLineEdit::returnPressed, this, &ChatWindow::SendTypedLine);
    connect(input_, &QWidget::customContextMenuRequested, this, &ChatWindow::ShowInputMenu);
    Composer& composer = client_.Compose();
    // What the slash commands ask of this window.
    connect(&composer, &Composer::InputTextWanted, this, [this](const QByteArray& text) {
        input_->setText(Text1252::ToUnicode(text));
        input_->end(false);
    });
    connect(&composer, &Composer::CloseWanted, this, &QWidget::close);
    connect(&composer, &Composer::RoomListWanted, this, &ChatWindow::ChangeRoomWanted);
    connect(&composer, &Composer::TranscriptWanted, this, &ChatWindow::SaveTranscript);
    toolbar_ = new Toolbar(composer, this);
    addToolBar(Qt::BottomToolBarArea, toolbar_);
    // With no size stored the size box starts at 11, and so does the font tag.
    const QString storedSize = client_.Context().UserValue(UserSetting::ComposerFontSize);
    // The box is set first and the composer's size is then read back from it, so the font tag and
    // the box agree even when nothing is stored, e.g. both "11".
    toolbar_->SizeBox()->setCurrentText(storedSize.isEmpty() ? QStringLiteral("11") : storedSize);
    composer.SetFont(composer.Format().fontName, Text1252::FromUnicode(toolbar_->SizeBox()->currentText()));
    connect(toolbar_, &Toolbar::InputFormatChanged, this, &ChatWindow::ApplyInputFormat);
    connect(toolbar_, &Toolbar::TextFaderWanted, this, [this] {
        auto* fader = new TextFader(client_, this);
        fader->setAttribute(Qt::WA_DeleteOnClose);
        fader->show();
    });
    // A temporary BlendStore loads the current blend into the composer; only that side effect is
    // kept.
    BlendStore(client_.Context().Settings(), client_.Context().Paths().ConfigFile(QStringLiteral("blend.ini")),
        client_.Compose(), client_.Context().Saves())
        .LoadCurrent();
    // This must come after the toolbar exists, because it checks the toolbar's buttons.
    RestoreFormatChoices();
    previewView_ = std::make_unique<ChatView>();
    preview_ = new QTextBrowser(this);
    preview_->setAccessibleName(tr("Preview"));
    preview_->setAccessibleDescription(tr("The typed line as the room will see it"));
    preview_->setDocument(&previewView_->Document());
    // The preview is two input lines tall with no vertical scroll bar.
    preview_->setFixedHeight(input_->sizeHint().height() * 2);
    preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&composer, &Composer::PreviewDue, this, &ChatWindow::ShowPreview);
    // New lines keep the view at its end unless the user scrolled up to read.
    QScrollBar* bar = view_->verticalScrollBar();
    // Following is switched on within a quarter page of the bottom, e.g. with maximum 1000 and
    // page step 200, any value of 950 or more counts. When the range grows while following, the
    // bar jumps to the new maximum.
    connect(bar, &QScrollBar::valueChanged, this,
        [this, bar](int value) { followEnd_ = value >= bar->maximum() - bar->pageStep() / 4; });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (followEnd_)
            bar->setValue(maximum);
    });

    // ViewMenus needs view_ and provides the pause action and edit menu used later by
    // BuildVovuMenu and BuildMenus.
    menus_ = new ViewMenus(client_, client_.Display().MainView(), view_, this);
    connect(menus_, &ViewMenus::PrivateMessageWanted, this, &ChatWindow::StartPrivateMessage);
    connect(users_, &UserListView::PmRequested, this, &ChatWindow::StartPrivateMessage);
    connect(menus_, &ViewMenus::SaveTranscriptWanted, this, &ChatWindow::SaveTranscript);
    connect(menus_, &ViewMenus::ScreenFontWanted, this, &ChatWindow::ChooseScreenFont);
    connect(menus_, &ViewMenus::SoundListWanted, this, [this] { ShowSoundList(false); });
    connect(menus_, &ViewMenus::StatusText, this, [this](const QString& text) { statusBar()->showMessage(text); });
    paused_ = new QLabel(tr("PAUSED"), this);
    paused_->setVisible(false);
    connect(menus_, &ViewMenus::PausedChanged, paused_, &QLabel::setVisible);

    canned_ = new CannedTextLists(
        client_.Compose().Canned(), [this] { return SelectedUser(); }, this);
    users_->SetEmotionSource([this] { return canned_->SelectedEmotion(); });
    hotkeys_ = new HotkeyRunner(
        composer.Hotkeys(), [this] { return SelectedUser(); }, this);
    InstallHotkeys(input_);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(view_);
    split->addWidget(users_);
    split->addWidget(canned_);
    // The view takes four parts of the width, and the user list and canned lists take one part
    // each.
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 1);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split, 1);
    find_ = new FindBar(view_, input_, this);
    // Pending lines are committed before each search, so the find bar also searches lines not yet
    // shown.
    find_->SetBeforeSearch([this] { client_.Display().MainView().Commit(); });
    layout->addWidget(find_);
    layout->addWidget(preview_);
    layout->addWidget(input_);
    setCentralWidget(central);
    // The title and the status bar say where the session stands: connecting, logged on as whom,
    // in which room, or not connected (with an empty user list).
    SessionContext& context = client_.Context();
    sessionState_ = new QLabel(tr("Not connected"), this);
    sessionState_->setObjectName(QStringLiteral("SessionState"));
    statusBar()->addWidget(sessionState_, 1);
    // Each state the session reaches rewrites the same label, so the label shows the last event:
    // connecting, connected, in a room, in no room, or not connected.
    connect(&context, &SessionContext::LogonStarted, this, [this] { sessionState_->setText(tr("Connecting...")); });
    connect(&context, &SessionContext::ChatConnected, this, [this] {
        // The font boxes depend on the protocol of the session that just connected, so their
        // visibility is set again here.
        ShowFontList();
        const VovuSession& s = client_.Context().Session();
        sessionState_->setText(tr("Connected to %1:%2, logging on as %3...")
                                   .arg(Text1252::ToUnicode(s.ServerHost))
                                   .arg(s.ServerPort)
                                   .arg(Text1252::ToUnicode(s.Alias)));
    });
    connect(&client_.Display(), &DisplayPipeline::RoomCaptionChanged, this, [this](const QByteArray& room) {
        const QString alias = Text1252::ToUnicode(client_.Context().Session().Alias);
        // With no room, the title falls back to the base title; otherwise the room is appended,
        // e.g. "VesperVovu - Lobby" if the base title is "VesperVovu" and the room is "Lobby".
        if (room.isEmpty()) {
            setWindowTitle(baseTitle_);
            sessionState_->setText(tr("Logged on as %1, in no room").arg(alias));
            return;
        }
        setWindowTitle(baseTitle_ + QStringLiteral(" - ") + TextForms::ToShown(room));
        sessionState_->setText(tr("Logged on as %1 in %2").arg(alias, TextForms::ToShown(room)));
    });
    connect(&context.Connection(), &VovuConnection::RoomChoiceWanted, this, [this] {
        sessionState_->setText(
            tr("Logged on as %1, in no room").arg(Text1252::ToUnicode(client_.Context().Session().Alias)));
    });
    connect(&context, &SessionContext::ChatDisconnected, this, [this] {
        setWindowTitle(baseTitle_ + tr(" (not connected)"));
        sessionState_->setText(tr("Not connected"));
        // After a disconnect the room's user list is emptied, so no stale names remain.
        client_.UserList().ClearRoom();
    });
}

// Log on and off, rooms, reading aloud, the service's pages and file transfer.
void ChatWindow::BuildVovuMenu()
{
    QMenu* vovu = menuBar()->addMenu(tr("&Vovu"));
    logOn_ = vovu->addAction(tr("Log &On"), this, &ChatWindow::LogOnWanted);
    disconnect_ = vovu->addAction(tr("&Disconnect"), this, [this] {
        client_.Context().Connection().DisconnectSocket();
        // A session the user asked not to be remembered ends at the logon dialog.
        if (client_.Context().Session().ForgetLogon)
            emit LogOnWanted();
    });
    changeRoom_ = vovu->addAction(tr("&Change Room"), this, &ChatWindow::ChangeRoomWanted);
    vovu->addAction(menus_->PauseAction());
    vovu->setToolTipsVisible(true);
    // The state is checked each time the menu opens, and "Not connected" is given as the reason
    // when there is no connection.
    connect(vovu, &QMenu::aboutToShow, this,
        [this] { EnableOrSayWhy(disconnect_, client_.Context().Connection().IsConnected(), tr("Not connected")); });
    vovu->addSeparator();
    readAloud_ = vovu->addAction(tr("Read messages aloud"));
    readAloud_->setCheckable(true);
    readAloud_->setChecked(true);
    // The read-aloud entry starts checked but hidden; its toggle only turns speech on or off.
    readAloud_->setVisible(false);
    connect(readAloud_, &QAction::toggled, this, [this](bool on) { client_.Media().Speech().SetEnabled(on); });
    // Asked as the menu opens: a voice that failed to load since says so too.
    vovu->setToolTipsVisible(true);
    connect(vovu, &QMenu::aboutToShow, this, [this] {
        // An empty reason means speech is usable; otherwise that reason becomes the tooltip and
        // the entry is disabled.
        const QString why = client_.Media().Speech().Unavailable();
        readAloud_->setEnabled(why.isEmpty());
        readAloud_->setToolTip(why.isEmpty() ? tr("Read aloud the lines of the users chosen in the user menu") : why);
    });
    vovu->addSeparator();
    const std::pair<const char*, LoggedInPage> pages[] = {
        {"Edit My Nickname", LoggedInPage::Nickname},
        {"Edit My Identities", LoggedInPage::Identities},
        {"My Account", LoggedInPage::Account},
        {"My Yahoo!", LoggedInPage::MyYahoo},
        {"Games", LoggedInPage::Games},
        {"Finance", LoggedInPage::Finance},
    };
    for (const auto& [caption, page] : pages) {
        const LoggedInPage target = page;
        QAction* entry = vovu->addAction(tr(caption), this,
            [this, target] { client_.Context().Ui().OpenUrl(LoggedInPageUrl(client_.Context(), target)); });
        // Offered only where the server has the page.
        connect(vovu, &QMenu::aboutToShow, entry, [this, entry, target] {
            const auto why = AccountPageNotOffered(client_.Context(), LoggedInPageTarget(client_.Context(), target));
            EnableOrSayWhy(entry, !why, why.value_or(QString()));
        });
    }
    vovu->addSeparator();
    vovu->addAction(tr("Send &File"), this, [this] { client_.Transfers().OfferFile({}); });
    vovu->addAction(tr("File Transfer Manager"), this, [this] { client_.Transfers().ShowWindow(); });
    vovu->addSeparator();
    vovu->addAction(tr("Log off and &Exit"), this, &QWidget::close);
}

// Who's online, rooms, links, buddies, away, settings and help.
void ChatWindow::BuildMenus()
{
    // Finding in the view and in the logs.
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // The same find actions are placed in this menu and in the view's edit menu, so their
    // shortcuts and state are shared.
    edit->addAction(find_->FindAction());
    edit->addAction(find_->NextAction());
    edit->addAction(find_->PreviousAction());
    edit->addSeparator();
    QAction* searchLogs = edit->addAction(tr("Search &Logs..."), this, &ChatWindow::ShowLogSearch);
    searchLogs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // With a window shortcut context, Ctrl+Shift+F works anywhere in this window.
    searchLogs->setShortcutContext(Qt::WindowShortcut);
    menus_->EditMenu()->addSeparator();
    menus_->EditMenu()->addAction(find_->FindAction());

    QMenu* who = menuBar()->addMenu(tr("&Who's Online"));
    who->addAction(tr("Chatters Online"), this, [this] {
        // The online list is created on first use and then reused, and each request brings it to
        // the front.
        if (!online_)
            online_ = new OnlineUsersWindow(client_.UserList().Online(), this);
        online_->show();
        online_->raise();
    });
    roomsMenu_ = menuBar()->addMenu(tr("&Rooms"));
    QMenu* links = menuBar()->addMenu(tr("&Links"));
    links->addAction(tr("Recently Posted Links..."), this, &ChatWindow::ShowLinksWindow);
    links->addAction(tr("VesperVovu Avatar Repository"), this,
        [this] { client_.Links().OpenWebAddress(client_.Pictures().AvatarHost().toLatin1() + '/'); });
    // The service's pages of "WebHosts"; they open in the desktop's browser.
    links->addSeparator();
    links->addAction(tr("Chat Home Page"), this,
        [this] { client_.Links().OpenWebAddress(client_.Context().VerInfo(Setting::ChatPage)); });
    QAction* mail = links->addAction(
        tr("Mail"), this, [this] { client_.Links().OpenWebAddress(client_.Context().VerInfo(Setting::MailPage)); });
    links->setToolTipsVisible(true);
    connect(links, &QMenu::aboutToShow, mail, [this, mail] {
        // The mail entry is checked against its configured address each time the Links menu opens.
        const auto why =
            AccountPageNotOffered(client_.Context(), QUrl::fromEncoded(client_.Context().VerInfo(Setting::MailPage)));
        EnableOrSayWhy(mail, !why, why.value_or(QString()));
    });
    buddies_ = new BuddyWindow(client_, this);
    connect(buddies_, &BuddyWindow::PmWanted, this, &ChatWindow::StartPrivateMessage);
    profile_ = new ProfileWindow(client_, this);
    QMenu* buddyMenu = menuBar()->addMenu(tr("&My Buddies"));
    buddyMenu->addAction(tr("My Buddies"), buddies_, &BuddyWindow::ShowBuddies);
    buddyMenu->addAction(tr("Add A Friend..."), buddies_, &BuddyWindow::AskBuddyToAdd);
    buddyMenu->addAction(tr("Profile User..."), this, [this] {
        // The typed name is trimmed before the profile is requested.
        AskBuddyText(this, tr("Profile User:"), tr("User:"), {},
            [this](const QByteArray& name) { client_.Profiles().ShowProfile(name.trimmed()); });
    });
    QMenu* away = menuBar()->addMenu(tr("&Away"));
    // The away menu is rebuilt on each opening, because its entries depend on the current session.
    connect(away, &QMenu::aboutToShow, this, [this, away] { FillAwayMenu(away); });
    QMenu* settings = menuBar()->addMenu(tr("&Settings"));
    settings->addAction(tr("&Preferences..."), this, &ChatWindow::PreferencesWanted);
    settings->addAction(tr("Screen &Font..."), this, &ChatWindow::ChooseScreenFont);
    settings->addSeparator();
    const auto panelToggle = [&](const char* caption, QWidget* panel, const UserSettingKey& key) {
        QAction* toggle = settings->addAction(tr(caption));
        toggle->setCheckable(true);
        const QString stored = client_.Context().UserValue(key);
        // A missing value, "true" or "1" shows the panel; any other stored value hides it. The
        // toggle then drives the panel's visibility directly.
        toggle->setChecked(stored.isEmpty() || stored == QLatin1String("true") || stored == QLatin1String("1"));
        panel->setVisible(toggle->isChecked());
        connect(toggle, &QAction::toggled, panel, &QWidget::setVisible);
        return toggle;
    };
    showUsers_ = panelToggle("Show User List", users_, UserSetting::UserList);
    showEmotions_ = panelToggle("Show Emotions List", canned_->EmotionsPanel(), UserSetting::EmotionsList);
    showMacros_ = panelToggle("Show Macros List", canned_->MacrosPanel(), UserSetting::MacrosList);
    settings->addSeparator();
    QAction* fullScreen = settings->addAction(tr("Full Screen"));
    fullScreen->setCheckable(true);
    fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    // One checkable action switches between full screen and normal, and F11 toggles it.
    connect(fullScreen, &QAction::toggled, this, [this](bool on) { on ? showFullScreen() : showNormal(); });
    QMenu* helpMenu = menuBar()->addMenu(tr("&Help"));
    help_ = new HelpMenu(client_.Context(), helpMenu, this);
    // Beside the logs folder.
    const QList<QAction*> helpEntries = helpMenu->actions();
    // Log search goes in before the third help entry. If there are fewer entries, value returns
    // null and the action is appended at the end.
    helpMenu->insertAction(helpEntries.value(2), searchLogs);
}

void ChatWindow::BuildStatusBar()
{
    // ApplySettings comes first: it colours widgets built in BuildPanes and sets the view font and
    // font list before the status widgets are added.
    ApplySettings();
    statusBar()->addPermanentWidget(paused_);
    speaking_ = new QLabel(tr("Speaking..."), this);
    speaking_->setToolTip(tr("A line is being read aloud"));
    speaking_->setVisible(false);
    statusBar()->addPermanentWidget(speaking_);
    // The "Speaking..." label is visible exactly while the speech reports that it is speaking.
    connect(&client_.Media().Speech(), &Speech::SpeakingChanged, speaking_, &QLabel::setVisible);
    announcer_ = new Announcer(this);
    statusBar()->addWidget(announcer_, 1);
    connect(&client_.Display(), &DisplayPipeline::LineShown, announcer_,
        [this](const QByteArray& alias, int kind, const QByteArray& text) {
            // The announcer receives the alias and text already turned into shown Unicode.
            announcer_->LineShown(TextForms::ToShown(alias), kind, TextForms::ToShown(text));
        });
}

ChatWindow::~ChatWindow() = default;

// A size of zero or less keeps the family's default size.
void ChatWindow::SetViewFont(const QString& family, int pointSize)
{
    QFont font(family);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    view_->setFont(font);
}

// Each stored value is checked against the available screen. For a 1920-wide screen, a missing or
// 0 width or a width of 100 (below 192) gives 1728, a width of 3000 is capped at 1920, and 1600 is
// kept. The window is then centred.
void ChatWindow::ApplyStoredGeometry()
{
    const QRect screen = this->screen()->availableGeometry();
    QSettings& store = client_.Context().UserStore();
    // A stored size below a tenth of the screen is a leftover of a broken session: use 90 %.
    const auto stored = [&](const char* key, int whole) {
        const int v = store.value(QStringLiteral("Metrics/") + QLatin1String(key)).toInt();
        return v < whole / 10 ? whole * 9 / 10 : std::min(v, whole);
    };
    const QSize size(stored("ScreenWidth", screen.width()), stored("ScreenHeight", screen.height()));
    resize(size);
    move(screen.center() - QPoint(size.width() / 2, size.height() / 2));
}

void ChatWindow::SavePanelLayout()
{
    // Nothing is written while the window is hidden.
    if (!isVisible())
        return;
    QSettings& store = client_.Context().UserStore();
    store.setValue(QStringLiteral("Metrics/ScreenWidth"), width());
    store.setValue(QStringLiteral("Metrics/ScreenHeight"), height());
}

void ChatWindow::LeaveFullScreen()
{
    if (isFullScreen())
        showNormal();
}

void ChatWindow::HideChatWindow()
{
    hide();
    // Hiding also clears the main view, so the next showing starts empty.
    client_.Display().MainView().Clear();
}

// The format buttons as the last session left them; a key never written leaves its button as it is.
void ChatWindow::RestoreFormatChoices()
{
    // "true" in any letter case or "1" checks the button; any other non-empty value unchecks it.
    const auto restore = [this](const UserSettingKey& key, QAction* button) {
        const QString value = client_.Context().UserValue(key);
        if (!value.isEmpty())
            button->setChecked(
                value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || value == QStringLiteral("1"));
    };
    restore(UserSetting::Bold, toolbar_->Bold());
    restore(UserSetting::Italic, toolbar_->Italic());
    restore(UserSetting::UnderLine, toolbar_->Underline());
    restore(UserSetting::BlendEnabled, toolbar_->Blend());
    // The face is a setting of the file start-up loads after the windows are made: taken once the
    // event loop runs.
    QTimer::singleShot(0, this, [this] {
        const QString face = Text1252::ToUnicode(client_.Context().Settings().Read(Setting::TypingFontName));
        // A face that is not in the font box leaves the box as it is.
        if (toolbar_->FontBox()->findText(face) >= 0)
            toolbar_->FontBox()->setCurrentText(face);
    });
    // "0,1,0,...": one switch a colour box, in palette order.
    const QStringList colours = client_.Context().UserValue(UserSetting::ColorsStandard).split(u',');
    // Each entry sets one box in palette order, and entries past the palette are ignored. For
    // example, "0,1" checks only the second box and leaves any later boxes unchanged.
    for (qsizetype i = 0; i < colours.size() && i < qsizetype(ColorPalette().size()); ++i)
        toolbar_->ColorBox(int(i))->setChecked(colours[i].trimmed() == QStringLiteral("1"));
}

void ChatWindow::SaveFormatChoices(QSettings& userStore)
{
    // WindowState is written as 2 when maximised and 0 otherwise.
    userStore.setValue(QStringLiteral("General/WindowState"), isMaximized() ? 2 : 0);
    for (const auto& [button, key] :
        {std::pair{toolbar_->Bold(), &UserSetting::Bold}, std::pair{toolbar_->Italic(), &UserSetting::Italic},
            std::pair{toolbar_->Underline(), &UserSetting::UnderLine},
            std::pair{toolbar_->Blend(), &UserSetting::BlendEnabled}})
        userStore.setValue(key->Path(), button->isChecked());
    // The face goes to the main settings (the font list's own key), the size to the per-user store.
    const QString face = toolbar_->FontBox()->currentText();
    // An empty face or "<Default>" stores the setting's default value instead of the shown text.
    if (face.isEmpty() || face == QStringLiteral("<Default>"))
        client_.Context().Settings().Write(Setting::TypingFontName, Setting::TypingFontName.def.toByteArray());
    else
        client_.Context().Settings().Write(Setting::TypingFontName, Text1252::FromUnicode(face));
    // The main settings file is rewritten and passed to the save tracker along with its filename.
    client_.Context().Saves().Note(client_.Context().Settings().UpdateFile(), client_.Context().Settings().Filename());
    userStore.setValue(UserSetting::ComposerFontSize.Path(), toolbar_->SizeBox()->currentText());
    QStringList colours;
    // Every palette box is written as "1" or "0" joined by commas, which is the form
    // RestoreFormatChoices reads.
    for (qsizetype i = 0; i < qsizetype(ColorPalette().size()); ++i)
        colours.append(toolbar_->ColorBox(int(i))->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    userStore.setValue(UserSetting::ColorsStandard.Path(), colours.join(u','));
    for (const auto& [toggle, key] : {std::pair{showUsers_, &UserSetting::UserList},
             std::pair{showEmotions_, &UserSetting::EmotionsList}, std::pair{showMacros_, &UserSetting::MacrosList}})
        userStore.setValue(key->Path(), toggle->isChecked());
    // sync flushes the per-user store at once instead of waiting.
    userStore.sync();
}

void ChatWindow::ClearLists()
{ }

void ChatWindow::SetBaseTitle(const QString& title)
{
    baseTitle_ = title;
    setWindowTitle(title);
}

void ChatWindow::SendTypedLine()
{
    // A line this server cannot take stays in the box; the view says why.
    if (!client_.Compose().SendTypedLine(input_->text()))
        return;
    // Only after the composer accepts the line is the box cleared and its font set again from the
    // composer's format.
    input_->clear();
    ApplyInputFormat();
}

void ChatWindow::ApplyInputFormat()
{
    const ComposerFormat& f = client_.Compose().Format();
    QFont font = input_->font();
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // The "<Default>" face keeps the box's current family. A size that does not parse gives 0 from
    // toInt, so the current size is kept as well.
    if (f.fontName != "<Default>")
        font.setFamily(Text1252::ToUnicode(f.fontName));
    if (const int size = f.fontSize.toInt(); size > 0)
        font.setPointSize(size);
    input_->setFont(font);
}

void ChatWindow::ShowPreview()
{
    Composer& composer = client_.Compose();
    // The typed text is encoded, wrapped as an outgoing talk message, and rendered into the
    // preview's private view, so the preview shows the line as it would be sent.
    const OutgoingText typed = composer.EncodeTyped(input_->text());
    const QByteArray line = composer.EncodeOutgoingMessage(typed.bytes, Command::Talk, typed.form);
    client_.Display().ComposerPreview(*previewView_, line, composer.InputFontCode());
}

bool ChatWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        // A line shows at most a screenful: what the view holds at its font, width and height.
        const QFontMetrics metrics(view_->font());
        const QSize size = view_->viewport()->size();
        // For example, an 800×600 viewport with an average character width of 8 and a line spacing
        // of 20 holds 100 × 30 = 3000 characters. qMax keeps a zero metric from dividing by zero.
        client_.Display().MainView().SetScreenful(qsizetype(size.width() / qMax(1, metrics.averageCharWidth())) *
            (size.height() / qMax(1, metrics.lineSpacing())));
    }
    // Any event other than a key press or release on the input, including the view's resize, goes
    // on to the base filter.
    if (watched != input_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    Composer& composer = client_.Compose();
    if (event->type() == QEvent::KeyRelease) {
        // Releases go to the composer with the desktop code and whether the box is empty.
        // Returning false lets the line edit still receive them.
        composer.KeyReleased(DesktopKeyCode(*key), input_->text().isEmpty());
        return false;
    }
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        if (const auto line = key->key() == Qt::Key_Up ? composer.HistoryUp() : composer.HistoryDown())
            input_->setText(TextForms::ToShown(*line));
        // Up and Down are always consumed, even with no history line, so they never move the
        // caret.
        return true;
    }
    // Completion works on the 8-bit text: a line with other characters is left as typed.
    if (key->key() == Qt::Key_Right && input_->cursorPosition() == input_->text().size() &&
        FitsWindows1252(input_->text())) {
        // Right arrow at the end of a line that fits Windows-1252 is consumed even when nothing
        // completes. Elsewhere it moves the caret as usual.
        if (const auto completed = composer.CompleteName(Text1252::FromUnicode(input_->text()))) {
            input_->setText(Text1252::ToUnicode(*completed));
            input_->end(false);
        }
        return true;
    }
    return false;
}

void ChatWindow::ShowInputMenu(const QPoint& at)
{
    // "Insert Sound" and a separator go before the first standard entry. If the menu has no
    // entries, first is null and both are appended.
    QMenu* menu = input_->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* first = menu->actions().value(0);
    auto* insertSound = new QAction(tr("Insert Sound"), menu);
    connect(insertSound, &QAction::triggered, this, [this] { ShowSoundList(true); });
    menu->insertAction(first, insertSound);
    menu->insertSeparator(first);
    QMenu* history = menu->addMenu(tr("Line History"));
    const QList<QByteArray> lines = client_.Compose().HistoryEntries();
    // A history entry chosen here is sent at once; it does not go back into the box.
    if (lines.isEmpty())
        history->addAction(tr("No History"))->setEnabled(false);
    for (const QByteArray& line : lines)
        history->addAction(TextForms::ToShown(line), this,
            [this, line] { client_.Compose().SendTypedLine(TextForms::ToShown(line)); });
    menu->popup(input_->mapToGlobal(at));
}

void ChatWindow::FillAwayMenu(QMenu* menu)
{
    menu->clear();
    const VovuSession& s = client_.Context().Session();
    const bool messenger = s.Is(ProtocolKind::Ymsg) && s.MessengerMode;
    // The codes run from 0 to 12. Code 11 only marks a separator, shown in messenger mode, and
    // code 12 appears only in messenger mode. Without messenger mode, 0–10 give 11 entries; with
    // it, there are 12 entries and a separator before the last one. Code 10 is captioned "Custom
    // Message".
    for (int code = 0; code <= 12; ++code) {
        if (code == 11) {
            if (messenger)
                menu->addSeparator();
            continue;
        }
        if (code == 12 && !messenger)
            continue;
        const QString caption = code == 10 ? tr("&Custom Message") : Text1252::ToUnicode(AwayCaption(code));
        menu->addAction(caption, this, [this, code] { ChooseAwayState(client_.Context(), client_.Compose(), code); });
    }
}

void ChatWindow::changeEvent(QEvent* event)
{
    // The desktop switched between light and dark (a window hears of it as a change of its own
    // palette): colours not chosen by the user follow it.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // Display colours are reloaded before ApplySettings uses them to repaint these widgets.
        client_.Display().LoadSettings();
        ApplySettings();
    }
    QMainWindow::changeEvent(event);
}

void ChatWindow::closeEvent(QCloseEvent* event)
{
    // The close is ignored so the window stays; shutting down is left entirely to
    // Startup::Shutdown.
    event->ignore();
    Startup::Shutdown(client_, *this);
}

void ChatWindow::StartPrivateMessage(const QByteArray& name)
{
    client_.Pms().OpenPmWindow(name);
}

void ChatWindow::ShowLogSearch()
{
    // The log search window is made once, pointed at the logs folder beside the program, and then
    // reused.
    if (!logSearch_)
        logSearch_ = new LogSearchWindow(
            client_.LogSearch(), client_.Context().Paths().ProgramFile(QStringLiteral("logs")), this);
    logSearch_->Present();
}

void ChatWindow::ShowLinksWindow()
{
    if (!linksWindow_)
        linksWindow_ = new LinksWindow(client_.Links(), client_.Compose(), this);
    linksWindow_->show();
    linksWindow_->raise();
}

SoundListWindow* ChatWindow::ShowSoundList(bool forInput)
{
    // One list at a time: a second request replaces the first.
    if (soundList_)
        soundList_->close();
    // Open may return null. Only a list opened for inserting has its chosen tag inserted at the
    // caret, with focus going back to the box.
    soundList_ = SoundListWindow::Open(
        client_, forInput ? SoundListWindow::Purpose::Insert : SoundListWindow::Purpose::Send, this);
    if (soundList_ && forInput) {
        connect(soundList_, &SoundListWindow::TagChosen, this, [this](const QByteArray& tag) {
            input_->insert(Text1252::ToUnicode(tag));
            input_->setFocus();
        });
    }
    return soundList_;
}

void ChatWindow::SaveTranscript()
{
    SaveTranscriptDialog(this, client_.Display().MainView(), client_.Context().Ui());
}

void ChatWindow::ChooseScreenFont()
{
    DisplayPipeline& display = client_.Display();
    QFont start(Text1252::ToUnicode(display.DisplayFace()));
    start.setPointSizeF(display.DisplaySize());
    auto* dialog = new QFontDialog(start, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFontDialog::fontSelected, this, [this](const QFont& font) {
        DisplayPipeline& display = client_.Display();
        // The size is rounded to whole points, e.g. 10.5 becomes 11. The same rounded size goes to
        // the display, the settings and the view.
        const int size = qRound(font.pointSizeF());
        display.SetDisplayFont(Text1252::FromUnicode(font.family()), size);
        MemIniFile& ini = client_.Context().Settings();
        ini.Write(Setting::FontName, Text1252::FromUnicode(font.family()));
        ini.Write(Setting::FontSize, QByteArray::number(size));
        // Each style is stored as "True" or "False".
        ini.Write(Setting::FontBold, font.bold() ? "True" : "False");
        ini.Write(Setting::FontItalic, font.italic() ? "True" : "False");
        ini.Write(Setting::FontUnderline, font.underline() ? "True" : "False");
        ini.Write(Setting::FontStrikethru, font.strikeOut() ? "True" : "False");
        SetViewFont(font.family(), size);
    });
    dialog->open();
}

void ChatWindow::showEvent(QShowEvent* event)
{
    // The picker is built once, when the window first shows: start-up has read the settings and
    // the smiley table by then.
    if (!pickerBuilt_) {
        // The flag is set before building, so even a picker that ends up absent is not attempted
        // again on later shows.
        pickerBuilt_ = true;
        BuildSmileyPicker();
    }
    // A window that shows, shows every line so far.
    client_.Display().MainView().Commit();
    QMainWindow::showEvent(event);
}

void ChatWindow::BuildSmileyPicker()
{
    // A non-zero HideSmileys setting means no picker is built.
    if (client_.Context().Settings().ReadInt(Setting::HideSmileys) != 0)
        return;
    const QList<SmileyPickerItem> items = ::BuildSmileyPicker(
        client_.Context().Paths().ProgramFile(QStringLiteral("Smileys")), client_.Display().Renderer().SmileyTable());
    if (items.isEmpty())
        return; // no pictures with codes: no button that opens nothing
    // Beside the style buttons, where a narrow window still shows it.
    smileys_ = new SmileyPicker(items, toolbar_);
    // The picker and a separator go in front of the first colour box.
    toolbar_->insertWidget(toolbar_->ColorBox(0), smileys_);
    toolbar_->insertSeparator(toolbar_->ColorBox(0));
    connect(smileys_, &SmileyPicker::Chosen, this, [this](const QByteArray& code) {
        input_->insert(Text1252::ToUnicode(code));
        input_->setFocus();
    });
}

void ChatWindow::InstallHotkeys(QWidget* widget)
{
    hotkeys_->InstallOn(widget);
}

QByteArray ChatWindow::SelectedUser() const
{
    const QModelIndex at = users_->currentIndex();
    UserListModel& model = client_.UserList().Model();
    // The row is checked against the model, so a stale index left by a shrinking list gives an
    // empty name instead of an out-of-range row.
    return at.isValid() && at.row() < model.rowCount() ? model.At(at.row()).name : QByteArray();
}

void ChatWindow::ApplySettings()
{
    // The desktop's background unless the user chose one; the text of the lists and the input box
    // keeps to the side of it that stays readable.
    const QColor background = ToQColor(client_.Display().Colors().windowBackground);
    // A dark background (lightness below 128) gets light grey text, otherwise black, e.g. a
    // background of #202020 has lightness 32 and gets #EEEEEE.
    const QColor text = background.lightness() < 128 ? QColor(0xEE, 0xEE, 0xEE) : QColor(Qt::black);
    for (QWidget* w : std::initializer_list<QWidget*>{view_, users_, input_, canned_->Emotions(), canned_->Macros()}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, background);
        p.setColor(QPalette::Text, text);
        w->setPalette(p);
    }
    SetViewFont(Text1252::ToUnicode(client_.Display().DisplayFace()), qRound(client_.Display().DisplaySize()));
    ShowFontList();
}

void ChatWindow::ShowFontList()
{
    // iVovu servers show no fonts: the boxes would choose what nobody sees.
    toolbar_->ShowFontList(!client_.Context().Settings().ReadBool(Setting::HideFonts) &&
        !client_.Context().Session().Is(ProtocolKind::Ivovu));
}
