#pragma once
// One running client: the session layer and the parts built on it, each made once here and wired
// at construction, so a received packet walks down from the connection to its dispatcher and the
// display without passing through here. There are no globals; a test builds as many clients as it
// likes, each on its own profile.

#include "session/SessionContext.h"
#include "storage/WriteBehind.h"

#include <memory>

class Avatars;
class BuddyList;
class ClientComposerHandoffs;
class ClientIchatHandoffs;
class ClientMessengerHandoffs;
class ClientRoomChatHandoffs;
class Composer;
class DisplayPipeline;
class LogIndex;
class FileOfferHandler;
class IchatSession;
class Media;
class Messenger;
class Notifications;
class PrivateMessages;
class ProfileViewer;
class RecentLinks;
class RoomChat;
class RoomUserList;
class Rooms;
class UserListActions;
namespace Transfer {
class TransferManager;
}

class VovuClient : public QObject {
    Q_OBJECT
public:
    VovuClient(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent = nullptr);
    ~VovuClient() override;

    // The session record, the settings, the profile, the desktop, the web and the chat connection.
    SessionContext& Context() { return context_; }
    const SessionContext& Context() const { return context_; }
    // Lists and caches that change with received lines are written behind, through here; a failed
    // write is reported to Saves, pending files are written when the client goes.
    WriteBehind& FilesBehind() { return filesBehind_; }
    // The room's users, the ignore rules and the word filters.
    RoomUserList& UserList() { return *userList_; }
    // Every line a chat view shows goes through it; it owns the main chat view.
    DisplayPipeline& Display() { return *display_; }
    // The search index of the chat logs, filled behind them.
    LogIndex& LogSearch() { return *logIndex_; }
    // The three protocols' dispatchers and sessions.
    ::RoomChat& RoomChat() { return *roomChat_; }
    ::Messenger& Messenger() { return *messenger_; }
    IchatSession& Ichat() { return *ichat_; }
    // Typed lines, slash commands, away and the idle timer.
    Composer& Compose() { return *composer_; }
    // Smiley pictures and avatars in the views; the recent-links list.
    Avatars& Pictures() { return *avatars_; }
    RecentLinks& Links() { return *links_; }
    // Private messages of every server type: windows' conversations, sending, the secure channel.
    PrivateMessages& Pms() { return *pms_; }
    // Desktop notifications (private messages, lines naming the user, buddies coming online).
    Notifications& Notices() { return *notices_; }
    // File transfer: offers, the file server, downloads and the transfer entries.
    Transfer::TransferManager& Transfers() { return *transfers_; }
    // The buddy window's list and its requests; the profile pages of users.
    BuddyList& Buddies() { return *buddies_; }
    ProfileViewer& Profiles() { return *profiles_; }
    // Favourites, history, invitations, going to users, creating rooms, the room lists.
    ::Rooms& Rooms() { return *rooms_; }
    // Sound tags, speech output and the webcam requests of the user menu.
    ::Media& Media() { return *media_; }

private:
    SessionContext context_;
    WriteBehind filesBehind_;            // before the parts: they may hand it files as they go
    std::unique_ptr<LogIndex> logIndex_; // before the display: the chat log hands it lines
    std::unique_ptr<DisplayPipeline> display_;
    std::unique_ptr<RoomUserList> userList_;
    std::unique_ptr<UserListActions> userActions_;
    std::unique_ptr<::Media> media_;
    std::unique_ptr<Transfer::TransferManager> transfers_;
    std::unique_ptr<Composer> composer_;
    std::unique_ptr<PrivateMessages> pms_;
    std::unique_ptr<Notifications> notices_;
    std::unique_ptr<Avatars> avatars_;
    std::unique_ptr<RecentLinks> links_;
    std::unique_ptr<IchatSession> ichat_;
    std::unique_ptr<BuddyList> buddies_;
    std::unique_ptr<ProfileViewer> profiles_;
    std::unique_ptr<FileOfferHandler> offerRoad_;
    std::unique_ptr<::RoomChat> roomChat_;
    std::unique_ptr<::Messenger> messenger_;
    std::unique_ptr<::Rooms> rooms_;
    std::unique_ptr<ClientComposerHandoffs> composerHandoffs_;
    std::unique_ptr<ClientRoomChatHandoffs> roomChatHandoffs_;
    std::unique_ptr<ClientMessengerHandoffs> messengerHandoffs_;
    std::unique_ptr<ClientIchatHandoffs> ichatHandoffs_;
};
