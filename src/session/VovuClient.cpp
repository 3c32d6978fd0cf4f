/*
 * Assembles one client: profile paths, the per-user store, the network manager with its cookie
 * jar, the display and user list wired to each other, the fallback handoffs, the retry backoffs,
 * the connection and the composer. Each object is created after the objects it is wired to. Signal
 * connections then send received packets to the dispatcher, status lines to the display and
 * connection events to the log-off reconnect.
 */
#include "session/VovuClient.h"

#include "session/Composer.h"

#include "display/DisplayPipeline.h"
#include "display/RoomUserList.h"
#include "display/UserListActions.h"
#include "session/ChatHandoffs.h"
#include "session/SendData.h"
#include "session/Connection.h"
#include "session/RetryBackoff.h"
#include "session/YCHT.h"
#include "session/YchtDispatch.h"
#include "session/VovuCookieJar.h"
#include "storage/IniFile.h"

#include <QNetworkAccessManager>

namespace {

// What the user list asks of the client that exists so far: requests to the chat server.
class ClientUserListActions : public UserListActions {
public:
    explicit ClientUserListActions(VovuClient& client) : client_(client) {}
    // The leading :: reaches the free SendData, which the member of the same name would otherwise
    // hide.
    void SendData(const QByteArray& data, int code) override { ::SendData(client_, data, code); }

private:
    VovuClient& client_;
};

}  // namespace

VovuClient::VovuClient(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent)
    : QObject(parent),
      paths_(std::move(paths)),
      prompter_(prompter),
      secrets_(secrets),
      userStore_(std::make_unique<QSettings>(paths_.ConfigFile(QStringLiteral("VesperVovu.conf")),
                                             QSettings::IniFormat)),
      network_(std::make_unique<QNetworkAccessManager>())
{
    // The manager is the jar's parent and deletes it, so cookies_ only points at it.
    cookies_ = new VovuCookieJar(network_.get());
    network_->setCookieJar(cookies_);
    display_ = std::make_unique<DisplayPipeline>(*this);
    userList_ = std::make_unique<RoomUserList>(*this);
    // The display is given the user list only after both exist.
    display_->SetRoomUsers(userList_.get());
    userActions_ = std::make_unique<ClientUserListActions>(*this);
    // The actions object is owned here; the user list only receives its address.
    userList_->SetActions(userActions_.get());
    defaultHandoffs_ = std::make_unique<ChatHandoffs>();
    // Handoffs start at the owned default until SetHandoffs points them elsewhere.
    handoffs_ = defaultHandoffs_.get();
    joinRetry_ = std::make_unique<RetryBackoff>();
    logoffReconnect_ = std::make_unique<RetryBackoff>();
    connection_ = std::make_unique<VovuConnection>(*this);
    composer_ = std::make_unique<Composer>(*this);
    connect(this, &VovuClient::VovuPacketReceived, this, [this](const VovuPacket& p) { DispatchVovuPacket(*this, p); });
    connect(this, &VovuClient::StatusLine, this,
            [this](const QByteArray& markup) { display_->DisplayText({}, {}, markup, MsgKind::Plain); });
    // A connection the user opens or closes replaces a reconnect still waiting after a log-off.
    connect(this, &VovuClient::ChatConnected, logoffReconnect_.get(), &RetryBackoff::Cancel);
    connect(this, &VovuClient::ChatDisconnected, logoffReconnect_.get(), [this](bool byPeer) {
        // A close by the peer leaves a pending reconnect in place; only the user's own close
        // cancels it.
        if (!byPeer)
            logoffReconnect_->Cancel();
    });
}

void VovuClient::SetHandoffs(ChatHandoffs* handoffs)
{
    // A null pointer restores the owned default, so handoffs_ always points at a set of handoffs.
    handoffs_ = handoffs ? handoffs : defaultHandoffs_.get();
}

// Defined here so the forward-declared types held by unique_ptr are complete where they are
// deleted.
VovuClient::~VovuClient() = default;

QByteArray VovuClient::VSet(QByteArrayView section, QByteArrayView key, const QByteArray& def) const
{
    return ReadIniValue(section, key, def, paths_.ProgramFile(QStringLiteral("vset.ini")));
}

QByteArray VovuClient::VerInfo(QByteArrayView section, QByteArrayView key, const QByteArray& def) const
{
    return ReadIniValue(section, key, def, paths_.ProgramFile(QStringLiteral("vverinfo.ini")));
}

void VovuClient::LoadProtocolConstants()
{
    constants_.ychtVersion = VSet(Setting::YchtVersion.section, Setting::YchtVersion.key, Setting::YchtVersion.def.toByteArray());
    constants_.defFilter = VSet(Setting::DefFilter.section, Setting::DefFilter.key, Setting::DefFilter.def.toByteArray());
}

QString VovuClient::UserValue(const UserSettingKey& k) const
{
    // The catalogue's default, read as Latin-1 text, is returned when the key is absent.
    return userStore_->value(k.Path(), QString::fromLatin1(k.def)).toString();
}

void VovuClient::SetUserValue(const UserSettingKey& k, const QVariant& value)
{
    userStore_->setValue(k.Path(), value);
}
