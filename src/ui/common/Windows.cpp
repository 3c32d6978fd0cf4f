/*
 * Builds and wires the client's windows. The chat window, logon dialog and background window are
 * members; the other windows are made in the constructor or on first use. Control runs from the
 * logon dialog's LogOnPressed through the Logon flow, whose ChatEntered signal calls EnterChat.
 * Several server and session signals send the user back to the logon dialog through BackToLogon.
 * The session's Closing flag is shared by LogonDialogClosing and the disconnect handler, and the
 * background window's timer is started when the dialog closes and stopped on a new logon.
 */
#include "ui/common/Windows.h"
#include "common/Log.h"

#include "client/VovuClient.h"
#include "common/SameName.h"
#include "common/Text1252.h"
#include "composer/Composer.h"
#include "display/DisplayPipeline.h"
#include "ichat/IchatSession.h"
#include "media/Media.h"
#include "media/Speech.h"
#include "messenger/Messenger.h"
#include "people/BuddyList.h"
#include "people/Notifications.h"
#include "people/ProfileViewer.h"
#include "rooms/Rooms.h"
#include "session/AliasRetrieval.h"
#include "session/Connection.h"
#include "session/Logon.h"
#include "session/Prompter.h"
#include "ui/common/Readability.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/WindowGeometry.h"
#include "ui/logon/AliasRetrievalDialog.h"
#include "ui/media/WebcamWindow.h"
#include "ui/people/DesktopAlerts.h"
#include "ui/people/PmWindows.h"
#include "ui/preferences/PreferenceRows.h"
#include "ui/preferences/PreferencesDialog.h"
#include "ui/rooms/RoomWindows.h"
#include "ui/transfer/FileTransfersWindow.h"
#include "users/RoomUserList.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The logon dialog comes back after a refused logon or a log-off by the server, on every kind.
void BackToLogon(LogonDialog& logon)
{
    // ShowLogonDialog refills the dialog from the session and stored values before showing it.
    // raise then brings it in front, since the chat window is not hidden here.
    logon.ShowLogonDialog();
    logon.raise();
}

} // namespace

Windows::Windows(VovuClient& client)
    : client_(client), chat_(client), logon_(client), background_(client.Context().Session()),
      logonFlow_(std::make_unique<::Logon>(client.Context())),
      retrieval_(std::make_unique<AliasRetrieval>(client.Context()))
{
    // Made in the body, after chat_ and logon_ are constructed, since PmWindows and RoomWindows
    // take them by reference.
    pmWindows_ = std::make_unique<PmWindows>(client, chat_);
    // PmWindows opens profiles through this callback, which forwards the name to the client's
    // profile viewer.
    pmWindows_->SetProfileOpener([&client](const QByteArray& name) { client.Profiles().ShowProfile(name); });
    alerts_ = std::make_unique<DesktopAlerts>(chat_);
    // From here on, Notices sends desktop alerts through alerts_. The destructor takes the pointer
    // back before alerts_ is destroyed.
    client.Notices().SetDesktop(alerts_.get());
    roomWindows_ = std::make_unique<RoomWindows>(client, chat_, logon_);
    // Room changes asked for by the chat window and by the connection both go to the same
    // RoomWindows slot.
    connect(&chat_, &ChatWindow::ChangeRoomWanted, roomWindows_.get(), &RoomWindows::ChangeRoom);
    connect(&client.Context().Connection(), &VovuConnection::RoomChoiceWanted, roomWindows_.get(),
        &RoomWindows::ChangeRoom);
    // OpenPreferences runs first so the dialog exists and is loaded before ShowPage switches to
    // the favourite-rooms page.
    connect(roomWindows_.get(), &RoomWindows::ManageFavouritesWanted, this, [this] {
        OpenPreferences();
        Preferences().ShowPage(QString::fromLatin1(PreferenceRows::kFavouriteRoomsPage));
    });
    // Back to the logon dialog from a session: the session goes on until the user logs on anew
    // (a form that cannot log on keeps it).
    connect(&chat_, &ChatWindow::LogOnWanted, this, [this] { BackToLogon(logon_); });
    // A session the user asked not to be remembered ends at the logon dialog when the server
    // closes it.
    connect(&client.Context(), &SessionContext::ChatDisconnected, this, [this](bool byPeer) {
        // Only a close by the server counts, and only when the logon is not remembered and the
        // program is not already closing. For example, byPeer true, ForgetLogon true and Closing
        // false hides the chat window and reopens the logon dialog.
        if (byPeer && client_.Context().Session().ForgetLogon && !client_.Context().Session().Closing) {
            chat_.hide();
            BackToLogon(logon_);
        }
    });
    client.Messenger().Follow(*logonFlow_);
    client.Buddies().Follow(*logonFlow_);
    connect(&logon_, &LogonDialog::LogOnPressed, this, &Windows::LogOnPressed);
    connect(logonFlow_.get(), &::Logon::ChatTitleChosen, &chat_, &ChatWindow::SetBaseTitle);
    connect(logonFlow_.get(), &::Logon::ChatEntered, this, &Windows::EnterChat);
    connect(logonFlow_.get(), &::Logon::AliasRetrievalWanted, this, &Windows::OpenAliasRetrieval);
    // The logon watchdog gave up on a stored Yahoo! account: the account is asked for again.
    connect(&client.Compose(), &Composer::AliasRetrievalWanted, this, [this](const QByteArray&, const QByteArray& id) {
        // OpenAliasRetrieval runs first, so aliasDialog_ exists before its user box is written.
        // The first argument of the signal is not used.
        OpenAliasRetrieval();
        aliasDialog_->User()->setText(Text1252::ToUnicode(id));
    });
    // "Add/Change" manages the stored aliases; "Add Account", with none stored, adds the first.
    connect(&logon_, &LogonDialog::AliasesWanted, this, [this] {
        // The alias count is read at click time, so the choice follows aliases added since the
        // dialog was last filled.
        if (client_.Context().Aliases().Count() == 0) {
            OpenAliasRetrieval();
            return;
        }
        OpenPreferences();
        Preferences().ShowPage(QString::fromLatin1(PreferenceRows::kAliasesPage));
    });
    connect(&client.Context(), &SessionContext::AliasesChanged, &logon_, &LogonDialog::FillAliasList);
    // A successful retrieval refills the alias box and shows the logon dialog again. The retrieval
    // dialog accepts itself on the same signal.
    connect(retrieval_.get(), &AliasRetrieval::Retrieved, this, [this] {
        logon_.FillAliasList();
        logon_.show();
    });
    // Closing the logon dialog is decided here: LogonDialog ignores the close event and only emits
    // CloseRequested.
    connect(&logon_, &LogonDialog::CloseRequested, this, &Windows::LogonDialogClosing);
    connect(&logon_, &LogonDialog::ChatViewFontChosen, &chat_, &ChatWindow::SetViewFont);
    connect(&logon_, &LogonDialog::ReadAloudMenuShown, chat_.ReadAloudAction(), &QAction::setVisible);
    // This same timer is also started by LogonDialogClosing and stopped by LogOnPressed.
    connect(&chat_, &ChatWindow::ExitTimerWanted, &background_, &BackgroundWindow::StartTimer);
    connect(&client.Ichat(), &IchatSession::LogonRefused, this, [this] { BackToLogon(logon_); });
    connect(&client.Context(), &SessionContext::LogonDialogWanted, this, [this] { BackToLogon(logon_); });
    transfers_ = std::make_unique<FileTransfersWindow>(client.Transfers(), client.Context().Settings());
    connect(&client.Media(), &Media::WebcamWanted, this, &Windows::ViewWebcam);
    connect(logon_.PreferencesButton(), &QPushButton::clicked, this, &Windows::OpenPreferences);
    connect(&chat_, &ChatWindow::PreferencesWanted, this, &Windows::OpenPreferences);
    // One ScreenFit filter serves the whole application. It is owned by this object, so it is
    // deleted with it.
    qApp->installEventFilter(new ScreenFit(this));
    // The object name must be set before Remember, since WindowGeometry takes it as the key.
    logon_.setObjectName(QStringLiteral("LogonDialog"));
    WindowGeometry::Remember(&logon_, client.Context().UserStore());
}

QList<WebcamWindow*> Windows::Webcams() const
{
    QList<WebcamWindow*> open;
    // Closed viewers delete themselves (WA_DeleteOnClose), which nulls their QPointer, so those
    // entries are skipped.
    for (const QPointer<WebcamWindow>& w : webcams_) {
        if (w)
            open.append(w);
    }
    return open;
}

WebcamWindow* Windows::ViewWebcam(const QByteArray& name)
{
    // Only live viewers are searched and counted. For example, with 4 viewers open and a fifth
    // name, the user is told to close one and nullptr is returned.
    const QList<WebcamWindow*> open = Webcams();
    for (WebcamWindow* w : open) {
        // SameName compares the viewer's target with the name, so asking twice for one user raises
        // the open viewer instead of opening a second.
        if (SameName(w->Viewer().Request().target, name)) {
            w->show();
            w->raise();
            return w;
        }
    }
    if (open.size() >= kMaxWebcams) {
        client_.Context().Ui().Inform(QStringLiteral("VesperVovu"),
            tr("At most %1 webcams can be viewed at once; close one first.").arg(kMaxWebcams));
        return nullptr;
    }
    const VovuSession& s = client_.Context().Session();
    // The request takes the session's alias, room base and the messenger's room key as they are at
    // the moment of the call.
    WebcamRequest request{s.Alias, 20, s.RoomBase, client_.Messenger().State().roomKey61, name};
    auto* window =
        new WebcamWindow(std::make_unique<WebcamViewer>(std::move(request), client_.Media().WebcamEndpoint()),
            client_.Context().Ui(), &chat_);
    // Closing the viewer deletes it, which is what lets Webcams drop it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // webcams_ is rebuilt from the live list so that null QPointers do not pile up; the new viewer
    // is then appended.
    webcams_ = {open.begin(), open.end()};
    webcams_.append(window);
    return window;
}

PreferencesDialog& Windows::Preferences()
{
    // Made on the first call and kept from then on. Its geometry is remembered from creation.
    if (!preferences_) {
        preferences_ = std::make_unique<PreferencesDialog>(client_);
        WindowGeometry::Remember(preferences_.get(), client_.Context().UserStore());
        connect(preferences_.get(), &PreferencesDialog::AliasRetrievalWanted, this, &Windows::OpenAliasRetrieval);
        // After Apply, each part that caches settings reloads them: readability, display, user
        // list, debug details, speech, the read-aloud action and the chat window.
        connect(preferences_.get(), &PreferencesDialog::Applied, this, [this] {
            Readability::Apply(client_.Context().Settings());
            client_.Display().LoadSettings();
            client_.UserList().LoadSettings();
            ShowDebugDetails(client_.Context().Settings().ReadBool(Setting::LogData));
            client_.Media().Speech().SettingsChanged();
            // The read-aloud action is visible only while DisableAgent is off.
            chat_.ReadAloudAction()->setVisible(!client_.Context().Settings().ReadBool(Setting::DisableAgent));
            chat_.ApplySettings();
        });
    }
    return *preferences_;
}

void Windows::OpenPreferences()
{
    // Load refills the dialog from the stored settings on every opening, so it shows the settings
    // as they are stored now.
    PreferencesDialog& dialog = Preferences();
    dialog.Load();
    dialog.show();
    dialog.raise();
}

Windows::~Windows()
{
    // Notices holds a plain pointer to alerts_, which is destroyed with this object.
    client_.Notices().SetDesktop(nullptr);
}

void Windows::LogOnPressed()
{
    // A logon stops the background window's timer, which was started when the logon dialog closed
    // or when the chat window asked for it.
    background_.StopTimer();
    logonFlow_->LogOn(logon_.Form());
}

void Windows::EnterChat()
{
    // A full-screen chat window keeps its state. Otherwise, a stored WindowState of 2 shows it
    // maximized and any other value shows it normally.
    if (!chat_.isFullScreen()) {
        if (client_.Context().UserValue(UserSetting::WindowState).toInt() == 2)
            chat_.showMaximized();
        else
            chat_.show();
    }
    logon_.hide();
    // The keyboard goes with the user into the room: typing starts in the input box.
    chat_.raise();
    // activateWindow gives the chat window the keyboard at window level; setFocus then puts it in
    // the input box.
    chat_.activateWindow();
    chat_.Input()->setFocus();
}

void Windows::OpenAliasRetrieval()
{
    // Made once with the logon dialog as parent and reused afterwards, so its boxes keep their
    // text between openings and it is deleted with the logon dialog.
    if (!aliasDialog_)
        aliasDialog_ = new AliasRetrievalDialog(*retrieval_, &logon_);
    aliasDialog_->show();
    aliasDialog_->raise();
}

void Windows::Start()
{
    // The chat window's stored geometry is put back before start-up runs; readability, display and
    // chat settings are applied after it.
    chat_.ApplyStoredGeometry();
    Startup::Run(client_, logon_);
    Readability::Apply(client_.Context().Settings());
    client_.Display().LoadSettings();
    chat_.ApplySettings();
}

void Windows::LogonDialogClosing()
{
    VovuSession& session = client_.Context().Session();
    // If Closing is already set, a close is under way, so a second request does nothing.
    if (session.Closing)
        return;
    session.Closing = true;
    background_.StartTimer();
    // With the chat window up, closing the dialog only hides it and the program goes on.
    if (chat_.isVisible()) {
        // The close is called off: Closing goes back to false so the session carries on, and only
        // the dialog is hidden.
        session.Closing = false;
        logon_.hide();
    }
}
