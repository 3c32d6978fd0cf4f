#pragma once
// One running client: the session layer (SessionContext) with the display, the room's user list,
// the composer and the dispatchers on top, wired together. There are no globals; a test builds as
// many clients as it likes, each on its own profile.

#include "session/SessionContext.h"
#include "storage/WriteBehind.h"

#include <memory>

class DisplayPipeline;
class RoomUserList;
class ChatHandoffs;
class UserListActions;
class Composer;
class Messenger;
class MessengerHandoffs;
class Avatars;
class RecentLinks;
class IchatSession;
class PrivateMessages;
class Notifications;
class ClientIchatHandoffs;
class FileOfferHandler;
namespace Transfer {
class TransferManager;
}
class BuddyList;
class ProfileViewer;
class Rooms;
class Media;

class VovuClient : public SessionContext {
    Q_OBJECT
public:
    VovuClient(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent = nullptr);
    ~VovuClient() override;

    // Lists and caches that change with received lines are written behind, through here; a failed
    // write is reported to Saves, pending files are written when the client goes.
    WriteBehind& FilesBehind() { return filesBehind_; }

    // The room's users, the ignore rules and the word filters.
    RoomUserList& UserList() { return *userList_; }

    // What the room-chat dispatcher hands to subsystems that plug in later; nullptr puts back
    // the defaults.
    ChatHandoffs& Handoffs() { return *handoffs_; }
    void SetHandoffs(ChatHandoffs* handoffs);

    // Every line a chat view shows goes through it; it owns the main chat view.
    DisplayPipeline& Display() { return *display_; }
    // Typed lines, slash commands, away and the idle timer.
    Composer& Compose() { return *composer_; }
    // The messenger session: its dispatcher, state and hand-offs.
    ::Messenger& Messenger() { return *messenger_; }
    // Smiley pictures and avatars in the views; the recent-links list.
    Avatars& Pictures() { return *avatars_; }
    RecentLinks& Links() { return *links_; }
    // The iVovu line protocol: what the server's text does, the tag reader.
    IchatSession& Ichat() { return *ichat_; }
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
    WriteBehind filesBehind_; // first: the parts below may hand it files as they go
    std::unique_ptr<DisplayPipeline> display_;
    std::unique_ptr<RoomUserList> userList_;
    std::unique_ptr<UserListActions> userActions_;
    std::unique_ptr<ChatHandoffs> defaultHandoffs_;
    ChatHandoffs* handoffs_ = nullptr;
    std::unique_ptr<Composer> composer_;
    std::unique_ptr<::Messenger> messenger_;
    std::unique_ptr<Avatars> avatars_;
    std::unique_ptr<RecentLinks> links_;
    std::unique_ptr<IchatSession> ichat_;
    std::unique_ptr<PrivateMessages> pms_;
    std::unique_ptr<Notifications> notices_;
    std::unique_ptr<ClientIchatHandoffs> ichatHandoffs_;
    std::unique_ptr<Transfer::TransferManager> transfers_;
    std::unique_ptr<FileOfferHandler> offerRoad_;
    std::unique_ptr<BuddyList> buddies_;
    std::unique_ptr<ProfileViewer> profiles_;
    std::unique_ptr<::Rooms> rooms_;
    std::unique_ptr<::Media> media_;
};
