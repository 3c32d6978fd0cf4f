#pragma once
// Desktop notifications: a private message, a room line that names the user, and a buddy coming
// online raise one while the chat window is not the active window. A setting per kind turns it
// off ("NotifyPM", "NotifyHighlight", "NotifyBuddyOnline"). The desktop (a tray message or the
// window's alert) is behind DesktopNotifier, which the windows fill; until then nothing shows.
//
// Texts from the network reach the desktop as plain text, cut to a short length.

#include <QByteArray>
#include <QString>

class MemIniFile;
struct VovuSession;
struct SettingKey;

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // True while the user looks at the chat window: no notification is needed then.
    virtual bool ChatWindowActive() const { return true; }
    virtual void Notify(const QString& title, const QString& text) { }
};

class Notifications {
public:
    Notifications(const VovuSession& session, const MemIniFile& settings) : session_(session), settings_(settings) { }

    // nullptr puts back the default, which shows nothing.
    void SetDesktop(DesktopNotifier* desktop) { desktop_ = desktop ? desktop : &none_; }

    void PrivateMessage(const QByteArray& sender, const QByteArray& text);
    // A line shown in the main view: notifies when another user's room line names the user.
    void LineShown(const QByteArray& alias, int msgType, const QByteArray& plainText);
    // For the buddy list: a buddy came online.
    void BuddyOnline(const QByteArray& name);

    // The longest text a notification carries.
    static constexpr qsizetype kMaxText = 200;

private:
    void Raise(const SettingKey& key, const QByteArray& title, const QByteArray& text);

    const VovuSession& session_;
    const MemIniFile& settings_;
    DesktopNotifier none_;
    DesktopNotifier* desktop_ = &none_;
};
