#pragma once
// The chat window: menus, the chat view and (later) the user list and the input box.

#include "session/Startup.h"

#include <QMainWindow>

class QAction;
class QLineEdit;
class QTextBrowser;
class OnlineUsersWindow;
class UserListView;
class VovuClient;

class ChatWindow : public QMainWindow, public ShutdownView {
    Q_OBJECT
public:
    explicit ChatWindow(VovuClient& client, QWidget* parent = nullptr);

    QTextBrowser* View() const { return view_; }
    UserListView* Users() const { return users_; }
    QLineEdit* Input() const { return input_; }
    QAction* ReadAloudAction() const { return readAloud_; }
    void SetViewFont(const QString& family, int pointSize);
    // "VesperVovu - name"; the room entered follows it.
    void SetBaseTitle(const QString& title);
    // Size from "ScreenWidth"/"ScreenHeight" of the per-user store, 90 % of the screen by default.
    void ApplyStoredGeometry();

    // ShutdownView
    void SavePanelLayout() override;
    void ClearAliasList() override {}
    void LeaveFullScreen() override;
    void HideChatWindow() override;
    void SaveFormatChoices(QSettings& userStore) override;
    void ClearLists() override;
    void StartExitTimer() override { emit ExitTimerWanted(); }

signals:
    void ExitTimerWanted();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SendTypedLine();

    VovuClient& client_;
    QTextBrowser* view_ = nullptr;
    UserListView* users_ = nullptr;
    QLineEdit* input_ = nullptr;
    OnlineUsersWindow* online_ = nullptr;
    QAction* readAloud_ = nullptr;
    QString baseTitle_;
};
