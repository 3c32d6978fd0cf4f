#pragma once
// The hand-offs as far as the client itself fills them, each going to the part that owns it:
// the composer's (message variables, the iVovu tag reader, private messages, the file-transfer
// command, canned text) and the three dispatchers' (private messages, buddies, away notices, rooms). Windows that add
// their own hand-offs derive from these, so all stay filled.

#include "composer/TextExpansion.h"
#include "dispatch/ChatHandoffs.h"
#include "ichat/IchatHandoffs.h"
#include "messenger/MessengerHandoffs.h"

class IchatSession;
class PrivateMessages;
class VovuClient;
namespace Transfer {
class TransferManager;
}

class ClientComposerHandoffs : public VariableHandoffs {
public:
    ClientComposerHandoffs(
        Composer& composer, IchatSession& ichat, PrivateMessages& pms, Transfer::TransferManager& transfers)
        : VariableHandoffs(composer), ichat_(ichat), pms_(pms), transfers_(transfers)
    { }
    // Always forced: the dice, the dictionary and the macro preview want markup on every server.
    QByteArray ReadIchatTags(const QByteArray& text) override;
    void SendPrivateMessage(
        SessionContext& client, const QByteArray& user, const QByteArray& text, const QByteArray& style) override;
    bool IsFriend(const QByteArray& sender) override;
    void ClearRepliedSet() override;
    bool FileCommand(const QByteArray& argument) override;
    // Macros, emotions and quotes come from the composer's canned text.
    bool RunMacro(const QByteArray& nameAndArguments) override;
    bool RunEmotion(const QByteArray& name, const QByteArray& target) override;
    std::optional<QByteArray> PickQuote(const QByteArray& name) override;

private:
    IchatSession& ichat_;
    PrivateMessages& pms_;
    Transfer::TransferManager& transfers_;
};

class ClientChatHandoffs : public MainViewHandoffs {
public:
    explicit ClientChatHandoffs(VovuClient& client);
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text, const QByteArray& secureData) override;
    void ProcessAwayMsg(int status, const QByteArray& user, const QByteArray& message) override;
    void ParseBuddyList(const QByteArray& first, const QList<std::pair<QByteArray, QByteArray>>& pairs) override;
    void ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text) override;
    void AddRoomtoHistory(const QByteArray& room) override;
    // The server's answer: a title line, then "room" TAB two characters and the users, per line.
    void GenCOMRoomList(const QByteArray& rooms) override;
    void GotoUser(const QByteArray& name) override;

protected:
    VovuClient& client_;
};

class ClientMessengerHandoffs : public MainViewMessengerHandoffs {
public:
    explicit ClientMessengerHandoffs(VovuClient& client);
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text) override;
    void LoadYahooBuddies(const QList<BuddyGroup>& groups) override;
    void AddToGroup(const QByteArray& group, const QByteArray& buddy) override;
    void ClearBuddyWindow() override;
    void RefreshOnlineList() override;
    void BuddyRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message) override;
    void ProcessInvite(const QByteArray& inviter, const QByteArray& room, const QByteArray& text,
        const QByteArray& roomSpaceId) override;
    void AddRoomtoHistory(const QByteArray& room) override;
    void GotoUser(const QByteArray& name) override;

protected:
    VovuClient& client_;
};

class ClientIchatHandoffs : public IchatHandoffs {
public:
    explicit ClientIchatHandoffs(VovuClient& client);
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text) override;
    void ShowRoomList(const QList<IchatRoomRow>& rows) override;
    // The server's buddy list becomes the buddy window's, in the default group.
    void ShowBuddyList(const QList<QByteArray>& names) override;
    void BuddyPresenceChanged() override;

protected:
    VovuClient& client_;
};

// ---- the room hand-offs of both dispatchers, as the client fills them: invitations, the room
// history, following a user and the server's room list go to the rooms part.

class Rooms;

class RoomChatHandoffs : public MainViewHandoffs {
public:
    RoomChatHandoffs(DisplayPipeline& display, Rooms& rooms) : MainViewHandoffs(display), rooms_(rooms) { }
    void ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text) override;
    void AddRoomtoHistory(const QByteArray& room) override;
    // The server's answer: a title line, then "room" TAB two characters and the users, per line.
    void GenCOMRoomList(const QByteArray& rooms) override;
    void GotoUser(const QByteArray& name) override;

protected:
    Rooms& rooms_;
};

class RoomMessengerHandoffs : public MainViewMessengerHandoffs {
public:
    RoomMessengerHandoffs(DisplayPipeline& display, Rooms& rooms)
        : MainViewMessengerHandoffs(display), rooms_(rooms) { }
    void ProcessInvite(const QByteArray& inviter, const QByteArray& room, const QByteArray& text,
        const QByteArray& roomSpaceId) override;
    void AddRoomtoHistory(const QByteArray& room) override;
    void GotoUser(const QByteArray& name) override;

protected:
    Rooms& rooms_;
};
