#include "client/VovuClient.h"

#include "client/ClientHandoffs.h"
#include "common/Blanks.h"
#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "dispatch/ChatHandoffs.h"
#include "dispatch/YchtDispatch.h"
#include "display/Avatars.h"
#include "display/DisplayPipeline.h"
#include "display/Links.h"
#include "ichat/IchatSession.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerAuth.h"
#include "session/SendData.h"
#include "users/RoomUserList.h"
#include "users/UserListActions.h"

namespace {

// What the user list asks of the client that exists so far: requests to the chat server and the
// emotions that ignoring and forgiving a user perform.
class ClientUserListActions : public UserListActions {
public:
    ClientUserListActions(VovuClient& session, RoomUserList& users) : session_(session), users_(users) {}
    void SendData(const QByteArray& data, Command code) override { ::SendData(session_, data, code); }
    void PerformEmotion(const QByteArray& emotion, const QByteArray& target) override
    {
        session_.Compose().Canned().SendEmotion(emotion, target);
    }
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
    defaultHandoffs_ = std::make_unique<MainViewHandoffs>(*display_);
    handoffs_ = defaultHandoffs_.get();
    composer_ = std::make_unique<Composer>(*this, *display_, *userList_);
    avatars_ = std::make_unique<Avatars>(*this, *display_);
    display_->SetAvatars(avatars_.get());
    links_ = std::make_unique<RecentLinks>(Paths().ProgramFile(QStringLiteral("vweblink.dat")), *display_, Ui());
    display_->SetLinks(links_.get());
    ichat_ = std::make_unique<IchatSession>(*this, *display_, *userList_);
    composer_->SetDefaultHandoffs(std::make_unique<ClientComposerHandoffs>(*composer_, *ichat_));
    connect(this, &VovuClient::IchatTextReceived, ichat_.get(), &IchatSession::GetValues);
    connect(this, &VovuClient::ChatConnected, ichat_.get(), &IchatSession::Connected);
    connect(this, &VovuClient::VovuPacketReceived, this, [this](const VovuPacket& p) {
        DispatchVovuPacket(RoomChatRoad{*this, *display_, *userList_, *handoffs_}, p);
    });
    messenger_ = std::make_unique<::Messenger>(*this, *display_, *userList_);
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

bool ClientComposerHandoffs::RunMacro(const QByteArray& nameAndArguments)
{
    // A macro's name may hold blanks; otherwise the first word names it.
    const QByteArray whole = TrimBlanks(nameAndArguments);
    return composer_.Canned().SendMacro(whole) || composer_.Canned().SendMacro(whole.left(whole.indexOf(' ')));
}

bool ClientComposerHandoffs::RunEmotion(const QByteArray& name, const QByteArray& target)
{
    composer_.Canned().SendEmotion(name, TrimBlanks(target));
    return true;
}

std::optional<QByteArray> ClientComposerHandoffs::PickQuote(const QByteArray& name)
{
    return composer_.Canned().PickQuote(name);
}

void VovuClient::SetHandoffs(ChatHandoffs* handoffs)
{
    handoffs_ = handoffs ? handoffs : defaultHandoffs_.get();
}
