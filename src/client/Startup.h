#pragma once
// The order of events at start-up and at shut-down, in one place. Later subsystems plug their
// loading steps in here; the windows follow through StartupView.

#include <QString>

class QSettings;

class VovuClient;

// What start-up and shut-down need of the windows.
class StartupView {
public:
    virtual ~StartupView() = default;
    virtual void ShowLogonDialog() = 0;
    virtual void SetLogonButtonsEnabled(bool enabled) = 0;
    virtual void SetStatus(const QString& text) = 0;
    // Lets pending window events run, so the dialog paints while loading goes on.
    virtual void ProcessEvents() = 0;
    virtual void ApplyChatViewFont(const QString& family, int pointSize) = 0;
    virtual void ShowReadAloudMenu(bool shown) = 0;
    virtual void ShowFirstRunNotice() = 0;
    // The Yahoo! tab is the one shown and holds no account yet: the hint asks for one.
    virtual bool NeedsYahooAccount() const = 0;
};

// What shut-down needs of the windows.
class ShutdownView {
public:
    virtual ~ShutdownView() = default;
    virtual void SavePanelLayout() = 0;
    virtual void ClearAliasList() = 0;
    virtual void LeaveFullScreen() = 0;
    // Hides the chat window and empties its view.
    virtual void HideChatWindow() = 0;
    // Font, window state, toolbar toggles and panel toggles to the per-user store.
    virtual void SaveFormatChoices(QSettings& userStore) = 0;
    virtual void ClearLists() = 0;
    virtual void StartExitTimer() = 0;
};

namespace Startup {

// The status texts of the logon dialog, by number; empty for an unknown number.
QString NumberedText(int id);
// Copies the files that ship with the program into the program folder where they are missing.
void SeedProgramFolder(const VovuClient& client, const QString& shippedDir);
// Where the shipped files are: beside an installed program, or the source tree's data/.
QString ShippedDataDir();
// Makes "Smileys" a folder and moves the program folder's "*.bmp" files into it.
void PrepareSmileysFolder(const QString& programDir);
// Puts a downloaded program version ("vchat.exe.new" or "vchat.tmp") in place of the program file,
// only for a program that runs from its own program folder and only when no other process runs it.
// Returns whether it replaced the program.
bool ApplyPendingUpdate(const QString& programDir, const QString& runningProgram, const QString& pendingName);

void Run(VovuClient& client, StartupView& view);
// Logs off, saves the window and format choices and starts the timer that ends the program.
void Shutdown(VovuClient& client, ShutdownView& view);

} // namespace Startup
