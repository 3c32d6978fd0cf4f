/*
 * Builds the logon dialog: an alias tab, two user/password tabs with the same layout, a shared
 * start-room row, buttons and a status line. ShowLogonDialog fills every tab from stored user
 * values, the alias collection, the server lists in vverinfo.ini and the current session, then
 * reads remembered passwords from the secret store asynchronously. When LogOnPressed fires, Form
 * gathers the current tab's fields into a LogonForm. LogOnWith fills the fields from a LogonUrl
 * and emits LogOnPressed itself. addressPort_, addressPassword_ and addressUser_ hold values only
 * during that emit, and closing or Esc only emits CloseRequested.
 */
#include "ui/logon/LogonDialog.h"

#include "client/VovuClient.h"
#include "common/Text1252.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"
#include "storage/IniFile.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The Yahoo! protocol options: caption and the server list each one uses.
struct ProtocolOption {
    const char* caption;
    const char* serverList;
};
// Indexed by protocol button id. ShowLogonDialog clamps the stored choice to ids 0 to 2, the
// positions in this table.
constexpr ProtocolOption kProtocols[] = {{"Java", "YCHT"}, {"DHTML", "YMSGD"}, {"Messenger", "YMSG9"}};

} // namespace

LogonDialog::LogonDialog(VovuClient& client, QWidget* parent) : QDialog(parent), client_(client)
{
    setWindowTitle(tr("VesperVovu - Log On"));
    tabs_ = new QTabWidget(this);
    tabs_->addTab(BuildYahooTab(), tr("Yahoo!"));
    // One builder serves both user tabs; it fills the UserPanel it is given, so ivovu_ and
    // vesperServ_ get their widgets here.
    tabs_->addTab(BuildUserTab(ivovu_), tr("iVovu"));
    tabs_->addTab(BuildUserTab(vesperServ_), tr("VesperServ"));

    // One start room for every tab: typed in, or picked from the room list.
    startRoomText_ = new QLineEdit(this);
    startRoomText_->setObjectName(QStringLiteral("StartRoomText"));
    startRoomText_->setPlaceholderText(tr("a room to enter after logging on"));
    startRoomText_->setMaxLength(kMaxRoomName);
    startRoom_ = new QPushButton(tr("Rooms..."), this);
    startRoom_->setObjectName(QStringLiteral("StartRoom"));
    // Not auto-default, so Enter in the room box presses the default Log On button instead of this
    // one.
    startRoom_->setAutoDefault(false);
    startRoom_->setToolTip(tr("Pick the start room from the room list"));
    auto* roomRow = new QHBoxLayout;
    auto* roomLabel = new QLabel(tr("&Start room:"), this);
    roomLabel->setBuddy(startRoomText_);
    roomRow->addWidget(roomLabel);
    roomRow->addWidget(startRoomText_, 1);
    roomRow->addWidget(startRoom_);

    logOn_ = new QPushButton(tr("Log On"), this);
    logOn_->setDefault(true);
    logOn_->setToolTip(tr("Connect to the server of this tab and enter the start room"));
    preferences_ = new QPushButton(tr("Preferences"), this);
    preferences_->setToolTip(tr("Open the settings"));
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setFrameShape(QFrame::StyledPanel);
    // Keeps room for two lines of status text plus 8 pixels.
    status_->setMinimumHeight(status_->fontMetrics().height() * 2 + 8);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preferences_);
    buttons->addStretch();
    buttons->addWidget(logOn_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(roomRow);
    layout->addLayout(buttons);
    layout->addWidget(status_);

    connect(tabs_, &QTabWidget::currentChanged, this, &LogonDialog::TabSelected);
    connect(logOn_, &QPushButton::clicked, this, &LogonDialog::LogOnPressed);
    // aliasButton_ exists by now, because BuildYahooTab made it when the first tab was added
    // above.
    connect(aliasButton_, &QPushButton::clicked, this, &LogonDialog::AliasesWanted);
    // Both remember boxes go to one slot, and RememberClicked works out the panel from the current
    // tab index.
    for (UserPanel* panel : {&ivovu_, &vesperServ_})
        connect(panel->remember, &QCheckBox::clicked, this, &LogonDialog::RememberClicked);
    resize(420, 360);
}

QWidget* LogonDialog::BuildYahooTab()
{
    auto* page = new QWidget;
    aliases_ = new QComboBox(page);
    aliases_->setEditable(true);
    aliasButton_ = new QPushButton(page);
    aliasButton_->setAutoDefault(false);
    yahooServers_ = new QComboBox(page);

    auto* protocolBox = new QGroupBox(tr("Protocol"), page);
    auto* protocolLayout = new QHBoxLayout(protocolBox);
    protocol_ = new QButtonGroup(page);
    // Button ids are the kProtocols indexes, so checkedId and button(id) map straight onto the
    // table.
    for (int i = 0; i < int(std::size(kProtocols)); ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(kProtocols[i].caption), protocolBox);
        protocol_->addButton(option, i);
        protocolLayout->addWidget(option);
    }
    connect(protocol_, &QButtonGroup::idClicked, this, &LogonDialog::ProtocolSelected);

    auto* aliasRow = new QHBoxLayout;
    aliasRow->addWidget(aliases_, 1);
    aliasRow->addWidget(aliasButton_);
    auto* form = new QFormLayout(page);
    form->addRow(tr("Alias:"), aliasRow);
    form->addRow(protocolBox);
    form->addRow(tr("Server:"), yahooServers_);
    return page;
}

QWidget* LogonDialog::BuildUserTab(UserPanel& panel)
{
    auto* page = new QWidget;
    panel.user = new QLineEdit(page);
    panel.password = new QLineEdit(page);
    panel.password->setEchoMode(QLineEdit::Password);
    panel.remember = new QCheckBox(tr("Remember My User ID/Password"), page);
    panel.server = new QComboBox(page);
    panel.server->setEditable(true);
    panel.port = new QLineEdit(page);
    // 0 and values above 65535 are refused while typing. An empty box is still allowed, and Form
    // turns it into port 0.
    panel.port->setValidator(new QIntValidator(1, 65535, panel.port));
    panel.user->setToolTip(tr("Your name on this server"));
    panel.password->setToolTip(tr("Leave it empty where the server asks none"));
    panel.remember->setToolTip(tr("Keep the name, and the password in the desktop's keyring, for the next start"));
    panel.server->setToolTip(tr("The computer the chat server runs on"));
    panel.port->setToolTip(tr("The port the chat server listens on"));
    panel.user->setObjectName(QStringLiteral("User"));
    panel.password->setObjectName(QStringLiteral("Password"));
    panel.server->setObjectName(QStringLiteral("Server"));
    panel.port->setObjectName(QStringLiteral("Port"));
    auto* form = new QFormLayout(page);
    form->addRow(tr("&User:"), panel.user);
    form->addRow(tr("Pass&word:"), panel.password);
    form->addRow(panel.remember);
    form->addRow(tr("Ser&ver:"), panel.server);
    form->addRow(tr("P&ort:"), panel.port);
    return page;
}

void LogonDialog::LoadServerList(QComboBox* box, const QByteArray& listName, QLineEdit* port)
{
    // Hosts come from the program's vverinfo.ini. Each key of section "Server-" plus listName is a
    // host, and its value is kept as that item's data.
    const QString file = client_.Context().Paths().ProgramFile(QStringLiteral("vverinfo.ini"));
    box->clear();
    const QByteArray section = "Server-" + listName;
    for (const QByteArray& host : ListIniKeys(section, file).value_or(QList<QByteArray>{}))
        box->addItem(Text1252::ToUnicode(host), Text1252::ToUnicode(ReadIniValue(section, host, {}, file)));
    // Only the user tabs pass a port box. For the alias tab's list, Form reads the item data as
    // the port instead.
    if (port) {
        // Choosing a host writes its stored value into the port box. clear() and an emptied list
        // report index -1, which the check skips.
        connect(box, &QComboBox::currentIndexChanged, port, [box, port](int i) {
            if (i >= 0)
                port->setText(box->itemData(i).toString());
        });
    }
}

void LogonDialog::FillAliasList()
{
    aliases_->clear();
    KeyedCollection& aliases = client_.Context().Aliases();
    // With no aliases, the box shows one placeholder and is disabled, and the button offers to add
    // an account. Form then sends an empty alias text.
    if (aliases.Count() == 0) {
        aliases_->addItem(tr("* No Yahoo! Vovu Aliases *"));
        aliases_->setEnabled(false);
        aliasButton_->setText(tr("Add Account"));
        return;
    }
    aliases_->setEnabled(true);
    aliasButton_->setText(tr("Add/Change"));
    // The last user is read from vchat.ini in the config folder. A key matching it, ignoring case,
    // is selected; otherwise the first entry is.
    const QByteArray wanted =
        ReadIniValue("VVovu", "LastUser", {}, client_.Context().Paths().ConfigFile(QStringLiteral("vchat.ini")));
    int selected = 0;
    for (const QByteArray& key : aliases.Keys()) {
        const QList<QByteArray> record = aliases.Item(key).value<QList<QByteArray>>();
        // The shown text is the record's third field, or the key itself when the record is shorter
        // than that.
        aliases_->addItem(Text1252::ToUnicode(record.value(2, key)));
        if (key.compare(wanted, Qt::CaseInsensitive) == 0)
            selected = aliases_->count() - 1;
    }
    aliases_->setCurrentIndex(selected);
}

void LogonDialog::SetStartRoom(const QByteArray& room)
{
    startRoomText_->setText(Text1252::ToUnicode(room));
}

QString LogonDialog::StartRoom() const
{
    return startRoomText_->text();
}

void LogonDialog::ShowLogonDialog()
{
    // The room of the session, else the last room entered: "Generation X:1" is shown as
    // "Generation X", the number is the server's business.
    QString room = Text1252::ToUnicode(client_.Context().Session().RoomName);
    // The stored last room is used only when the session has no room. A colon in the last four
    // characters is cut off: "Lobby:12" has its colon at 5, its size is 8, 5 >= 4, so it becomes
    // "Lobby"; "a:bcdef" keeps its colon at 1, which is below 3.
    if (room.isEmpty()) {
        room = client_.Context().UserValue(UserSetting::LastRoom);
        const qsizetype colon = room.lastIndexOf(u':');
        if (colon >= 0 && colon >= room.size() - 4)
            room.truncate(colon);
    }
    // An empty room leaves the box as it was.
    if (!room.isEmpty())
        startRoomText_->setText(room);
    FillAliasList();
    LoadServerList(ivovu_.server, "iVovu", ivovu_.port);
    LoadServerList(vesperServ_.server, "VesperServ", vesperServ_.port);
    // The stored protocol defaults to 2 and is clamped to the three ids. setChecked emits no
    // idClicked, so ProtocolSelected is called by hand to load that protocol's server list.
    protocol_->button(std::clamp(client_.Context().Settings().ReadInt("VVovu", "YProtocol", 2), 0, 2))
        ->setChecked(true);
    ProtocolSelected(protocol_->checkedId());

    // A first start opens on the tab that works with the local service out of the box.
    bool numeric = false;
    const int last = client_.Context().UserValue(UserSetting::LastServer).toInt(&numeric);
    // It is a first start when the user store has no LastServer entry at all. A stored non-number
    // gives tab 0, and an out-of-range number leaves the current tab.
    const bool firstStart = !client_.Context().UserStore().contains(UserSetting::LastServer.Path());
    const int tab = firstStart ? int(VesperServTab) : numeric ? last : 0;
    if (tab >= 0 && tab < tabs_->count())
        tabs_->setCurrentIndex(tab);
    // setCurrentIndex emits nothing when the index does not change, so TabSelected is called here
    // for the current tab, then for the other user tab, so that both panels are filled.
    TabSelected(tabs_->currentIndex());
    for (int tab : {int(IvovuTab), int(VesperServTab)}) {
        if (tab != tabs_->currentIndex())
            TabSelected(tab);
    }
    // Back from a session ("Log On" of the chat window): its user stays in the box of its server type.
    const VovuSession& s = client_.Context().Session();
    // The session's login id goes only into an empty user box of its server type, after
    // TabSelected has written the stored user names.
    UserPanel* panel = s.Is(ProtocolKind::Vcht) ? &vesperServ_ : s.Is(ProtocolKind::Ivovu) ? &ivovu_ : nullptr;
    if (panel && panel->user->text().isEmpty())
        panel->user->setText(Text1252::ToUnicode(s.LoginId));
    // This comes last, because the remember boxes it reads were set by TabSelected above.
    LoadRememberedPasswords();
    show();
}

void LogonDialog::TabSelected(int index)
{
    // The alias tab has no user panel; the two user tabs are filled from the user store.
    if (index == YahooTab)
        return;
    const bool iv = index == IvovuTab;
    UserPanel& panel = iv ? ivovu_ : vesperServ_;
    QString host = client_.Context().UserValue(iv ? UserSetting::LastIVovuServer : UserSetting::LastVSServer);
    // Without a stored server, the default host comes from the program's version info.
    if (host.isEmpty())
        host = Text1252::ToUnicode(client_.Context().VerInfo(iv ? "iVovu" : "VesperServ", "VovuServer"));
    panel.server->setCurrentText(host);
    panel.port->setText(client_.Context().UserValue(iv ? UserSetting::LastIVovuPort : UserSetting::LastVSPort));
    bool numeric = false;
    const int remember =
        client_.Context().UserValue(iv ? UserSetting::IVovuRememberPass : UserSetting::VSRememberPass).toInt(&numeric);
    // A stored non-number leaves the remember box untouched.
    if (numeric)
        panel.remember->setChecked(remember != 0);
    panel.user->setText(client_.Context().UserValue(iv ? UserSetting::IVovuUserName : UserSetting::VSUserName));
}

LogonForm LogonDialog::Form() const
{
    LogonForm form;
    form.tab = tabs_->currentIndex();
    // A disabled alias box holds only the placeholder, so it yields an empty alias.
    form.aliasText = aliases_->isEnabled() ? Text1252::FromUnicode(aliases_->currentText()) : QByteArray();
    form.protocol = protocol_->checkedId();
    form.yahooServer = Text1252::FromUnicode(yahooServers_->currentText());
    form.startRoom = Text1252::FromUnicode(startRoomText_->text().trimmed());
    // On the iVovu tab the user fields come from its panel; on every other tab, the alias tab
    // included, they come from the VesperServ panel.
    const UserPanel& panel = form.tab == IvovuTab ? ivovu_ : vesperServ_;
    form.user = Text1252::FromUnicode(panel.user->text().trimmed());
    form.password = Text1252::FromUnicode(panel.password->text());
    form.remember = panel.remember->isChecked();
    form.server = Text1252::FromUnicode(panel.server->currentText().trimmed());
    // An empty port box gives 0.
    form.port = static_cast<quint16>(panel.port->text().toUInt());
    if (form.tab == YahooTab) {
        // The port of an address, else the one the server list gives the host.
        form.yahooPort = addressPort_ ? addressPort_ : static_cast<quint16>(yahooServers_->currentData().toUInt());
        form.yahooPassword = addressPassword_;
        // A password from an address also puts the address's user in place of the alias text.
        if (addressPassword_)
            form.aliasText = addressUser_;
    }
    return form;
}

void LogonDialog::RememberClicked(bool checked)
{
    const bool iv = tabs_->currentIndex() == IvovuTab;
    // The choice is stored at once. Unchecking also erases the stored user name and this tab's
    // password in the secret store.
    client_.Context().SetUserValue(iv ? UserSetting::IVovuRememberPass : UserSetting::VSRememberPass, checked ? 1 : 0);
    if (checked)
        return;
    client_.Context().SetUserValue(iv ? UserSetting::IVovuUserName : UserSetting::VSUserName, QString());
    client_.Context().Secrets().Remove(
        QString::fromLatin1((iv ? UserSetting::IVovuPassword : UserSetting::VSPassword).key));
}

void LogonDialog::LoadRememberedPasswords()
{
    // The secret store answers later. self becomes null if the dialog is deleted first, and the
    // callback then does nothing.
    QPointer<LogonDialog> self(this);
    for (auto [panel, key] :
        {std::pair{&ivovu_, UserSetting::IVovuPassword}, std::pair{&vesperServ_, UserSetting::VSPassword}}) {
        if (!panel->remember->isChecked())
            continue;
        QLineEdit* box = panel->password;
        client_.Context().Secrets().Read(QString::fromLatin1(key.key), [self, box](std::optional<QByteArray> password) {
            // A password already in the box, typed or taken from an address, is not overwritten by
            // the late answer.
            if (self && password && box->text().isEmpty())
                box->setText(Text1252::ToUnicode(*password));
        });
    }
}

void LogonDialog::LogOnWith(const LogonUrl& url)
{
    // Switching tabs emits currentChanged, so TabSelected fills the user tab from stored values
    // before the address fields are written over them.
    tabs_->setCurrentIndex(url.tab);
    if (!url.room.isEmpty())
        startRoomText_->setText(Text1252::ToUnicode(url.room));
    if (url.tab == YahooTab) {
        protocol_->button(url.protocol)->setChecked(true);
        ProtocolSelected(url.protocol);
        if (!url.user.isEmpty())
            aliases_->setCurrentText(Text1252::ToUnicode(url.user));
        if (!url.host.isEmpty()) {
            // The server list is not editable: a server from outside the list joins it.
            const QString host = Text1252::ToUnicode(url.host);
            if (yahooServers_->findText(host) < 0)
                yahooServers_->addItem(host);
            yahooServers_->setCurrentText(host);
        }
        // The address's port, password and user are held only while LogOnPressed is emitted. Form
        // reads them in the slot run during the emit, and they are cleared afterwards so a later
        // Log On uses the dialog's own fields.
        addressPort_ = url.port.value_or(0);
        addressPassword_ = url.password;
        addressUser_ = url.user;
        emit LogOnPressed();
        addressPort_ = 0;
        addressPassword_.reset();
        addressUser_.clear();
        return;
    }
    const bool iv = url.tab == IvovuTab;
    UserPanel& panel = iv ? ivovu_ : vesperServ_;
    // The remembered user and host are read before the address overwrites the boxes.
    const QString rememberedUser =
        client_.Context().UserValue(iv ? UserSetting::IVovuUserName : UserSetting::VSUserName);
    const QString rememberedHost = panel.server->currentText().trimmed();
    if (!url.user.isEmpty())
        panel.user->setText(Text1252::ToUnicode(url.user));
    if (!url.host.isEmpty())
        panel.server->setCurrentText(Text1252::ToUnicode(url.host));
    if (url.port)
        panel.port->setText(QString::number(*url.port));
    // The password box always takes the address's password, or is emptied when the address has
    // none.
    panel.password->setText(Text1252::ToUnicode(url.password.value_or(QByteArray())));
    // A remembered password belongs to the remembered user on the remembered server: an address
    // naming another user or server must not have it sent there.
    const bool remembered = !rememberedUser.isEmpty() && panel.user->text().trimmed() == rememberedUser &&
        panel.server->currentText().trimmed().compare(rememberedHost, Qt::CaseInsensitive) == 0;
    // For example, with remembered user "ann" and an address naming "bob", remembered is false, so
    // logon starts at once with the address's password or none.
    if (url.password || !remembered) {
        emit LogOnPressed();
        return;
    }
    QPointer<LogonDialog> self(this);
    QLineEdit* box = panel.password;
    // Otherwise the remembered password is read first and logon starts in the callback. A missing
    // secret logs on with an empty password.
    client_.Context().Secrets().Read(
        QString::fromLatin1((iv ? UserSetting::IVovuPassword : UserSetting::VSPassword).key),
        [self, box](std::optional<QByteArray> password) {
            if (!self)
                return;
            box->setText(Text1252::ToUnicode(password.value_or(QByteArray())));
            emit self->LogOnPressed();
        });
}

void LogonDialog::ProtocolSelected(int option)
{
    // Ids outside the table, such as -1 when no button is checked, load nothing.
    if (option >= 0 && option < int(std::size(kProtocols)))
        LoadServerList(yahooServers_, kProtocols[option].serverList);
}

void LogonDialog::SetLogonButtonsEnabled(bool enabled)
{
    logOn_->setEnabled(enabled);
    preferences_->setEnabled(enabled);
}

void LogonDialog::SetStatus(const QString& text)
{
    status_->setText(text);
}

QString LogonDialog::Status() const
{
    return status_->text();
}

void LogonDialog::ProcessEvents()
{
    // Lets pending events run during a long step while keeping the user's clicks and keys out.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LogonDialog::ApplyChatViewFont(const QString& family, int pointSize)
{
    // The dialog relays this to the chat window through a signal that Windows connects to
    // ChatWindow::SetViewFont.
    emit ChatViewFontChosen(family, pointSize);
}

void LogonDialog::ShowReadAloudMenu(bool shown)
{
    emit ReadAloudMenuShown(shown);
}

void LogonDialog::ShowFirstRunNotice()
{
    // open() shows the box window-modal without blocking, and WA_DeleteOnClose frees it once
    // closed.
    auto* box = new QMessageBox(QMessageBox::Information, tr("Welcome to VesperVovu"),
        tr("Pick a server type, type your name and press Log On.\n"
           "The VesperServ tab is ready for the chat server on this computer."),
        QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setCheckBox(new QCheckBox(tr("Show this in the future"), box));
    box->checkBox()->setChecked(true);
    // Whichever button ends the box, the checkbox state is written to RunOnceMessage and the
    // settings file is noted for saving.
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        client_.Context().Settings().WriteBool(
            Setting::RunOnceMessage.section, Setting::RunOnceMessage.key, box->checkBox()->isChecked());
        client_.Context().Saves().Note(
            client_.Context().Settings().UpdateFile(), client_.Context().Settings().Filename());
    });
    box->open();
}

bool LogonDialog::NeedsYahooAccount() const
{
    // True only on the alias tab while no aliases are stored.
    return tabs_->currentIndex() == YahooTab && client_.Context().Aliases().Count() == 0;
}

void LogonDialog::closeEvent(QCloseEvent* event)
{
    // The event is ignored so the dialog stays open. Windows decides on CloseRequested whether to
    // hide it or start closing.
    event->ignore();
    emit CloseRequested();
}

void LogonDialog::reject()
{
    // Esc and other rejects take the same path and do not hide the dialog, since QDialog::reject
    // is not called.
    emit CloseRequested();
}
