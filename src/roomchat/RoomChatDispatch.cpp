/*
 * Turns each received room-chat packet into its effects. RoomChat connects to the session's packet
 * signal and passes every packet, with the session, display, users, hand-offs and address consent,
 * to DispatchVovuPacket, which builds a short-lived Dispatcher for that one packet. Run applies
 * the guest and ignore rules to the packet's real sender and clears the session's current message;
 * Handle then switches on the packet type. Each branch reads the fields by position, updates the
 * session record, and either prints through the display pipeline or passes the work up through the
 * hand-offs. Types not in the switch only react to logged-off texts.
 */
#include "roomchat/RoomChatDispatch.h"

#include "common/Blanks.h"
#include "common/SameName.h"
#include "common/TextForm.h"
#include "display/DisplayPipeline.h"
#include "display/MarkupCodes.h"
#include "roomchat/RoomChatHandoffs.h"
#include "session/Connection.h"
#include "session/Prompter.h"
#include "session/RetryBackoff.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "storage/IniFile.h"
#include "users/RoomUserList.h"
#include "wire/ChatCodes.h"
#include "wire/YCHT.h"

#include <algorithm>

namespace {

// RoomEntered compares the whole first field against this, so any other wording is treated as a
// normal entry.
constexpr QByteArrayView kRoomFull = "That room is full.  Try a similar room?";
constexpr ColorNumber kRed = Rgb(255, 0, 0);
constexpr ColorNumber kBlue = Rgb(0, 0, 255);

// The sender the guest and ignore rules look at: the one who really wrote the packet. The client's
// own room entry carries the room's user list there, which is nobody's name: a guest or an ignored
// user in the room must not cost the client its entry.
QByteArray RuleSender(RoomPacket type, const Fields& f)
{
    switch (type) {
    case RoomPacket::Join:
        // With fewer than five fields the sender is empty too, so neither rule applies.
        return f.size() >= 5 && !f[4].contains('\x01') && !f[4].contains(',') ? f[4] : QByteArray();
    case RoomPacket::Away:
    case RoomPacket::PrivateMessage: // a private message names its sender first
    case RoomPacket::Dice:
        return f[0];
    case RoomPacket::Invite:
        return f[2]; // an invitation names the inviter third
    default:
        // Other packets name the sender second; a one-field packet has no sender and passes both
        // rules.
        return f.size() >= 2 ? f[1] : QByteArray();
    }
}

// Talk and emote text as the client shows it: tabs become blanks, the server's empty style
// sequences go.
QByteArray CleanLine(QByteArray text)
{
    text.replace('\t', ' ');
    if (text.contains('\x1b')) // the search for a sequence costs more than a line without one
        text.replace("\x1b[^^m", "").replace("\x1b[!^^m", "");
    return text;
}

// The names "You see here:" shows: a "YCHT" list ("name" 0x02 attributes, 0x01 between entries)
// becomes "a, b, c"; a list in any other form stays as it is. A list whose entries carry no
// attributes is split too, so that its names do not run together.
QByteArray RoomNamesText(const QByteArray& list)
{
    if (!list.contains('\x01') && !list.contains('\x02'))
        return list;
    QList<QByteArray> entries = list.split('\x01');
    for (QByteArray& e : entries) {
        const qsizetype mark = e.indexOf('\x02');
        // For "ann" 0x02 "a1" 0x01 "bob" the entries are cut to "ann" and "bob", giving "ann,
        // bob".
        if (mark >= 0)
            e.truncate(mark);
    }
    return entries.join(", ");
}

QByteArray WithoutTrailingCrLf(QByteArray text)
{
    // Only a text longer than the pair loses it, so a text that is just CR LF stays and is still
    // non-empty for the callers' emptiness checks.
    if (text.size() > 2 && text.endsWith("\r\n"))
        text.chop(2);
    return text;
}

// Handles one packet. It keeps references to the shared session record, display, users and
// hand-offs, and to the packet's fields, so it must not outlive the packet.
class Dispatcher {
public:
    Dispatcher(const RoomChatRoad& road, const VovuPacket& packet)
        : client_(road.session), s_(road.session.Session()), display_(road.display), users_(road.users),
          hand_(road.handoffs), addresses_(road.addresses), type_(static_cast<RoomPacket>(packet.type)),
          f_(packet.fields)
    { }

    void Run()
    {
        const QByteArray sender = RuleSender(type_, f_);
        bool quiet = false;
        if (!sender.isEmpty()) {
            const QByteArray lower = sender.toLower();
            // Guests are dropped first when IgnoreGuests is 1, by a ".guest" substring in the
            // lower-case name; their activity is not even marked.
            if (client_.Settings().ReadInt(Setting::IgnoreGuests) == 1 && lower.contains(".guest"))
                return;
            // Every named sender who passes the guest check counts as active, even one ignored
            // below.
            users_.MarkUserActive(lower);
            // Login, logged-out and buddy-list packets and the client's own packets bypass the
            // ignore list, so an ignore entry never stops them.
            const bool exempt = type_ == RoomPacket::Login || type_ == RoomPacket::LoggedOut ||
                type_ == RoomPacket::BuddyList || SameName(sender, s_.LoginId);
            if (!exempt && users_.Ignore().Value(lower) == 1) {
                // An ignored user's joins and leaves still run with quiet set: a leave still
                // removes them from the user list. Everything else from them is dropped.
                if (type_ != RoomPacket::Join && type_ != RoomPacket::Leave)
                    return;
                quiet = true;
            }
        }
        // Cleared before every handled packet; only Talk, Emote and PrivateMessage set it again,
        // so it never carries over from an earlier packet.
        s_.CurrentMessage = {};
        Handle(quiet);
    }

private:
    ColorNumber WindowText() const { return display_.Colors().windowText; }
    void Plain(const QByteArray& text, ColorNumber color) { display_.PrintText(text, color); }
    void Notice(const QByteArray& text) { display_.DisplayText({}, text, MsgKind::Plain); }
    // The auto-ignore check is consulted only while flood protection is on.
    bool Floods(const QByteArray& name) { return users_.Flood().IsOn() && users_.Flood().CheckAutoIgnore(name); }

    void Handle(bool quiet)
    {
        switch (type_) {
        case RoomPacket::Login:
            // The second field is the language filter; the start room is entered after it is set.
            users_.Filters().SetLanguageFilter(f_[1]);
            client_.Connection().EnterStartRoom();
            break;
        case RoomPacket::LoggedOut:
            client_.Connection().ServerEndedSession();
            client_.Ui().Inform(QStringLiteral("VesperVovu"), TextForms::ToShown(f_[0]));
            break;
        case RoomPacket::Join:
            RoomEntered(quiet);
            break;
        case RoomPacket::Leave:
            UserLeft(quiet);
            break;
        case RoomPacket::Invite:
            if (f_[0].isEmpty())
                break;
            // A confirmation that someone was invited here is only printed in red; any other
            // invitation goes to the hand-off as inviter, room and text.
            if (f_[0].contains("has been invited to join this room"))
                Plain(f_[0], kRed);
            else
                hand_.ProcessInvite(f_[2], f_[1], f_[0]);
            break;
        case RoomPacket::Away: {
            bool ok = false;
            // A status that is not a number after trimming drops the away notice.
            const int status = f_[2].trimmed().toInt(&ok);
            if (ok)
                hand_.ProcessAwayMsg(status, f_[0], f_[3]);
            break;
        }
        case RoomPacket::Talk:
            Talk();
            break;
        case RoomPacket::Thought:
            Thought();
            break;
        case RoomPacket::Emote:
            Emote();
            break;
        case RoomPacket::IconNotice:
            // Notices mentioning "ticker" or "messenger" in any letter case are dropped; the
            // Notice branch below tests case-sensitively.
            if (f_[0].toLower().contains("ticker") || f_[0].toLower().contains("messenger"))
                break;
            display_.PrintEventIcon(1);
            Notice(' ' + f_[0]);
            break;
        case RoomPacket::PrivateMessage:
            PrivateMessage();
            break;
        case RoomPacket::Notice:
            if (!f_[0].contains("messenger"))
                Notice(f_[0]);
            break;
        case RoomPacket::Dice:
            // Dice rolls are hidden whenever the dice setting is positive, and for a flooding
            // roller.
            if (client_.Settings().ReadInt(Setting::YahooDice) > 0 || Floods(f_[0]))
                break;
            Notice(f_[1]);
            break;
        case RoomPacket::BuddyList: {
            QList<std::pair<QByteArray, QByteArray>> pairs;
            // The first field stands alone and the rest are read as pairs: fields a, b, c, d, e
            // give a with (b, c) and (d, e).
            for (qsizetype i = 1; i < f_.size(); i += 2)
                pairs.append({f_[i], f_[i + 1]});
            hand_.ParseBuddyList(f_[0], pairs);
            break;
        }
        case RoomPacket::NewMail:
            // Three prints make one line: the first two end without a line break, the last carries
            // the configured mail page address in parentheses.
            display_.PrintText("You have " + f_[0] + " new messages in ", WindowText(), {.lfCr = false});
            display_.PrintText("Yahoo! Mail ", display_.Colors().highlight, {.lfCr = false});
            display_.PrintText("( " +
                    client_.VerInfo(
                        Setting::MailPage.section, Setting::MailPage.key, Setting::MailPage.def.toByteArray()) +
                    " )",
                WindowText());
            break;
        case RoomPacket::ServerText:
            Plain(f_[0], WindowText());
            break;
        case RoomPacket::IconEvent:
            EventLine();
            break;
        case RoomPacket::UserList:
            // A list the client asked for fills the online list silently and clears the request
            // flag; an unasked one is printed.
            if (s_.WhoRequestPending) {
                s_.WhoRequestPending = false;
                users_.Online().Fill(f_[2]);
            } else {
                display_.PrintText("Currently Logged in:", WindowText(), {.bold = true});
                Plain(f_[2], kBlue);
            }
            break;
        case RoomPacket::RoomList:
            hand_.GenCOMRoomList(f_[2]);
            break;
        case RoomPacket::OpenAddress:
            addresses_.Offer(s_.ServerHost + ':' + QByteArray::number(s_.ServerPort), f_[0]);
            break;
        case RoomPacket::ServerNotice:
            Notice(f_[0]);
            break;
        default:
            Unlisted();
            break;
        }
    }

    void RoomEntered(bool quiet)
    {
        if (!quiet) {
            if (s_.Is(ProtocolKind::Ycht) && !IsBlank(f_[2]))
                AnnounceVoice();
            // A full-room reply stops here, after any voice announcement, so none of the entry
            // steps below run.
            if (f_[0] == kRoomFull) {
                RoomFull();
                return;
            }
            // Replies with fewer than five fields end silently on this path.
            if (f_.size() < 5)
                return;
            if (s_.EventPort == 0)
                s_.EventPort = 8004;
            // Six or more fields mark a full entry: the fourth field, or "0" when empty, starts
            // the moderated event, and the room name is taken.
            if (f_.size() >= 6) {
                client_.Connection().StartModeratedEvent(f_[3].isEmpty() ? QByteArray("0") : f_[3]);
                TakeRoomName();
                // A non-empty description with an "/ad.html" address is the client's own entry; it
                // returns before entersMsg.
                if (!f_[1].isEmpty() && f_[2].contains("/ad.html")) {
                    OwnEntry();
                    return;
                }
                // Other six-field joins add the room to history, then the joiner is reported.
                hand_.AddRoomtoHistory(f_[0]);
            }
        }
        display_.entersMsg(f_[4], quiet, {});
    }

    // A room whose address says ".vc=1" has voice chat.
    void AnnounceVoice()
    {
        // The room and login id are appended before parsing: "x?.vc=1" for room R becomes
        // "x?.vc=1&rm=R&user=" plus the login id, and the query after the first "?" is split on
        // "&".
        const QByteArray address = f_[2] + "&rm=" + f_[0] + "&user=" + s_.LoginId;
        const qsizetype q = address.indexOf('?');
        if (q < 0)
            return;
        for (const QByteArray& pair : address.mid(q + 1).split('&')) {
            const qsizetype eq = pair.indexOf('=');
            // Names are compared trimmed and lower-case; only the first ".vc" counts, and its
            // value must be exactly "1".
            const QByteArray name = (eq < 0 ? pair : pair.left(eq)).trimmed().toLower();
            if (name == ".vc") {
                if (eq >= 0 && pair.mid(eq + 1) == "1")
                    Plain(f_[0] + " is voice enabled", WindowText());
                return;
            }
        }
    }

    void RoomFull()
    {
        if (client_.Settings().ReadInt(Setting::AutoRetryJoin) != 0) {
            // The lambda keeps this attempt's target by value, since it runs later when JoinTarget
            // may hold another room.
            const QByteArray target = s_.JoinTarget;
            // Each retry waits longer; after a few the client stops asking the server.
            SessionContext* client = &client_;
            if (client_.JoinRetry().Schedule([client, target] { JoinRoom(*client, target); }))
                Plain(target + " is full, retrying join. Say something in chat to cancel", WindowText());
            else
                Plain(target + " is still full; the client stopped retrying.", WindowText());
            return;
        }
        SessionContext* client = &client_;
        // Without auto retry the user is asked; a yes joins the similar room named in the second
        // field.
        const QByteArray similar = f_[1];
        client_.Ui().Ask(QStringLiteral("VesperVovu"), TextForms::ToShown(f_[0]), [client, similar](bool yes) {
            if (yes)
                SendData(*client, similar, Command::Join);
        });
    }

    // "Name:N": only the last five characters of a long name are searched for the colon.
    void TakeRoomName()
    {
        const QByteArray& room = f_[0];
        // For "Lobby:12" (8 characters) the search starts at 3 and finds the colon at 5, giving
        // base "Lobby" and number 12; a name of six or fewer characters is searched whole.
        const qsizetype from = room.size() > 6 ? room.size() - 5 : 0;
        const qsizetype colon = room.indexOf(':', from);
        // Without a colon in that tail every room field keeps its earlier value.
        if (colon < 0)
            return;
        s_.LastRoomRequest = room;
        s_.RoomName = room;
        s_.RoomBase = room.left(colon);
        // The number is cut to 16 bits; text after the colon that is not a number gives 0.
        s_.RoomNumber = static_cast<qint16>(room.mid(colon + 1).toInt());
        s_.RoomCaption = room;
        if (f_.size() >= 7)
            s_.RoomExtra = f_[6];
        emit display_.RoomCaptionChanged(room);
    }

    void OwnEntry()
    {
        // Reaching a room resets both the join-retry and logoff-reconnect schedules.
        client_.JoinRetry().Reset();
        client_.LogoffReconnect().Reset();
        display_.SetRoomDescription(f_[1]);
        // The fifth field is the room's user list: shown as names and used to fill the user list.
        display_.SetRoomNamesText(RoomNamesText(f_[4]));
        display_.DisplayVovuMessage({}, GetFontHTML(display_.DisplayFace(), display_.DisplaySize(), kRed) + f_[1],
            display_.MainView(), 0, MsgKind::Plain, true, true);
        display_.getRoomstats({});
        users_.PopulateUserList(f_[4]);
        hand_.AddRoomtoHistory(f_[0]);
    }

    void UserLeft(bool quiet)
    {
        // The leave line shows only when Movement is 0 and the user is not ignored; the removal
        // below happens either way.
        if (client_.Settings().ReadInt(Setting::Movement) == 0 && !quiet) {
            display_.DisplayText(
                f_[1], "<b><font color=#" + ColorToHex(display_.Colors().leaves) + ">leaves", MsgKind::Movement);
        }
        users_.RemoveUserFromRoom(f_[1]);
        // When the leaver is the followed user, the client goes after them.
        if (!s_.FollowedUser.isEmpty() && SameName(s_.FollowedUser, f_[1]))
            hand_.GotoUser(f_[1]);
    }

    void Talk()
    {
        if (f_.size() < 2) {
            Plain(f_[0], WindowText());
            return;
        }
        QByteArray text = CleanLine(f_[2]);
        // Blank lines and flooding speakers are dropped before the filters run.
        if (IsBlank(text) || Floods(f_[1]))
            return;
        // A filter may empty the text, which drops the line; the trailing CR LF is cut after
        // filtering.
        text = WithoutTrailingCrLf(users_.Filters().FilterText(f_[1], text));
        if (text.isEmpty())
            return;
        display_.SoundHook().PlayEmbeddedSounds(text);
        if (f_.size() >= 4)
            display_.AvatarHook().DisplayAvatar(f_[3]);
        // Set only after every drop check, so a dropped line leaves the current message empty.
        s_.CurrentMessage = {MsgKind::Talk, f_[1], text};
        display_.DisplayText(f_[1], text, MsgKind::Talk);
    }

    void Thought()
    {
        // Only tabs are swapped: unlike Talk, style sequences stay, no CR LF is cut and no current
        // message is set.
        QByteArray text = f_[2];
        text.replace('\t', ' ');
        if (IsBlank(text) || Floods(f_[1]))
            return;
        text = users_.Filters().FilterText(f_[1], text);
        if (text.isEmpty())
            return;
        display_.DisplayText(f_[1], text, MsgKind::Emote);
        display_.SoundHook().PlayEmbeddedSounds(text);
    }

    void Emote()
    {
        QByteArray text = WithoutTrailingCrLf(CleanLine(f_[2]));
        // The blank check applies only to three-field emotes; a blank emote with more fields goes
        // on to the filters.
        if (f_.size() == 3 && IsBlank(text))
            return;
        if (Floods(f_[1]))
            return;
        text = users_.Filters().FilterText(f_[1], text);
        if (text.isEmpty())
            return;
        display_.SoundHook().PlayEmbeddedSounds(text);
        if (f_.size() >= 4)
            display_.AvatarHook().DisplayAvatar(f_[3]);
        // Two fixed style runs lose their middle sequence; the escape test spares most lines both
        // searches.
        if (text.contains('\x1b')) {
            text.replace("\x1b[%m\x1b[38m\x1b[1m", "\x1b[%m\x1b[1m");
            text.replace("\x1b[*m\x1b[36m\x1b[x1m", "\x1b[*m\x1b[x1m");
        }
        s_.CurrentMessage = {MsgKind::Emote, f_[1], text};
        display_.DisplayText(f_[1], text, MsgKind::Emote);
    }

    void PrivateMessage()
    {
        // Set before the filter, so even a filtered-out message records its sender.
        s_.CurrentMessage = {MsgKind::PrivateMessage, f_[0], f_[2]};
        s_.LastPmSender = f_[0];
        // A text holding this marker, in any letter case, goes to RenderUnshown and skips the
        // filter, sound and hand-off.
        if (f_[2].toLower().contains("<font ext ;;51;")) {
            display_.RenderUnshown(f_[2], f_[0], MsgKind::PrivateMessage);
            return;
        }
        // The sender of a private message is its first field; its second names the recipient.
        const QByteArray text = users_.Filters().FilterText(f_[0], f_[2]);
        if (text.isEmpty())
            return;
        s_.LastReceivedText = text;
        display_.SoundHook().PlayEmbeddedSounds(text);
        QByteArray secure;
        // Fields after the third are joined with 0x01 as the secure data, leaving out a last field
        // that contains a colon: "a", "b", "t:1" give "a" 0x01 "b".
        if (f_.size() > 3) {
            QList<QByteArray> rest = f_.list().mid(3);
            if (rest.back().contains(':'))
                rest.removeLast();
            secure = rest.join('\x01');
        }
        hand_.ProcessIncomingIM(s_.LastPmSender, text, secure);
    }

    void EventLine()
    {
        if (f_.size() < 2) {
            Plain(f_[0], WindowText());
            return;
        }
        // Sound plays before the icon check, so a line with a bad icon number still plays it.
        display_.SoundHook().PlayEmbeddedSounds(f_[2]);
        // A fourth field is put before the text.
        const QByteArray text = f_.size() >= 4 ? f_[3] + f_[2] : f_[2];
        bool ok = false;
        const int icon = f_[0].trimmed().toInt(&ok);
        if (!ok)
            return;
        display_.PrintEventIcon(icon);
        // The name gets a leading blank, as the icon notice text does.
        display_.DisplayText(' ' + f_[1], text, MsgKind::Emote, nullptr, icon);
    }

    void Unlisted()
    {
        if (f_.isEmpty())
            return;
        const QByteArray upper = f_[0].toUpper();
        // Tested in upper case; the logoff text is checked only when "LOGGED" is absent.
        if (upper.contains("LOGGED")) {
            Plain(f_[0], WindowText());
            client_.Ui().Inform(
                QStringLiteral("VesperVovu"), QStringLiteral("Yahoo! Vovu: ") + TextForms::ToShown(f_[0]), true);
        } else if (upper.contains("LOGOFF SUCCESSFUL")) {
            ServerLogoff();
        }
    }

    void ServerLogoff()
    {
        // On Vcht the text is only shown; a dialect that is neither Vcht nor Ycht does nothing.
        if (s_.Is(ProtocolKind::Vcht)) {
            client_.Ui().Inform(QStringLiteral("VesperVovu"), TextForms::ToShown(f_[0]), true);
            return;
        }
        if (!s_.Is(ProtocolKind::Ycht))
            return;
        if (client_.Settings().ReadInt(Setting::AutoReconnect) == 0) {
            emit client_.LogonDialogWanted();
            return;
        }
        // The socket is closed first, and the host copied now, because the reconnect lambda runs
        // later.
        client_.Connection().DisconnectSocket();
        // Reconnects wait longer each time and stop after a few, so a server that keeps logging
        // the client off is not hammered.
        SessionContext* client = &client_;
        const QByteArray host = s_.ServerHost;
        // A refused schedule means the reconnects have run out, so the user gets the logon dialog.
        if (!client_.LogoffReconnect().Schedule([client, host] { client->Connection().ConnectVovu(host, 8001); }))
            emit client_.LogonDialogWanted();
    }

    SessionContext& client_;
    VovuSession& s_;
    DisplayPipeline& display_;
    RoomUserList& users_;
    RoomChatHandoffs& hand_;
    AddressConsent& addresses_;
    const RoomPacket type_;
    const Fields& f_;
};

} // namespace

// Nothing carries between packets except through the session, display and users.
void DispatchVovuPacket(const RoomChatRoad& road, const VovuPacket& packet)
{
    Dispatcher(road, packet).Run();
}

RoomChat::RoomChat(SessionContext& session, DisplayPipeline& display, RoomUserList& users, QObject* parent)
    : QObject(parent), session_(session), display_(display), users_(users), addresses_(display, session.Ui())
{
    // Wired once; each received packet is dispatched as it arrives.
    connect(&session, &SessionContext::VovuPacketReceived, this, &RoomChat::Dispatch);
}

void RoomChat::Dispatch(const VovuPacket& packet)
{
    DispatchVovuPacket(RoomChatRoad{session_, display_, users_, *handoffs_, addresses_}, packet);
}
