#pragma once
// The logon dialog: three server types as tabs, the status line of start-up, "Log On".

#include "client/Startup.h"
#include "session/Logon.h"
#include "session/LogonUrl.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class VovuClient;

class LogonDialog : public QDialog, public StartupView {
    Q_OBJECT
public:
    enum Tab { YahooTab = 0, IvovuTab = 1, VesperServTab = 2 };
    static constexpr int kMaxRoomName = 64;

    explicit LogonDialog(VovuClient& client, QWidget* parent = nullptr);

    // StartupView
    void ShowLogonDialog() override;
    void SetLogonButtonsEnabled(bool enabled) override;
    void SetStatus(const QString& text) override;
    void ProcessEvents() override;
    void ApplyChatViewFont(const QString& family, int pointSize) override;
    void ShowReadAloudMenu(bool shown) override;
    void ShowFirstRunNotice() override;
    bool NeedsYahooAccount() const override;

    QString Status() const;
    QPushButton* LogOnButton() const { return logOn_; }
    QPushButton* PreferencesButton() const { return preferences_; }
    QTabWidget* Tabs() const { return tabs_; }
    // The start room, one for every tab: typed in its box, or picked in the room list that its
    // button opens (which hands the chosen room back here).
    QLineEdit* StartRoomBox() const { return startRoomText_; }
    QPushButton* StartRoomButton() const { return startRoom_; }
    void SetStartRoom(const QByteArray& room);
    QString StartRoom() const;
    // The stored aliases by the names they show, or a line saying there are none.
    void FillAliasList();
    QComboBox* AliasList() const { return aliases_; }
    // "Add/Change" with aliases stored (the aliases page of the preferences), else "Add Account".
    QPushButton* AliasButton() const { return aliasButton_; }
    // The dialog's fields as "Log On" takes them.
    LogonForm Form() const;
    // Fills the password boxes from the keyring for the remembered users.
    void LoadRememberedPasswords();
    // Fills the dialog from a logon address as the user would, then presses "Log On". Without a
    // password in the address, the remembered one is used when the user is the remembered one.
    void LogOnWith(const LogonUrl& url);

signals:
    void CloseRequested();
    void LogOnPressed();
    void AliasesWanted();
    void ChatViewFontChosen(const QString& family, int pointSize);
    void ReadAloudMenuShown(bool shown);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct UserPanel {
        QLineEdit* user = nullptr;
        QLineEdit* password = nullptr;
        QCheckBox* remember = nullptr;
        QComboBox* server = nullptr;
        QLineEdit* port = nullptr;
    };
    QWidget* BuildYahooTab();
    QWidget* BuildUserTab(UserPanel& panel);
    void LoadServerList(QComboBox* box, const QByteArray& listName, QLineEdit* port = nullptr);
    void TabSelected(int index);
    void ProtocolSelected(int option);
    void RememberClicked(bool checked);

    VovuClient& client_;
    QTabWidget* tabs_ = nullptr;
    QComboBox* aliases_ = nullptr;
    QLineEdit* startRoomText_ = nullptr;
    QPushButton* startRoom_ = nullptr;
    QButtonGroup* protocol_ = nullptr;
    QComboBox* yahooServers_ = nullptr;
    UserPanel ivovu_;
    UserPanel vesperServ_;
    QPushButton* logOn_ = nullptr;
    QPushButton* preferences_ = nullptr;
    QPushButton* aliasButton_ = nullptr;
    QLabel* status_ = nullptr;
    // A Yahoo! tab logon address's port and password, for the one "Log On" it presses.
    quint16 addressPort_ = 0;
    std::optional<QByteArray> addressPassword_;
    QByteArray addressUser_; // the alias list may be empty and disabled
};
