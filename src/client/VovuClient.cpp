/*
 * Builds one client's parts in dependency order and wires them together. Protocol encoders are
 * registered on the session context first; each part then receives the context and references to
 * parts made before it, and Qt signals from the context carry received packets and events straight
 * to the parts. Two small adapters let the user list and the display reach other parts through the
 * client. Last, four hand-off objects are made from one ClientParts and installed into the
 * composer, the room-chat and messenger dispatchers and the ichat session; the destructor flushes
 * pending writes and closes the connection before the members go.
 */
#include "client/VovuClient.h"

#include "client/ClientHandoffs.h"
#include "composer/Away.h"
#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "display/Avatars.h"
#include "display/DisplayPipeline.h"
#include "display/Links.h"
#include "display/LogIndex.h"
#include "ichat/IchatEncoder.h"
#include "ichat/IchatSession.h"
#include "media/Media.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerAuth.h"
#include "messenger/MessengerEncoder.h"
#include "messenger/YmsgDispatch.h"
#include "people/BuddyList.h"
#include "people/Notifications.h"
#include "people/PrivateMessages.h"
#include "people/ProfileViewer.h"
#include "roomchat/RoomChatDispatch.h"
#include "roomchat/RoomChatEncoder.h"
#include "rooms/Rooms.h"
#include "session/Connection.h"
#include "session/SendData.h"
#include "transfer/TransferManager.h"
#include "users/RoomUserList.h"
#include "users/UserListActions.h"

namespace {

// What the user list's menu asks of the client: requests to the chat server and the emotions that
// ignoring and forgiving a user perform.
class ClientUserListActions : public UserListActions {
public:
    explicit ClientUserListActions(VovuClient& client) : client_(client) { }
    // Each override looks its part up through the client when called, so parts built after this
    // adapter, such as the private messages and the buddy list, are reached once construction has
    // ended.
    void SendData(const QByteArray& data, Command code) override { ::SendData(client_.Context(), data, code); }
    void SendFile(const QByteArray& name) override { client_.Transfers().OfferFile(name); }
    void ShowProfile(const QByteArray& name) override { client_.Profiles().ShowProfile(name); }
    void AddFriend(const QByteArray& name) override { client_.Buddies().AddBuddy(name); }
    void ViewWebcam(const QByteArray& name) override { client_.Media().ViewWebcam(name); }
    void PerformEmotion(const QByteArray& emotion, const QByteArray& target) override
    {
        client_.Compose().Canned().SendEmotion(emotion, target);
    }
    void CapabilitiesChanging(const QByteArray& name, qint32 capabilities) override
    {
        UpdateWebcamMark(client_.Context(), client_.UserList(), name, capabilities);
    }
    void StartPm(const QByteArray& name) override { client_.Pms().OpenPmWindow(name); }
    void RequestSecureChannel(const QByteArray& name) override { client_.Pms().RequestSecureChannel(name); }

private:
    // The client owns this adapter through userActions_, so the reference outlives every call.
    VovuClient& client_;
};

// File offers leave the dispatchers as the display's extension tag, not as a private message;
// the ignore list and the away state are applied here as the private-message road applies them.
class OfferRoad : public FileOfferHandler {
public:
    explicit OfferRoad(VovuClient& client) : client_(client) { }
    void FileOfferReceived(const QByteArray& sender, const QByteArray& data) override
    {
        // Ignored senders and those CheckifIsAway returns true for never reach the transfer
        // manager.
        if (client_.UserList().Ignore().IsIgnored(sender) ||
            CheckifIsAway(client_.Context().Settings(), client_.Compose(), sender))
            return;
        client_.Transfers().HandleTransferMessage(sender, data);
    }

private:
    VovuClient& client_;
};

} // namespace

VovuClient::VovuClient(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent)
    : QObject(parent), context_(std::move(paths), prompter, secrets)
{
    // Every protocol kind gets its encoder before any part is built; Ycht and Vcht share the
    // room-chat encoder.
    SessionContext& c = context_;
    c.SetEncoder(ProtocolKind::Ycht, EncodeRoomChat);
    c.SetEncoder(ProtocolKind::Vcht, EncodeRoomChat);
    c.SetEncoder(ProtocolKind::Ymsg, EncodeMessenger);
    c.SetEncoder(ProtocolKind::Ivovu, EncodeIchat);
    // Each write-behind result, success or failure, is noted in the context's Saves with the
    // file's path.
    filesBehind_.SetOutcome([&c](const QString& path, bool ok) { c.Saves().Note(ok, path); });
    // The room history and the last room change as rooms are entered, on the received road.
    filesBehind_.Adopt(c.UserStore());
    display_ = std::make_unique<DisplayPipeline>(c.Session(), c.Settings(), c.Paths(), c.Ui());
    logIndex_ = std::make_unique<LogIndex>(
        c.Paths().ProgramFile(QStringLiteral("logs")), c.Paths().ProgramFile(QStringLiteral("logsearch.db")));
    // logIndex_ is declared before display_, so it is destroyed after it and the raw pointer stays
    // valid for as long as the display can call the sink.
    display_->Logs().SetLineSink([index = logIndex_.get()](const QString& file, qint64 offset, QByteArrayView record) {
        index->Add(file, offset, record);
    });
    userList_ = std::make_unique<RoomUserList>(c, *display_);
    // The display and the user list refer to each other: the list is built on the display, then
    // handed back to it as a raw pointer.
    display_->SetRoomUsers(userList_.get());
    media_ = std::make_unique<::Media>(c, display_->Renderer());
    display_->SetSounds(&media_->Sounds());
    display_->SetSpeech(&media_->Speech());
    // The send callback reads pms_ when it runs, and pms_ is assigned only further down, so the
    // transfer manager must not send during construction.
    transfers_ = std::make_unique<Transfer::TransferManager>(
        c.Settings(), c.Paths().ProgramFile(QStringLiteral("Downloads")),
        // Offers and answers travel as private messages of every server type, never echoed (an echo
        // would read back as an offer from oneself).
        [this](const QByteArray& to, const QByteArray& text) { pms_->PrivateMessage(to, text, PmType::Hide); },
        [this] { return context_.Connection().LocalAddress(); });
    userActions_ = std::make_unique<ClientUserListActions>(*this);
    userList_->SetActions(userActions_.get());
    composer_ = std::make_unique<Composer>(c, *display_, *userList_);
    pms_ = std::make_unique<PrivateMessages>(c, *display_, *composer_, *userList_);
    notices_ = std::make_unique<Notifications>(c.Session(), c.Settings());
    // Each line the display shows is passed on to the notifications built just above.
    connect(display_.get(), &DisplayPipeline::LineShown, this,
        [this](const QByteArray& alias, int kind, const QByteArray& text) { notices_->LineShown(alias, kind, text); });
    // Avatars and recent links hand files to filesBehind_, which is declared before the parts and
    // so outlives them.
    avatars_ = std::make_unique<Avatars>(c, *display_, filesBehind_);
    display_->SetAvatars(avatars_.get());
    links_ = std::make_unique<RecentLinks>(
        c.Paths().ProgramFile(QStringLiteral("vweblink.dat")), *display_, c.Ui(), filesBehind_);
    display_->SetLinks(links_.get());
    ichat_ = std::make_unique<IchatSession>(c, *display_, *userList_);
    buddies_ = std::make_unique<BuddyList>(c, *display_, *userList_, *composer_, *ichat_);
    profiles_ = std::make_unique<ProfileViewer>(c);
    connect(buddies_.get(), &BuddyList::BuddyCameOnline, this,
        [this](const QByteArray& name) { notices_->BuddyOnline(name); });
    // File offers the display finds go through OfferRoad to the transfer manager.
    offerRoad_ = std::make_unique<OfferRoad>(*this);
    display_->SetFileOffers(offerRoad_.get());
    connect(&c, &SessionContext::IchatTextReceived, ichat_.get(), &IchatSession::GetValues);
    connect(&c, &SessionContext::ChatConnected, ichat_.get(), &IchatSession::Connected);
    roomChat_ = std::make_unique<::RoomChat>(c, *display_, *userList_);
    messenger_ = std::make_unique<::Messenger>(c, *display_, *userList_);
    rooms_ = std::make_unique<::Rooms>(c, *userList_);
    InstallMessengerAuth(c);
    connect(&c, &SessionContext::YmsgPacketReceived, messenger_.get(), &Messenger::Dispatch);
    connect(&c, &SessionContext::MessengerEcho, messenger_.get(), &Messenger::ShowEcho);
    connect(&c, &SessionContext::StatusLine, display_.get(), &DisplayPipeline::ShowStatusLine);
    // Starting a logon empties the room's user list.
    connect(&c, &SessionContext::LogonStarted, userList_.get(), &RoomUserList::ClearRoom);

    // ClientParts holds references, so every part named must outlive the hand-offs; they are
    // declared last and so destroyed first.
    const ClientParts parts{*display_, *userList_, *composer_, *ichat_, *pms_, *buddies_, *rooms_, *transfers_};
    composerHandoffs_ = std::make_unique<ClientComposerHandoffs>(parts);
    composer_->Handoffs().Install(*composerHandoffs_);
    roomChatHandoffs_ = std::make_unique<ClientRoomChatHandoffs>(parts);
    roomChat_->Handoffs().Install(*roomChatHandoffs_);
    messengerHandoffs_ = std::make_unique<ClientMessengerHandoffs>(parts);
    messenger_->Handoffs().Install(*messengerHandoffs_);
    ichatHandoffs_ = std::make_unique<ClientIchatHandoffs>(parts);
    // The ichat session takes a raw pointer, not an Install through a Handoffs() registry.
    ichat_->SetHandoffs(ichatHandoffs_.get());
}

VovuClient::~VovuClient()
{
    filesBehind_.Flush(); // while everything a failure notice reaches is still here
    // The connection closes before what its events reach goes.
    context_.CloseConnectionFirst();
    // display_ is declared before media_ and destroyed after it, so its pointers to the sounds and
    // speech are cleared before media_ goes.
    display_->SetSounds(nullptr);
    display_->SetSpeech(nullptr);
}
