/*
 * Builds the main chat window around the client's shared main-view document, the user list and a
 * single-line input, and adds the menus that open logged-in pages and the online-users window. As
 * the ShutdownView, it answers the shut-down steps: saving its size and maximized state to the
 * per-user store, leaving full screen and hiding. A close request never closes the window
 * directly; it hands control to Startup::Shutdown, which calls back through those hooks.
 */
#include "ui/ChatWindow.h"

#include "common/Text1252.h"
#include "display/DisplayPipeline.h"
#include "display/RoomUserList.h"
#include "session/Logon.h"
#include "session/Prompter.h"
#include "session/RetryBackoff.h"
#include "session/SendData.h"
#include "session/VovuClient.h"
#include "ui/OnlineUsersWindow.h"
#include "ui/UserListView.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextBrowser>

ChatWindow::ChatWindow(VovuClient& client, QWidget* parent) : QMainWindow(parent), client_(client)
{
    setWindowTitle(tr("VesperVovu"));
    view_ = new QTextBrowser(this);
    // The browser must not follow links itself, so clicks never replace the shared document.
    view_->setOpenLinks(false);
    // The view shows the client's main view document rather than its own, so text added by the
    // display pipeline appears here.
    view_->setDocument(&client.Display().MainView().Document());
    users_ = new UserListView(client.UserList(), this);
    input_ = new QLineEdit(this);
    input_->setMaxLength(1000);
    connect(input_, &QLineEdit::returnPressed, this, &ChatWindow::SendTypedLine);
    // New lines keep the view at its end unless the user scrolled up to read.
    connect(view_->document(), &QTextDocument::contentsChanged, view_, [this] {
        QScrollBar* bar = view_->verticalScrollBar();
        // With a page step of 400, the view follows new text only while within 100 of the bottom.
        if (bar->value() >= bar->maximum() - bar->pageStep() / 4)
            view_->moveCursor(QTextCursor::End);
    });

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(view_);
    split->addWidget(users_);
    // The chat view takes four parts of the width to the user list's one.
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split, 1);
    layout->addWidget(input_);
    setCentralWidget(central);
    connect(&client.Display(), &DisplayPipeline::RoomCaptionChanged, this, [this](const QByteArray& room) {
        // The base title set by SetBaseTitle stays in front; each room change replaces only the
        // part after the dash.
        setWindowTitle(baseTitle_ + QStringLiteral(" - ") + Text1252::ToUnicode(room));
    });

    QMenu* vovu = menuBar()->addMenu(tr("&Vovu"));
    readAloud_ = vovu->addAction(tr("Read messages aloud"));
    readAloud_->setCheckable(true);
    // Hidden until Windows forwards LogonDialog::ReadAloudMenuShown to this action's setVisible.
    readAloud_->setVisible(false);
    vovu->addSeparator();
    const std::pair<const char*, LoggedInPage> pages[] = {
        {"Edit My Nickname", LoggedInPage::Nickname}, {"Edit My Identities", LoggedInPage::Identities},
        {"My Account", LoggedInPage::Account},        {"My Yahoo!", LoggedInPage::MyYahoo},
        {"Games", LoggedInPage::Games},               {"Finance", LoggedInPage::Finance},
    };
    for (const auto& [caption, page] : pages) {
        // A plain copy of the binding is captured, since structured bindings cannot be captured by
        // lambdas before C++20.
        const LoggedInPage target = page;
        vovu->addAction(tr(caption), this, [this, target] { client_.Ui().OpenUrl(LoggedInPageUrl(client_, target)); });
    }
    vovu->addSeparator();
    // Closing goes through closeEvent, so this item starts the shut-down instead of closing the
    // window.
    vovu->addAction(tr("Log off and &Exit"), this, &QWidget::close);
    QMenu* who = menuBar()->addMenu(tr("&Who's Online"));
    who->addAction(tr("Chatters Online"), this, [this] {
        // Created once on first use, parented to this window, then only shown and raised again.
        if (!online_)
            online_ = new OnlineUsersWindow(client_.UserList().Online(), this);
        online_->show();
        online_->raise();
    });
    for (const char* caption : {"&Rooms", "&Links", "&My Buddies", "&Away", "&Settings", "&Help"})
        menuBar()->addMenu(tr(caption));
    // The first call creates the status bar.
    statusBar();
}

void ChatWindow::SetViewFont(const QString& family, int pointSize)
{
    QFont font(family);
    // A size of zero or less keeps the family's default size.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    view_->setFont(font);
}

void ChatWindow::ApplyStoredGeometry()
{
    const QRect screen = this->screen()->availableGeometry();
    QSettings& store = client_.UserStore();
    // A stored size below a tenth of the screen is a leftover of a broken session: use 90 %.
    const auto stored = [&](const char* key, int whole) {
        const int v = store.value(QStringLiteral("Metrics/") + QLatin1String(key)).toInt();
        // On a 1920-pixel-wide screen a stored 100 gives 1728, a stored 2500 is clamped to 1920,
        // and a stored 1200 is kept.
        return v < whole / 10 ? whole * 9 / 10 : std::min(v, whole);
    };
    const QSize size(stored("ScreenWidth", screen.width()), stored("ScreenHeight", screen.height()));
    resize(size);
    // Centred on the available area of the window's current screen.
    move(screen.center() - QPoint(size.width() / 2, size.height() / 2));
}

void ChatWindow::SavePanelLayout()
{
    // A hidden window's size is not saved, so the last shown size survives.
    if (!isVisible())
        return;
    QSettings& store = client_.UserStore();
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
    view_->clear();
}

void ChatWindow::SaveFormatChoices(QSettings& userStore)
{
    // Windows::EnterChat shows the window maximized when this value reads back as 2; sync writes
    // it at once.
    userStore.setValue(QStringLiteral("General/WindowState"), isMaximized() ? 2 : 0);
    userStore.sync();
}

void ChatWindow::ClearLists() {}

void ChatWindow::SetBaseTitle(const QString& title)
{
    baseTitle_ = title;
    // Kept so that room-caption changes can rebuild the title on top of it.
    setWindowTitle(title);
}

// Typed lines go out as plain talk; a line the user sends cancels a pending join retry.
void ChatWindow::SendTypedLine()
{
    const QByteArray line = Text1252::FromUnicode(input_->text());
    input_->clear();
    // The input is cleared even when a blank or whitespace-only line is then dropped.
    if (line.trimmed().isEmpty())
        return;
    client_.JoinRetry().Cancel();
    SendData(client_, line, 65);
}

void ChatWindow::closeEvent(QCloseEvent* event)
{
    // The window stays open for now; Startup::Shutdown drives the hide and exit through the
    // ShutdownView hooks.
    event->ignore();
    Startup::Shutdown(client_, *this);
}
