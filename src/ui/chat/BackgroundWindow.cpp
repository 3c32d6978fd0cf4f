#include "ui/chat/BackgroundWindow.h"

#include "session/VovuSession.h"

#include <QApplication>
#include <QWidget>

BackgroundWindow::BackgroundWindow(VovuSession& session, QObject* parent) : QObject(parent), session_(session)
{
    timer_.setInterval(3000);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BackgroundWindow::Tick);
}

void BackgroundWindow::Tick()
{
    if (!session_.Closing)
        return;
    // The windows' own close handlers would start shut-down again: unload them directly.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QApplication::quit();
}
