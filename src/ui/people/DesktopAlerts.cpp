/*
 * Desktop notices for the chat window. When the platform has a system tray, a tray icon is created
 * and shown at construction. Notify shows a tray balloon when messages are supported; otherwise it
 * calls QApplication::alert on the chat window. ChatWindowActive reports whether that window is
 * active.
 */
#include "ui/people/DesktopAlerts.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

DesktopAlerts::DesktopAlerts(QWidget& chatWindow) : chat_(chatWindow)
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // A tray entry needs an icon to show at all.
        const QIcon icon = QApplication::windowIcon().isNull()
            ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation)
            : QApplication::windowIcon();
        // Without a tray, tray_ stays null and Notify always falls back to QApplication::alert.
        tray_ = std::make_unique<QSystemTrayIcon>(icon);
        tray_->setToolTip(QStringLiteral("VesperVovu"));
        tray_->show();
    }
}

DesktopAlerts::~DesktopAlerts() = default;

bool DesktopAlerts::ChatWindowActive() const
{
    return chat_.isActiveWindow();
}

void DesktopAlerts::Notify(const QString& title, const QString& text)
{
    if (tray_ && QSystemTrayIcon::supportsMessages())
        tray_->showMessage(title, text);
    else
        QApplication::alert(&chat_);
}
