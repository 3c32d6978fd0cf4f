#pragma once
// Desktop notifications on this desktop: a message of the system tray where there is one, else
// the chat window's alert (a blinking task-bar entry).

#include "people/Notifications.h"

#include <memory>

class QSystemTrayIcon;
class QWidget;

class DesktopAlerts : public DesktopNotifier {
public:
    explicit DesktopAlerts(QWidget& chatWindow);
    ~DesktopAlerts() override;

    bool ChatWindowActive() const override;
    void Notify(const QString& title, const QString& text) override;

private:
    QWidget& chat_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};
