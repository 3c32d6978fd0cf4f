#pragma once
// The hand-offs of the parts below the client, each implemented once here and sent to the part
// that owns the work: private messages, buddies, rooms, canned text and file transfer. Windows
// never derive from these; they hear the parts' signals.

#include "composer/ComposerHandoffs.h"
#include "ichat/IchatHandoffs.h"
#include "messenger/MessengerHandoffs.h"
#include "roomchat/RoomChatHandoffs.h"

class BuddyList;
class Composer;
class DisplayPipeline;
class IchatSession;
class PrivateMessages;
class RoomUserList;
class Rooms;
namespace Transfer {
class TransferManager;
}

// What the hand-offs reach: the parts above the dispatchers.
struct ClientParts {
    DisplayPipeline& display;
    RoomUserList& users;
    Composer& composer;
    IchatSession& ichat;
    PrivateMessages& pms;
    BuddyList& buddies;
    Rooms& rooms;
    Transfer::TransferManager& transfers;
};

class ClientComposerHandoffs : public ComposerHandoffs {
public:
    explicit ClientComposerHandoffs(const ClientParts& parts) : parts_(parts) { }
    void SendPrivateMessage(
        SessionContext& client, const QByteArray& user, const QByteArray& text, const QByteArray& style) override;
    // Macros, emotions and quotes come from the composer's canned text.
    bool RunMacro(const QByteArray& nameAndArguments) override;
    bool RunEmotion(const QByteArray& name, const QByteArray& target) override;
    std::optional<QByteArray> PickQuote(const QByteArray& name) override;
    QByteArray ExpandVariables(const QByteArray& text, const QByteArray& target) override;
    // Always forced: the dice, the dictionary and the macro preview want markup on every server.
    QByteArray ReadIchatTags(const QByteArray& text) override;
    bool FileCommand(const QByteArray& argument) override;
    bool IsFriend(const QByteArray& sender) override;
    void ClearRepliedSet() override;

private:
    ClientParts parts_;
};

class ClientRoomChatHandoffs : public RoomChatHandoffs {
public:
    explicit ClientRoomChatHandoffs(const ClientParts& parts) : parts_(parts) { }
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text, const QByteArray& secureData) override;
    void ProcessAwayMsg(int status, const QByteArray& user, const QByteArray& message) override;
    void ParseBuddyList(const QByteArray& first, const QList<std::pair<QByteArray, QByteArray>>& pairs) override;
    void ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text) override;
    void AddRoomtoHistory(const QByteArray& room) override;
    // The server's answer: a title line, then "room" TAB two characters and the users, per line.
    void GenCOMRoomList(const QByteArray& rooms) override;
    void GotoUser(const QByteArray& name) override;

private:
    ClientParts parts_;
};

class ClientMessengerHandoffs : public MessengerHandoffs {
public:
    explicit ClientMessengerHandoffs(const ClientParts& parts) : parts_(parts) { }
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

private:
    ClientParts parts_;
};

class ClientIchatHandoffs : public IchatHandoffs {
public:
    explicit ClientIchatHandoffs(const ClientParts& parts) : IchatHandoffs(parts.display), parts_(parts) { }
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text) override;
    void ShowRoomList(const QList<IchatRoomRow>& rows) override;
    // The server's buddy list becomes the buddy window's, in the default group.
    void ShowBuddyList(const QList<QByteArray>& names) override;
    void BuddyPresenceChanged() override;

private:
    ClientParts parts_;
};
