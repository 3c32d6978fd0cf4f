#pragma once
// The chat window: menus, the chat view and (later) the user list and the input box.

#include "client/Startup.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class Announcer;
class QMenu;
class QLabel;
class SmileyPicker;
class ViewMenus;
class LinksWindow;
class BuddyWindow;
class ProfileWindow;
class SoundListWindow;
class CannedTextLists;
class HelpMenu;
class HotkeyRunner;
class FindBar;
class LogSearchWindow;

class QAction;
class QLineEdit;
class ChatView;
class Toolbar;
class QTextBrowser;
class OnlineUsersWindow;
class UserListView;
class VovuClient;

class ChatWindow : public QMainWindow, public ShutdownView {
    Q_OBJECT
public:
    explicit ChatWindow(VovuClient& client, QWidget* parent = nullptr);
    ~ChatWindow() override;

    QTextBrowser* View() const { return view_; }
    UserListView* Users() const { return users_; }
    QLineEdit* Input() const { return input_; }
    Announcer* Announcements() const { return announcer_; }
    Toolbar* FormatBar() const { return toolbar_; }
    QTextBrowser* Preview() const { return preview_; }
    QAction* ReadAloudAction() const { return readAloud_; }
    SmileyPicker* Smileys() const { return smileys_; }
    ViewMenus* Menus() const { return menus_; }
    QLabel* PausedPanel() const { return paused_; }
    // Where the session stands, in the status bar.
    QLabel* SessionState() const { return sessionState_; }
    BuddyWindow* Buddies() const { return buddies_; }
    ProfileWindow* Profile() const { return profile_; }
    QMenu* RoomsMenu() const { return roomsMenu_; }
    // What the composer asks of this window (questions, the input box).
    // The session entries of the Vovu menu.
    QAction* LogOnAction() const { return logOn_; }
    QAction* DisconnectAction() const { return disconnect_; }
    QAction* ChangeRoomAction() const { return changeRoom_; }
    // The transcript dialog, the screen font dialog, the links window.
    void SaveTranscript();
    void ChooseScreenFont();
    void ShowLinksWindow();
    // The "Sound List": sending a sound to the room, or inserting its tag into the input box.
    SoundListWindow* ShowSoundList(bool forInput);
    QLabel* SpeakingPanel() const { return speaking_; }
    // A private message to a name, from the view or the user list.
    void StartPrivateMessage(const QByteArray& name);
    void SetViewFont(const QString& family, int pointSize);
    // "VesperVovu - name"; the room entered follows it.
    void SetBaseTitle(const QString& title);
    // Size from "ScreenWidth"/"ScreenHeight" of the per-user store, 90 % of the screen by default.
    void ApplyStoredGeometry();
    // The emotion and macro lists; the Help menu.
    CannedTextLists* Canned() const { return canned_; }
    HelpMenu* Help() const { return help_; }
    // The find bar under the view (Ctrl+F); "Search Logs" (Ctrl+Shift+F), once opened.
    FindBar* Find() const { return find_; }
    LogSearchWindow* LogSearch() const { return logSearch_; }
    void ShowLogSearch();
    // Runs the hotkeys on key presses reaching the widget (a private-message window's input box).
    void InstallHotkeys(QWidget* widget);
    // The user selected in the user list, or empty.
    QByteArray SelectedUser() const;
    // Colours and font of the settings, again (after the preferences dialog saved).
    void ApplySettings();

    // ShutdownView
    void SavePanelLayout() override;
    void ClearAliasList() override { }
    void LeaveFullScreen() override;
    void HideChatWindow() override;
    void SaveFormatChoices(QSettings& userStore) override;
    void ClearLists() override;
    void StartExitTimer() override { emit ExitTimerWanted(); }

signals:
    void ExitTimerWanted();
    // "Log On": back to the logon dialog (after a log-off).
    void LogOnWanted();
    // "Change Room", "/roomlist": the room list of the server kind.
    void ChangeRoomWanted();
    void PreferencesWanted();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPanes();
    void BuildVovuMenu();
    void BuildMenus();
    void BuildStatusBar();
    void ShowFontList();
    void SendTypedLine();
    // Bold, italic, underline, face and size of the input box from the toolbar.
    void ApplyInputFormat();
    void RestoreFormatChoices();
    void ShowInputMenu(const QPoint& at);
    void FillAwayMenu(QMenu* menu);
    void ShowPreview();
    void BuildSmileyPicker();

    VovuClient& client_;
    QTextBrowser* view_ = nullptr;
    UserListView* users_ = nullptr;
    QLineEdit* input_ = nullptr;
    OnlineUsersWindow* online_ = nullptr;
    Toolbar* toolbar_ = nullptr;
    QTextBrowser* preview_ = nullptr;
    std::unique_ptr<ChatView> previewView_;
    QAction* readAloud_ = nullptr;
    QString baseTitle_;
    SmileyPicker* smileys_ = nullptr;
    ViewMenus* menus_ = nullptr;
    QLabel* paused_ = nullptr;
    QLabel* sessionState_ = nullptr;
    QMenu* roomsMenu_ = nullptr;
    QAction* logOn_ = nullptr;
    QAction* disconnect_ = nullptr;
    QAction* changeRoom_ = nullptr;
    LinksWindow* linksWindow_ = nullptr;
    BuddyWindow* buddies_ = nullptr;
    ProfileWindow* profile_ = nullptr;
    QPointer<SoundListWindow> soundList_;
    QLabel* speaking_ = nullptr;
    Announcer* announcer_ = nullptr;
    CannedTextLists* canned_ = nullptr;
    HelpMenu* help_ = nullptr;
    HotkeyRunner* hotkeys_ = nullptr;
    FindBar* find_ = nullptr;
    LogSearchWindow* logSearch_ = nullptr;
    QAction* showEmotions_ = nullptr;
    QAction* showMacros_ = nullptr;
    QAction* showUsers_ = nullptr;
    bool pickerBuilt_ = false;
    bool followEnd_ = true; // the view follows new lines (the user has not scrolled up)
};
