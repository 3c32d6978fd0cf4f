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
#include "session/SendData.h"
#include "users/RoomUserList.h"
#include "users/UserListActions.h"
#include "rooms/Rooms.h"

namespace {

// What the user list asks of the client that exists so far: requests to the chat server.
class ClientUserListActions : public UserListActions {
public:
    ClientUserListActions(SessionContext& session, RoomUserList& users) : session_(session), users_(users) {}
    void SendData(const QByteArray& data, Command code) override { ::SendData(session_, data, code); }
    void CapabilitiesChanging(const QByteArray& name, qint32 capabilities) override
    {
        UpdateWebcamMark(session_, users_, name, capabilities);
    }

private:
    SessionContext& session_;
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
    rooms_ = std::make_unique<::Rooms>(*this, *userList_);
    defaultHandoffs_ = std::make_unique<RoomChatHandoffs>(*display_, *rooms_);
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
    messengerHandoffs_ = std::make_unique<RoomMessengerHandoffs>(*display_, *rooms_);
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

MessengerHandoffs& VovuClient::DefaultMessengerHandoffs()
{
    return *messengerHandoffs_;
}

void RoomChatHandoffs::ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text)
{
    rooms_.ProcessInvite(Invitation{sender, room, text, {}});
}

void RoomChatHandoffs::AddRoomtoHistory(const QByteArray& room)
{
    rooms_.AddRoomtoHistory(room);
}

void RoomChatHandoffs::GenCOMRoomList(const QByteArray& text)
{
    QList<ServerRoom> rows;
    qsizetype from = text.indexOf("\r\n");
    while (from >= 0) {
        from += 2;
        const qsizetype end = text.indexOf("\r\n", from);
        const QByteArrayView line = QByteArrayView(text).sliced(from, (end < 0 ? text.size() : end) - from);
        if (const auto row = ReadIchatRoomRow(line))
            rows.append(ServerRoom{row->room, row->users});
        from = end;
    }
    rooms_.SetServerRooms(rows);
}

void RoomChatHandoffs::GotoUser(const QByteArray& name)
{
    rooms_.GotoUser(name);
}

void RoomMessengerHandoffs::ProcessInvite(const QByteArray& inviter, const QByteArray& room, const QByteArray& text,
                                          const QByteArray& roomSpaceId)
{
    rooms_.ProcessInvite(Invitation{inviter, room, text, roomSpaceId});
}

void RoomMessengerHandoffs::AddRoomtoHistory(const QByteArray& room)
{
    rooms_.AddRoomtoHistory(room);
}

void RoomMessengerHandoffs::GotoUser(const QByteArray& name)
{
    rooms_.GotoUser(name);
}

void VovuClient::SetHandoffs(ChatHandoffs* handoffs)
{
    handoffs_ = handoffs ? handoffs : defaultHandoffs_.get();
}
