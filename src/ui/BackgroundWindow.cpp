#include "ui/BackgroundWindow.h"

#include "client/VovuClient.h"

#include <QApplication>
#include <QWidget>

BackgroundWindow::BackgroundWindow(VovuClient& client, QObject* parent) : QObject(parent), client_(client)
{
    timer_.setInterval(3000);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BackgroundWindow::Tick);
}

void BackgroundWindow::Tick()
{
    if (!client_.Session().Closing)
        return;
    // The windows' own close handlers would start shut-down again: unload them directly.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QApplication::quit();
}
