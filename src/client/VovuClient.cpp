#include "client/VovuClient.h"

#include "client/ClientHandoffs.h"
#include "common/Blanks.h"
#include "common/Text1252.h"
#include "composer/Away.h"
#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "dispatch/ChatHandoffs.h"
#include "dispatch/YchtDispatch.h"
#include "display/Avatars.h"
#include "display/DisplayPipeline.h"
#include "display/Links.h"
#include "ichat/IchatSession.h"
#include "media/Media.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerAuth.h"
#include "people/BuddyList.h"
#include "people/Notifications.h"
#include "people/Presence.h"
#include "people/PrivateMessages.h"
#include "people/ProfileViewer.h"
#include "rooms/Rooms.h"
#include "session/Connection.h"
#include "session/SendData.h"
#include "transfer/TransferManager.h"
#include "users/RoomUserList.h"
#include "users/UserListActions.h"

namespace {

// What the user list asks of the client that exists so far: requests to the chat server and the
// emotions that ignoring and forgiving a user perform.
class ClientUserListActions : public UserListActions {
public:
    explicit ClientUserListActions(VovuClient& session, RoomUserList& users) : session_(session), users_(users) { }
    void SendData(const QByteArray& data, Command code) override { ::SendData(session_, data, code); }
    void SendFile(const QByteArray& name) override { session_.Transfers().OfferFile(name); }
    void ShowProfile(const QByteArray& name) override { session_.Profiles().ShowProfile(name); }
    void AddFriend(const QByteArray& name) override { session_.Buddies().AddBuddy(name); }
    void ViewWebcam(const QByteArray& name) override { session_.Media().ViewWebcam(name); }
    void PerformEmotion(const QByteArray& emotion, const QByteArray& target) override
    {
        session_.Compose().Canned().SendEmotion(emotion, target);
    }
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

// File offers leave the dispatchers as the display's extension tag, not as a private message;
// the ignore list and the away state are applied here as the private-message road applies them.
class OfferRoad : public FileOfferHandler {
public:
    OfferRoad(VovuClient& client, Transfer::TransferManager& transfers) : client_(client), transfers_(transfers) { }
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

} // namespace

VovuClient::VovuClient(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent)
    : SessionContext(std::move(paths), prompter, secrets, parent)
{
    filesBehind_.SetOutcome([this](const QString& path, bool ok) { Saves().Note(ok, path); });
    // The room history and the last room change as rooms are entered, on the received road.
    filesBehind_.Adopt(UserStore());
    display_ = std::make_unique<DisplayPipeline>(Session(), Settings(), Paths(), Ui());
    userList_ = std::make_unique<RoomUserList>(*this, *display_);
    display_->SetRoomUsers(userList_.get());
    media_ = std::make_unique<::Media>(*this, display_->Renderer());
    display_->SetSounds(&media_->Sounds());
    display_->SetSpeech(&media_->Speech());
    transfers_ = std::make_unique<Transfer::TransferManager>(
        Settings(), Paths().ProgramFile(QStringLiteral("Downloads")),
        // Offers and answers travel as private messages of every server type, never echoed (an echo
        // would read back as an offer from oneself).
        [this](const QByteArray& to, const QByteArray& text) { pms_->PrivateMessage(to, text, PmType::Hide); },
        [this] { return Connection().LocalAddress(); });
    userActions_ = std::make_unique<ClientUserListActions>(*this, *userList_);
    userList_->SetActions(userActions_.get());
    composer_ = std::make_unique<Composer>(*this, *display_, *userList_);
    pms_ = std::make_unique<PrivateMessages>(*this, *display_, *composer_, *userList_);
    notices_ = std::make_unique<Notifications>(Session(), Settings());
    connect(display_.get(), &DisplayPipeline::LineShown, this,
        [this](const QByteArray& alias, int kind, const QByteArray& text) { notices_->LineShown(alias, kind, text); });
    defaultHandoffs_ = std::make_unique<ClientChatHandoffs>(*this);
    handoffs_ = defaultHandoffs_.get();
    avatars_ = std::make_unique<Avatars>(*this, *display_, filesBehind_);
    display_->SetAvatars(avatars_.get());
    links_ = std::make_unique<RecentLinks>(
        Paths().ProgramFile(QStringLiteral("vweblink.dat")), *display_, Ui(), filesBehind_);
    display_->SetLinks(links_.get());
    ichat_ = std::make_unique<IchatSession>(*this, *display_, *userList_);
    buddies_ = std::make_unique<BuddyList>(*this, *display_, *userList_, *composer_, *ichat_);
    profiles_ = std::make_unique<ProfileViewer>(*this);
    connect(buddies_.get(), &BuddyList::BuddyCameOnline, this,
        [this](const QByteArray& name) { notices_->BuddyOnline(name); });
    ichatHandoffs_ = std::make_unique<ClientIchatHandoffs>(*this);
    ichat_->SetHandoffs(ichatHandoffs_.get());
    composer_->SetDefaultHandoffs(std::make_unique<ClientComposerHandoffs>(*composer_, *ichat_, *pms_, *transfers_));
    offerRoad_ = std::make_unique<OfferRoad>(*this, *transfers_);
    display_->SetFileOffers(offerRoad_.get());
    connect(this, &VovuClient::IchatTextReceived, ichat_.get(), &IchatSession::GetValues);
    connect(this, &VovuClient::ChatConnected, ichat_.get(), &IchatSession::Connected);
    connect(this, &VovuClient::VovuPacketReceived, this, [this](const VovuPacket& p) {
        DispatchVovuPacket(RoomChatRoad{*this, *display_, *userList_, *handoffs_}, p);
    });
    messenger_ = std::make_unique<::Messenger>(*this, *display_, *userList_);
    messenger_->SetDefaultHandoffs(std::make_unique<ClientMessengerHandoffs>(*this));
    rooms_ = std::make_unique<::Rooms>(*this, *userList_);
    InstallMessengerAuth(*this);
    connect(this, &VovuClient::YmsgPacketReceived, messenger_.get(), &Messenger::Dispatch);
    connect(this, &VovuClient::MessengerEcho, messenger_.get(), &Messenger::ShowEcho);
    connect(this, &VovuClient::StatusLine, display_.get(), &DisplayPipeline::ShowStatusLine);
    connect(this, &VovuClient::LogonStarted, userList_.get(), &RoomUserList::ClearRoom);
    connect(this, &VovuClient::LogonDialogWanted, this, [this] { handoffs_->ShowLogonDialog(); });
}

VovuClient::~VovuClient()
{
    FilesBehind().Flush(); // while everything a failure notice reaches is still here
    CloseConnectionFirst();
    display_->SetSounds(nullptr);
    display_->SetSpeech(nullptr);
}

QByteArray ClientComposerHandoffs::ReadIchatTags(const QByteArray& text)
{
    return ichat_.ReadIchatTags(text, true);
}

void ClientComposerHandoffs::SendPrivateMessage(
    SessionContext&, const QByteArray& user, const QByteArray& text, const QByteArray& style)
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

ClientChatHandoffs::ClientChatHandoffs(VovuClient& client) : MainViewHandoffs(client.Display()), client_(client)
{ }

void ClientChatHandoffs::ProcessIncomingIM(
    const QByteArray& sender, const QByteArray& text, const QByteArray& secureData)
{
    client_.Pms().ProcessIncomingIM(sender, text, secureData);
}

void ClientChatHandoffs::ProcessAwayMsg(int status, const QByteArray& user, const QByteArray& message)
{
    ::ProcessAwayMsg(client_.UserList(), client_.Display(), status, user, message);
}

void ClientChatHandoffs::ParseBuddyList(const QByteArray& first, const QList<std::pair<QByteArray, QByteArray>>& pairs)
{
    client_.Buddies().ParseBuddyList(first, pairs);
}

ClientMessengerHandoffs::ClientMessengerHandoffs(VovuClient& client)
    : MainViewMessengerHandoffs(client.Display()), client_(client)
{ }

void ClientMessengerHandoffs::ProcessIncomingIM(const QByteArray& sender, const QByteArray& text)
{
    client_.Pms().ProcessIncomingIM(sender, text);
}

void ClientChatHandoffs::ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text)
{
    client_.Rooms().ProcessInvite(Invitation{sender, room, text, {}});
}

void ClientChatHandoffs::AddRoomtoHistory(const QByteArray& room)
{
    client_.Rooms().AddRoomtoHistory(room);
}

void ClientChatHandoffs::GenCOMRoomList(const QByteArray& text)
{
    client_.Rooms().SetServerRooms(ParseServerRoomList(text));
}

void ClientChatHandoffs::GotoUser(const QByteArray& name)
{
    client_.Rooms().GotoUser(name);
}

void ClientMessengerHandoffs::ProcessInvite(
    const QByteArray& inviter, const QByteArray& room, const QByteArray& text, const QByteArray& roomSpaceId)
{
    client_.Rooms().ProcessInvite(Invitation{inviter, room, text, roomSpaceId});
}

void ClientMessengerHandoffs::AddRoomtoHistory(const QByteArray& room)
{
    client_.Rooms().AddRoomtoHistory(room);
}

void ClientMessengerHandoffs::GotoUser(const QByteArray& name)
{
    client_.Rooms().GotoUser(name);
}

void ClientMessengerHandoffs::LoadYahooBuddies(const QList<BuddyGroup>& groups)
{
    client_.Buddies().LoadYahooBuddies(groups);
}

void ClientMessengerHandoffs::AddToGroup(const QByteArray& group, const QByteArray& buddy)
{
    client_.Buddies().AddToGroup(group, buddy);
}

void ClientMessengerHandoffs::ClearBuddyWindow()
{
    client_.Buddies().Clear();
}

void ClientMessengerHandoffs::RefreshOnlineList()
{
    client_.Buddies().RefreshOnlineList();
}

void ClientMessengerHandoffs::BuddyRequest(
    const QByteArray& alias, const QByteArray& caption, const QByteArray& message)
{
    client_.Buddies().BuddyRequest(alias, caption, message);
}

ClientIchatHandoffs::ClientIchatHandoffs(VovuClient& client) : IchatHandoffs(client.Display()), client_(client)
{ }

void ClientIchatHandoffs::ProcessIncomingIM(const QByteArray& sender, const QByteArray& text)
{
    client_.Pms().ProcessIncomingIM(sender, text);
}

void ClientIchatHandoffs::ShowRoomList(const QList<IchatRoomRow>& rows)
{
    QList<ServerRoom> table;
    for (const IchatRoomRow& row : rows)
        table.append(ServerRoom{row.room, row.users});
    client_.Rooms().SetServerRooms(table);
}

void ClientIchatHandoffs::ShowBuddyList(const QList<QByteArray>& names)
{
    BuddyList& buddies = client_.Buddies();
    buddies.Clear();
    // Each name goes right under the heading: the last first keeps the server's order.
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        buddies.AddToGroup(kDefaultBuddyGroup.toByteArray(), *name);
    buddies.RefreshOnlineList();
}

void ClientIchatHandoffs::BuddyPresenceChanged()
{
    client_.Buddies().RefreshOnlineList();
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
