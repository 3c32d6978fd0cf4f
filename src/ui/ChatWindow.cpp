#include "ui/ChatWindow.h"

#include "session/VovuClient.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextBrowser>

ChatWindow::ChatWindow(VovuClient& client, QWidget* parent) : QMainWindow(parent), client_(client)
{
    setWindowTitle(tr("VesperVovu"));
    view_ = new QTextBrowser(this);
    view_->setOpenLinks(false);
    setCentralWidget(view_);

    QMenu* vovu = menuBar()->addMenu(tr("&Vovu"));
    readAloud_ = vovu->addAction(tr("Read messages aloud"));
    readAloud_->setCheckable(true);
    readAloud_->setVisible(false);
    vovu->addSeparator();
    vovu->addAction(tr("Log off and &Exit"), this, &QWidget::close);
    for (const char* caption : {"&Who's Online", "&Rooms", "&Links", "&My Buddies", "&Away", "&Settings", "&Help"})
        menuBar()->addMenu(tr(caption));
    statusBar();
}

void ChatWindow::SetViewFont(const QString& family, int pointSize)
{
    QFont font(family);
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
        return v < whole / 10 ? whole * 9 / 10 : std::min(v, whole);
    };
    const QSize size(stored("ScreenWidth", screen.width()), stored("ScreenHeight", screen.height()));
    resize(size);
    move(screen.center() - QPoint(size.width() / 2, size.height() / 2));
}

void ChatWindow::SavePanelLayout()
{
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
    userStore.setValue(QStringLiteral("General/WindowState"), isMaximized() ? 2 : 0);
    userStore.sync();
}

void ChatWindow::ClearLists() {}

void ChatWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Startup::Shutdown(client_, *this);
}
