#include "client/VovuClient.h"

#include "client/ClientHandoffs.h"
#include "composer/Composer.h"
#include "dispatch/ChatHandoffs.h"
#include "dispatch/YchtDispatch.h"
#include "display/Avatars.h"
#include "display/DisplayPipeline.h"
#include "display/Links.h"
#include "ichat/IchatSession.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerAuth.h"
#include "people/BuddyList.h"
#include "people/Presence.h"
#include "people/ProfileViewer.h"
#include "session/SendData.h"
#include "users/RoomUserList.h"
#include "users/UserListActions.h"

namespace {

// What the user list asks of the client that exists so far: requests to the chat server.
class ClientUserListActions : public UserListActions {
public:
    ClientUserListActions(VovuClient& session, RoomUserList& users) : session_(session), users_(users) {}
    void SendData(const QByteArray& data, Command code) override { ::SendData(session_, data, code); }
    void ShowProfile(const QByteArray& name) override { session_.Profiles().ShowProfile(name); }
    void AddFriend(const QByteArray& name) override { session_.Buddies().AddBuddy(name); }
    void CapabilitiesChanging(const QByteArray& name, qint32 capabilities) override
    {
        UpdateWebcamMark(session_, users_, name, capabilities);
    }

private:
    VovuClient& session_;
    RoomUserList& users_;
};

}  // namespace

VovuClient::VovuClient(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent)
    : SessionContext(std::move(paths), prompter, secrets, parent)
{
    display_ = std::make_unique<DisplayPipeline>(Session(), Settings(), Paths(), Ui());
    userList_ = std::make_unique<RoomUserList>(*this, *display_);
    display_->SetRoomUsers(userList_.get());
    userActions_ = std::make_unique<ClientUserListActions>(*this, *userList_);
    userList_->SetActions(userActions_.get());
    composer_ = std::make_unique<Composer>(*this, *display_, *userList_);
    avatars_ = std::make_unique<Avatars>(*this, *display_);
    display_->SetAvatars(avatars_.get());
    links_ = std::make_unique<RecentLinks>(Paths().ProgramFile(QStringLiteral("vweblink.dat")), *display_, Ui());
    display_->SetLinks(links_.get());
    ichat_ = std::make_unique<IchatSession>(*this, *display_, *userList_);
    buddies_ = std::make_unique<BuddyList>(*this, *display_, *userList_, *composer_, *ichat_);
    profiles_ = std::make_unique<ProfileViewer>(*this);
    defaultHandoffs_ = std::make_unique<ClientChatHandoffs>(*display_, *userList_, *buddies_);
    handoffs_ = defaultHandoffs_.get();
    composer_->SetDefaultHandoffs(std::make_unique<ClientComposerHandoffs>(*composer_, *ichat_));
    connect(this, &VovuClient::IchatTextReceived, ichat_.get(), &IchatSession::GetValues);
    connect(this, &VovuClient::ChatConnected, ichat_.get(), &IchatSession::Connected);
    connect(this, &VovuClient::VovuPacketReceived, this, [this](const VovuPacket& p) {
        DispatchVovuPacket(RoomChatRoad{*this, *display_, *userList_, *handoffs_}, p);
    });
    messenger_ = std::make_unique<::Messenger>(*this, *display_, *userList_);
    messenger_->SetDefaultHandoffs(std::make_unique<ClientMessengerHandoffs>(*display_, *buddies_));
    InstallMessengerAuth(*this);
    connect(this, &VovuClient::YmsgPacketReceived, messenger_.get(), &Messenger::Dispatch);
    connect(this, &VovuClient::MessengerEcho, messenger_.get(), &Messenger::ShowEcho);
    connect(this, &VovuClient::StatusLine, display_.get(), &DisplayPipeline::ShowStatusLine);
    connect(this, &VovuClient::LogonStarted, userList_.get(), &RoomUserList::ClearRoom);
    connect(this, &VovuClient::LogonDialogWanted, this, [this] { handoffs_->ShowLogonDialog(); });
}

VovuClient::~VovuClient()
{
    CloseConnectionFirst();
}

QByteArray ClientComposerHandoffs::ReadIchatTags(const QByteArray& text)
{
    return ichat_.ReadIchatTags(text, true);
}

void ClientChatHandoffs::ProcessAwayMsg(int status, const QByteArray& user, const QByteArray& message)
{
    ::ProcessAwayMsg(users_, display_, status, user, message);
}

void ClientChatHandoffs::ParseBuddyList(const QByteArray& first, const QList<std::pair<QByteArray, QByteArray>>& pairs)
{
    buddies_.ParseBuddyList(first, pairs);
}

void ClientMessengerHandoffs::LoadYahooBuddies(const QList<BuddyGroup>& groups)
{
    buddies_.LoadYahooBuddies(groups);
}

void ClientMessengerHandoffs::AddToGroup(const QByteArray& group, const QByteArray& buddy)
{
    buddies_.AddToGroup(group, buddy);
}

void ClientMessengerHandoffs::ClearBuddyWindow()
{
    buddies_.Clear();
}

void ClientMessengerHandoffs::RefreshOnlineList()
{
    buddies_.RefreshOnlineList();
}

void ClientMessengerHandoffs::BuddyRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message)
{
    buddies_.BuddyRequest(alias, caption, message);
}

void VovuClient::SetHandoffs(ChatHandoffs* handoffs)
{
    handoffs_ = handoffs ? handoffs : defaultHandoffs_.get();
}
