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
#include "people/Notifications.h"
#include "people/PmHandoffs.h"
#include "people/PrivateMessages.h"
#include "session/SendData.h"
#include "users/RoomUserList.h"
#include "users/UserListActions.h"

namespace {

// What the user list asks of the client that exists so far: requests to the chat server.
class ClientUserListActions : public UserListActions {
public:
    ClientUserListActions(VovuClient& session, RoomUserList& users) : session_(session), users_(users) {}
    void SendData(const QByteArray& data, Command code) override { ::SendData(session_, data, code); }
    void CapabilitiesChanging(const QByteArray& name, qint32 capabilities) override
    {
        UpdateWebcamMark(session_, users_, name, capabilities);
    }
    void StartPm(const QByteArray& name) override { session_.Pms().OpenPmWindow(name); }
    void RequestSecureChannel(const QByteArray& name) override { session_.Pms().RequestSecureChannel(name); }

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
    pms_ = std::make_unique<PrivateMessages>(*this, *display_, *composer_, *userList_);
    notices_ = std::make_unique<Notifications>(Session(), Settings());
    connect(display_.get(), &DisplayPipeline::LineShown, this,
            [this](const QByteArray& alias, int kind, const QByteArray& text) { notices_->LineShown(alias, kind, text); });
    defaultHandoffs_ = std::make_unique<PmChatHandoffs>(*display_, *pms_);
    handoffs_ = defaultHandoffs_.get();
    avatars_ = std::make_unique<Avatars>(*this, *display_);
    display_->SetAvatars(avatars_.get());
    links_ = std::make_unique<RecentLinks>(Paths().ProgramFile(QStringLiteral("vweblink.dat")), *display_, Ui());
    display_->SetLinks(links_.get());
    ichat_ = std::make_unique<IchatSession>(*this, *display_, *userList_);
    ichatHandoffs_ = std::make_unique<PmIchatHandoffs>(*display_, *pms_);
    ichat_->SetHandoffs(ichatHandoffs_.get());
    composer_->SetDefaultHandoffs(std::make_unique<ClientComposerHandoffs>(*composer_, *ichat_, *pms_));
    connect(this, &VovuClient::IchatTextReceived, ichat_.get(), &IchatSession::GetValues);
    connect(this, &VovuClient::ChatConnected, ichat_.get(), &IchatSession::Connected);
    connect(this, &VovuClient::VovuPacketReceived, this, [this](const VovuPacket& p) {
        DispatchVovuPacket(RoomChatRoad{*this, *display_, *userList_, *handoffs_}, p);
    });
    messenger_ = std::make_unique<::Messenger>(*this, *display_, *userList_);
    messengerHandoffs_ = std::make_unique<PmMessengerHandoffs>(*display_, *pms_);
    messenger_->SetHandoffs(messengerHandoffs_.get());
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

void ClientComposerHandoffs::SendPrivateMessage(SessionContext&, const QByteArray& user, const QByteArray& text,
                                                const QByteArray& style)
{
    pms_.PrivateMessage(user, text, style == "Raw" ? PmType::Raw : PmType::Plain);
}

bool ClientComposerHandoffs::IsFriend(const QByteArray& sender)
{
    return pms_.IsFriend(sender);
}

void ClientComposerHandoffs::ClearRepliedSet()
{
    pms_.ClearRepliedSet();
}

void VovuClient::SetHandoffs(ChatHandoffs* handoffs)
{
    handoffs_ = handoffs ? handoffs : defaultHandoffs_.get();
}
