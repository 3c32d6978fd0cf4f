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
#include "composer/Away.h"
#include "common/Text1252.h"
#include "common/Blanks.h"
#include "session/Connection.h"
#include "session/SendData.h"
#include "transfer/TransferManager.h"
#include "users/RoomUserList.h"
#include "users/UserListActions.h"

namespace {

// What the user list asks of the client that exists so far: requests to the chat server.
class ClientUserListActions : public UserListActions {
public:
    ClientUserListActions(SessionContext& session, RoomUserList& users, Transfer::TransferManager& transfers)
        : session_(session), users_(users), transfers_(transfers)
    {
    }
    void SendData(const QByteArray& data, Command code) override { ::SendData(session_, data, code); }
    void SendFile(const QByteArray& name) override { transfers_.OfferFile(name); }
    void CapabilitiesChanging(const QByteArray& name, qint32 capabilities) override
    {
        UpdateWebcamMark(session_, users_, name, capabilities);
    }

private:
    SessionContext& session_;
    RoomUserList& users_;
    Transfer::TransferManager& transfers_;
};

// ---- Until the private-message part takes them in its incoming filter, file offers come the way
// the dispatchers send them today: through the display's extension-tag handler. The ignore list
// and the away state are applied here first, as the private-message road will apply them.
class OfferRoad : public FileOfferHandler {
public:
    OfferRoad(VovuClient& client, Transfer::TransferManager& transfers) : client_(client), transfers_(transfers) {}
    void FileOfferReceived(const QByteArray& sender, const QByteArray& data) override
    {
        if (client_.UserList().Ignore().IsIgnored(sender) ||
            CheckifIsAway(client_.Settings(), client_.Compose(), sender))
            return;
        transfers_.HandleTransferMessage(sender, data);
    }

private:
    VovuClient& client_;
    Transfer::TransferManager& transfers_;
};
// ---- (end of the interim offer road)

}  // namespace

VovuClient::VovuClient(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent)
    : SessionContext(std::move(paths), prompter, secrets, parent)
{
    display_ = std::make_unique<DisplayPipeline>(Session(), Settings(), Paths(), Ui());
    userList_ = std::make_unique<RoomUserList>(*this, *display_);
    display_->SetRoomUsers(userList_.get());
    transfers_ = std::make_unique<Transfer::TransferManager>(
        Settings(), Paths().ProgramFile(QStringLiteral("Downloads")),
        [this](const QByteArray& to, const QByteArray& text) { ::SendData(*this, text, Command::PrivateMessage, to); },
        [this] { return Connection().LocalAddress(); });
    userActions_ = std::make_unique<ClientUserListActions>(*this, *userList_, *transfers_);
    userList_->SetActions(userActions_.get());
    defaultHandoffs_ = std::make_unique<MainViewHandoffs>(*display_);
    handoffs_ = defaultHandoffs_.get();
    composer_ = std::make_unique<Composer>(*this, *display_, *userList_);
    avatars_ = std::make_unique<Avatars>(*this, *display_);
    display_->SetAvatars(avatars_.get());
    links_ = std::make_unique<RecentLinks>(Paths().ProgramFile(QStringLiteral("vweblink.dat")), *display_, Ui());
    display_->SetLinks(links_.get());
    ichat_ = std::make_unique<IchatSession>(*this, *display_, *userList_);
    composer_->SetDefaultHandoffs(std::make_unique<ClientComposerHandoffs>(*composer_, *ichat_, *transfers_));
    offerRoad_ = std::make_unique<OfferRoad>(*this, *transfers_);
    display_->SetFileOffers(offerRoad_.get());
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

bool ClientComposerHandoffs::FileCommand(const QByteArray& argument)
{
    const QList<QByteArray> words = TrimBlanks(argument).split(' ');
    const QByteArray verb = words.value(0).toLower();
    const QByteArray user = words.value(1);
    if (user.isEmpty())
        return false;
    if (verb == "accept" || verb == "decline") {
        transfers_.Answer(user, verb == "accept");
        return true;
    }
    if (verb != "send" || words.size() < 3)
        return false;
    // The path is the rest of the line, blanks and all.
    const QByteArray trimmed = TrimBlanks(argument);
    const QByteArray path = TrimBlanks(trimmed.mid(trimmed.indexOf(user, verb.size()) + user.size()));
    if (const std::optional<QString> problem = transfers_.SendFile(user, Text1252::ToUnicode(path), {}))
        composer_.Display().DisplayText({}, {}, Text1252::FromUnicode(*problem), MsgKind::Plain);
    return true;
}

void VovuClient::SetHandoffs(ChatHandoffs* handoffs)
{
    handoffs_ = handoffs ? handoffs : defaultHandoffs_.get();
}
