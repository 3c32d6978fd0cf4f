#pragma once
// The road of private messages of every protocol (the room chat's 0x45 and "tell", the
// messenger's services 6 and 32, the iVovu tell): whether a received one is shown, answered while
// away or swallowed; where it shows (a conversation per correspondent, or the main view with
// "PMWindowState" 0); how an outgoing one is prepared, sent and echoed; the secure channel.
//
// Names and texts from the network may hold any bytes and be of any length: a name is only ever
// a key (compared without regard to case) and the title of its conversation, text goes through
// the chat markup renderer, and the number of conversations is capped; past the cap a PM shows in
// the main view with a line saying why.

#include "common/TextForm.h"
#include "people/PmConversation.h"
#include "people/SecureChannel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>

class SessionContext;
class DisplayPipeline;
class Composer;
class RoomUserList;

// How an outgoing private message is prepared and echoed.
enum class PmType {
    Plain,           // through the composer; echoed
    Crypt,           // through the composer, then scrambled with the PM key behind "CHC"; echoed in clear
    Hide,            // sent as given, not echoed
    Raw,             // sent as given, echoed
    SecureCryptHide, // a secure-channel control message: sent as given, not echoed
};

class PrivateMessages : public QObject {
    Q_OBJECT
public:
    PrivateMessages(SessionContext& client, DisplayPipeline& display, Composer& composer, RoomUserList& users,
        QObject* parent = nullptr);
    ~PrivateMessages() override;

    // A received private message; secureData holds the extra fields of a room-chat PM.
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text, const QByteArray& secureData = {});

    // Sends a private message and echoes it: into `echo` (when echoInWindow) or the recipient's
    // conversation, else the main view.
    void PrivateMessage(const QByteArray& to, const QByteArray& text, PmType type, PmConversation* echo = nullptr,
        bool echoInWindow = false, bool hide = false, TextForm form = TextForm::Windows1252);
    // A conversation window's typed line, encoded for the server in force and sent as
    // PrivateMessage does; when characters of it cannot go to this server, the conversation (else
    // the main view) names them, nothing is sent, and false.
    bool SendTyped(const QByteArray& to, const QString& typed, PmType type, PmConversation* conversation);
    // Any piece of the client sends a private message as it stands, with its echo.
    void SendPM(const QByteArray& to, const QByteArray& text);

    // Sees every received private message after the accept / refuse decision and before
    // anything shows or is logged; true consumes it.
    using IncomingFilter = std::function<bool(const QByteArray& sender, const QByteArray& text)>;
    void SetIncomingFilter(IncomingFilter filter) { filter_ = std::move(filter); }

    // A conversation with a name (menus, double clicks): a window with "PMWindowState" 1, the
    // "Send PM" dialog otherwise.
    void OpenPmWindow(const QByteArray& name);
    // The user asked for a secure channel with a name.
    void RequestSecureChannel(const QByteArray& name);

    // The open conversation with a name (any case), or none.
    PmConversation* Find(const QByteArray& name) const;
    // The open conversation, or a new one; none when the cap is reached.
    PmConversation* Open(const QByteArray& name);
    void Close(PmConversation* conversation);
    const QList<PmConversation*>& Conversations() const { return conversations_; }
    static constexpr int kMaxConversations = 20;

    // The friends list (the online-buddy table), compared without regard to case.
    bool IsFriend(const QByteArray& name) const;
    // The senders already answered while away are forgotten (the user came back).
    void ClearRepliedSet() { replied_.clear(); }

    // The key of "Crypt" private messages with a name (any case): the key of the secure channel
    // with that name, else "Encryptkey".
    QByteArray Key(const QByteArray& name) const;
    // Secure channels kept at once; past this many, the oldest channel's key is forgotten (and the
    // user told), so the table stays bounded whoever asks.
    static constexpr int kMaxChannelKeys = 64;

    // A line of the client's own in red, never read as markup (names in it stay text); no
    // target means the main view.
    void Notice(const QByteArray& text, ChatView* target = nullptr);

signals:
    // A new conversation wants its window.
    void ConversationOpened(PmConversation* conversation);
    // The "Send PM" dialog is wanted for a name ("PMWindowState" 0).
    void SendPmDialogWanted(const QByteArray& name);

private:
    void ShowInConversation(const QByteArray& sender, const QByteArray& text);

    SessionContext& client_;
    DisplayPipeline& display_;
    Composer& composer_;
    RoomUserList& users_;
    std::unique_ptr<SecureChannel> secure_;
    QList<PmConversation*> conversations_;
    QSet<QByteArray> replied_; // lower-case senders answered while away
    QByteArray lastPm_;        // sender, 0x01, text of the last accepted PM
    void SetChannelKey(const QByteArray& peer, const QByteArray& key);
    QHash<QByteArray, QByteArray> channelKeys_; // lower-case name -> the key of its secure channel
    QList<QByteArray> channelOrder_;            // the names of channelKeys_, oldest first
    IncomingFilter filter_;
    bool capNoticeShown_ = false;
};
