/*
 * One Dispatcher is built per received packet. Run adopts the packet's session id when needed, and
 * Handle switches on the service to a method that updates MessengerState, the session record, the
 * room user list, the display and the handoffs. A false return means a message or invitation was
 * dropped, and then no chat logon follows. Once the logon is accepted, the chat logon is sent
 * exactly once. The free functions shared with Messenger handle presence, notices, errors, ending
 * a logon, webcam marks and loading the buddy list.
 */
#include "messenger/YmsgDispatch.h"

#include "common/Log.h"
#include "common/TextForm.h"
#include "display/DisplayPipeline.h"
#include "display/MarkupColors.h"
#include "messenger/MessengerHandoffs.h"
#include "session/Connection.h"
#include "session/Prompter.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "storage/IniFile.h"
#include "users/RoomUserList.h"
#include "wire/YMSG.h"
#include "wire/YmsgAuth.h"

#include <QDateTime>

namespace {

// Icon numbers handed to SetUserIcon and compared back in UpdateWebcamMark.
constexpr int kIconNoWebcam = 13;
constexpr int kIconWebcam = 14;

bool SameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Trims before parsing: " 7 " gives 7, while "x" and "" give nothing.
std::optional<int> Number(const QByteArray& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

bool IsKey(const QByteArray& element)
{
    return Number(element).has_value();
}

// The chat view's system notice (kind 163).
void Notice(DisplayPipeline& display, const QByteArray& markup)
{
    display.DisplayText({}, markup, MsgKind::Plain);
}

// Holds only references into the road and the packet, so it lives for the one DispatchYmsgPacket
// call.
class Dispatcher {
public:
    Dispatcher(const MessengerRoad& road, const YmsgPacket& packet)
        : road_(road), client_(road.session), s_(road.session.Session()), display_(road.display), users_(road.users),
          hand_(road.handoffs), st_(road.state), service_(packet.service), f_(packet.fields),
          sessionId_(packet.sessionId)
    { }

    void Run()
    {
        // Cleared first; handlers that record a message set it again.
        s_.CurrentMessage = {};
        if (!st_.loggedOn) {
            st_.vovuOnline = false;
            st_.vovuLogonSent = false;
        }
        // An all-zero id means a new session, since the login command zeroes it. In messenger mode
        // that empties the buddy window, and the packet's four-byte id is adopted.
        const bool zeroId = s_.MessengerSessionId == QByteArray(4, '\0');
        if (!st_.vovuOnline || zeroId) {
            if (zeroId && s_.MessengerMode)
                hand_.ClearBuddyWindow();
            if (sessionId_.size() == 4)
                s_.MessengerSessionId = sessionId_;
        }
        // A dropped private message, room line or invitation stops here, before the chat logon
        // below.
        if (!Handle())
            return;
        // Needs an accepted logon and an open connection; vovuLogonSent keeps it to one send until
        // Run or Disconnected clears the flags.
        if (st_.loggedOn && !st_.vovuOnline && !st_.vovuLogonSent && client_.Connection().IsConnected()) {
            st_.vovuLogonSent = true;
            SendData(client_, "whlfb", Command::MessengerChatLogon);
        }
    }

private:
    // Every value of a key, in order.
    QList<QByteArray> All(int key) const
    {
        QList<QByteArray> values;
        // Pairs whose key is not a number are skipped, and an odd last element is never read.
        for (qsizetype i = 0; i + 1 < f_.size(); i += 2) {
            if (Number(f_[i]) == key)
                values.append(f_[i + 1]);
        }
        return values;
    }
    QByteArray First(int key) const { return FindYmsgField(key, f_); }
    bool Ignored(QByteArrayView name) { return users_.Ignore().Value(name) == UserIgnore::kIgnored; }
    bool Floods(const QByteArray& name) { return users_.Flood().IsOn() && users_.Flood().CheckAutoIgnore(name); }

    // False when a private message, a room line or an invitation was dropped: then nothing
    // follows the packet.
    bool Handle()
    {
        switch (service_) {
        case 1:
        case 10:
            // Key 7 lists buddies now online. Service 10 also drops any partly gathered list text
            // and asks for the list again.
            for (const QByteArray& name : All(7))
                UpdateBuddyPresence(road_, name, 0, {});
            if (service_ == 10) {
                st_.buddyListText.clear();
                SendData(client_, {}, Command::BuddyListRequest);
            }
            break;
        case 2:
            for (const QByteArray& name : All(7))
                UpdateBuddyPresence(road_, name, -1, {});
            break;
        case 3:
            BuddyState();
            break;
        case 4:
        case 24:
            break;
        case 84:
            AuthAnswer();
            break;
        case 6:
        case 32:
            return PrivateMessage();
        case 11:
            for (const QByteArray& count : All(9))
                Notice(display_, "<black>You have <red>" + count + " <black>new messages in your mailbox");
            break;
        case 15:
            BuddyRequest();
            break;
        case 30:
            DhtmlAccepted();
            break;
        case 85:
            BuddyList();
            break;
        case 87:
            Challenge();
            break;
        case 131:
            AddToBuddyList(First(65), First(7));
            break;
        case 132:
            if (!First(7).isEmpty())
                client_.OnlineBuddies().Remove(First(7));
            break;
        case 134:
            if (!First(7).isEmpty())
                Notice(display_, "<black>You have been removed from <red>" + First(7) + "<black>'s buddy list");
            break;
        case 150:
            ChatEntered();
            break;
        case 152:
            RoomJoined();
            break;
        case 155:
            UsersLeaving();
            break;
        case 157:
            return Invitation();
        case 160:
            LeftChat();
            break;
        case 168:
            return RoomText();
        default:
            // Services with no case of their own show every numeric key-114 error code.
            Errors();
            break;
        }
        return true;
    }

    void Errors()
    {
        for (const QByteArray& code : All(114)) {
            if (const auto n = Number(code))
                ShowYmsgError(road_, *n);
        }
    }

    void BuddyState()
    {
        QByteArray name, text;
        std::optional<int> state;
        // The last value of each key wins. The state must parse as a number, and a name is needed
        // too.
        for (qsizetype i = 0; i + 1 < f_.size(); i += 2) {
            switch (Number(f_[i]).value_or(-1)) {
            case 7:
                name = f_[i + 1];
                break;
            case 10:
                state = Number(f_[i + 1]);
                break;
            case 19:
                text = f_[i + 1];
                break;
            default:
                break;
            }
        }
        if (!name.isEmpty() && state)
            UpdateBuddyPresence(road_, name, *state, text);
    }

    // The service's answer to a wrong response: key 66 holds the reason (3 unknown user, 13
    // wrong password, 14 locked). The logon ends here; retrying would only repeat the refusal.
    void AuthAnswer()
    {
        const QByteArray reason = First(66);
        // An empty or "0" reason, or a logon already accepted, is ignored. A reason that is not a
        // number gets past this check and falls to the default text, such as "reason abc".
        if (st_.loggedOn || reason.isEmpty() || Number(reason) == 0)
            return;
        QByteArray text;
        switch (Number(reason).value_or(-1)) {
        case 3:
            text = "there is no such user";
            break;
        case 13:
            text = "the password is wrong";
            break;
        case 14:
            text = "the account is locked";
            break;
        default:
            text = "reason " + reason;
            break;
        }
        // refused is set before the close, so Disconnected will not reconnect.
        st_.refused = true;
        emit client_.StatusLine("<b><font color=#FF0000>*** The messenger service refused the logon: " + text + ".");
        client_.Connection().Close();
        emit client_.LogonDialogWanted();
    }

    bool PrivateMessage()
    {
        const QByteArray sender = First(4);
        QByteArray text = First(14);
        // Recorded before filtering, so a dropped message is still the current one.
        s_.CurrentMessage = {MsgKind::PrivateMessage, sender, text};
        if (Ignored(sender) || Floods(sender))
            return false;
        text = users_.Filters().FilterText(sender, text);
        if (text.isEmpty())
            return false;
        s_.LastPmSender = sender;
        // Text holding this marker, in any letter case, goes to RenderUnshown instead of the
        // private-message handoff.
        if (text.toLower().contains("<font ext ;;51;"))
            display_.RenderUnshown(text, sender, MsgKind::PrivateMessage);
        else
            hand_.ProcessIncomingIM(sender, text);
        return true;
    }

    void BuddyRequest()
    {
        // An empty packet only refreshes the list. Key 8 marks key 7 as online, key 1 carries a
        // request from another user, and anything else is a denial.
        if (f_.isEmpty()) {
            st_.buddyListText.clear();
            SendData(client_, {}, Command::BuddyListRequest);
            return;
        }
        if (!First(8).isEmpty()) {
            UpdateBuddyPresence(road_, First(7), 0, {});
            return;
        }
        const QByteArray alias = First(3);
        if (!First(1).isEmpty()) {
            const QDateTime now = QDateTime::currentDateTime();
            // The caption carries the local time and then the date, in 12-hour form.
            const QByteArray when = now.toString(QStringLiteral("h:mm:ss AP")).toLatin1() + ' ' +
                now.toString(QStringLiteral("M/d/yyyy")).toLatin1();
            hand_.BuddyRequest(alias,
                alias + " added you as a buddy on " + when + ' ' + " and sent you the following message", First(14));
            return;
        }
        client_.Ui().Inform(QStringLiteral("VesperVovu"),
            TextForms::ToShown(alias + " has denied your request with the following reason:\n" + First(14)));
        // After a denial, the buddy states are asked for again.
        SendData(client_, {}, Command::BuddyStates);
    }

    void DhtmlAccepted()
    {
        st_.loggedOn = true;
        s_.CurrentMessage.kind = 113;
        // The online map is cleared so every name below counts as news. With a zero session id,
        // nothing more is done.
        st_.buddyOnline.clear();
        if (s_.MessengerSessionId == QByteArray(4, '\0'))
            return;
        for (const QByteArray& name : All(7))
            UpdateBuddyPresence(road_, name, 0, {});
        if (!st_.buddies.isEmpty())
            hand_.RefreshOnlineList();
    }

    void BuddyList()
    {
        st_.loggedOn = true;
        for (qsizetype i = 0; i + 1 < f_.size(); i += 2) {
            const auto key = Number(f_[i]);
            // Key-87 parts add up until the kMaxBuddyListText limit, and a part that would pass it
            // is left out. Key 88 wraps the gathered text in BEGIN/END lines for
            // ParseBuddyListText and empties the buffer.
            if (key == 87) {
                if (st_.buddyListText.size() + f_[i + 1].size() > MessengerState::kMaxBuddyListText) {
                    qCWarning(lcPeople, "buddy list text past %lld bytes: the rest is left out",
                        static_cast<long long>(MessengerState::kMaxBuddyListText));
                    continue;
                }
                st_.buddyListText += f_[i + 1];
            } else if (key == 88) {
                // The list is whole: the next one starts afresh, so lists never pile up.
                LoadYahooBuddies(road_, "BEGIN BUDDYLIST\r\n" + std::exchange(st_.buddyListText, {}) + "END BUDDYLIST");
            }
        }
    }

    void Challenge()
    {
        // Every challenge packet resets the online flag and any partial list text.
        st_.vovuOnline = false;
        st_.buddyListText.clear();
        if (!First(1).isEmpty())
            s_.Alias = First(1);
        const QByteArray challenge = First(94);
        // With no usable challenge, before any answer and before the logon, the handshake and a
        // second Login go out once; a second packet without a challenge ends the logon.
        if (IsUsableChallenge(challenge)) {
            st_.answeredChallenge = true;
            SendData(client_, challenge, Command::MessengerAuthAnswer);
            return;
        }
        if (st_.loggedOn || st_.answeredChallenge)
            return;
        // Many servers give the challenge only after the handshake: greet and ask once more. Both
        // go at once, so a server that does not answer the handshake still answers the request.
        if (!st_.handshakeSent) {
            st_.handshakeSent = true;
            SendData(client_, {}, Command::MessengerHandshake);
            SendData(client_, {}, Command::Login);
            return;
        }
        EndLogon(road_,
            "The messenger server " + ServerName(s_) +
                " offers no logon this client knows: it sent no challenge, even after the handshake.");
    }

    void AddToBuddyList(const QByteArray& group, const QByteArray& buddy)
    {
        if (buddy.isEmpty())
            return;
        // A buddy already in any group, compared exactly, changes nothing. An unknown group is
        // appended with that one buddy.
        for (const BuddyGroup& g : st_.buddies) {
            if (g.buddies.contains(buddy))
                return;
        }
        auto it =
            std::find_if(st_.buddies.begin(), st_.buddies.end(), [&](const BuddyGroup& g) { return g.name == group; });
        if (it == st_.buddies.end())
            st_.buddies.append({group, {buddy}});
        else
            it->buddies.append(buddy);
        hand_.AddToGroup(group, buddy);
    }

    void ChatEntered()
    {
        // The first service 150 of a session enters the start room.
        if (!st_.vovuOnline) {
            st_.vovuOnline = true;
            client_.Connection().EnterStartRoom();
        }
        // In the web logon, a first element that is not a number is the nested group text. Its
        // rows with a sub-list are shown as online.
        if (!s_.MessengerMode && !f_.isEmpty() && !IsKey(f_[0])) {
            for (const QByteArray& name : BuddyGroupTextOnline(f_[0]))
                UpdateBuddyPresence(road_, name, 0, {});
        }
    }

    void RoomJoined()
    {
        s_.MessengerRoomTopic.clear();
        bool newRoom = false;
        QByteArray newName, category, lastUser;
        QList<QByteArray> met;
        int m = 0;
        bool stopped = false;
        bool hideRest = false;
        const bool quietMoves = client_.Settings().ReadInt(Setting::Movement) != 0;
        // Pairs are walked in order, and a key that is not a number skips three elements. Keys
        // 141, 142 and 113 describe lastUser, the user of the preceding key 109.
        for (qsizetype i = 0; i + 1 < f_.size() && !stopped;) {
            const auto key = Number(f_[i]);
            if (!key) {
                i += 3;
                continue;
            }
            const QByteArray& value = f_[i + 1];
            switch (*key) {
            case 61:
                st_.roomKey61 = value;
                break;
            case 104:
                if (!SameName(value, s_.RoomName)) {
                    newName = value;
                    newRoom = true;
                }
                break;
            case 105:
                s_.MessengerRoomTopic = value;
                break;
            case 128:
                category = value;
                st_.roomCategory = value;
                break;
            case 129:
                s_.MessengerRoomSpaceId = value;
                break;
            case 141:
                users_.SetUserAttribute(lastUser, "Nickname", value);
                break;
            case 142:
                users_.SetUserAttribute(lastUser, "Location", value);
                break;
            case 113:
                users_.SetUserAttribute(lastUser, "Capabilities", value);
                break;
            case 114:
                if (const auto code = Number(value))
                    ShowYmsgError(road_, *code);
                break;
            case 108:
                // A new room with a category switches the name and empties the user list. A new
                // room without one stops the walk, so no users are read.
                if (newRoom && !category.isEmpty()) {
                    s_.RoomName = newName;
                    users_.ClearRoom();
                } else if (newRoom) {
                    stopped = true;
                    break;
                }
                // m is the user count when key 108 appears. With an emptied list it is 0, so the
                // users are added quietly and gathered into met; otherwise each user gets an
                // enters line.
                m = users_.Count();
                break;
            case 109: {
                if (value.isEmpty())
                    break;
                // Nicknames keep the UTF-8 they come in; the view reads them as such.
                const QByteArray nick = FindYmsgField(141, f_, i, 109);
                if (m < 1) {
                    if (!users_.IsRoomUser(value))
                        users_.AddUserName(value, nick);
                    met.append(value);
                } else {
                    // Once an ignored user appears, every later one is hidden as well.
                    hideRest = hideRest || Ignored(value.toLower());
                    display_.entersMsg(value, hideRest || quietMoves, nick);
                }
                lastUser = value;
                break;
            }
            default:
                break;
            }
            if (!stopped)
                i += 2;
        }
        // Runs for any new room, including one whose walk was stopped.
        if (newRoom)
            EnteredRoom(met);
    }

    void EnteredRoom(const QList<QByteArray>& met)
    {
        const QByteArray room = s_.RoomName;
        // For "Lobby:12" (8 characters) the search starts at 3, finds the colon at 5, and gives
        // base "Lobby" and number 12. Names under 7 characters are searched from 0, and without a
        // colon nothing is changed.
        const qsizetype from = room.size() < 7 ? 0 : room.size() - 5;
        const qsizetype colon = room.indexOf(':', from);
        if (colon < 0)
            return;
        s_.RoomBase = room.left(colon);
        s_.RoomNumber = static_cast<qint16>(room.mid(colon + 1).toInt());
        s_.RoomCaption = room;
        s_.LastRoomRequest = room;
        emit display_.RoomCaptionChanged(room);
        if (!s_.MessengerRoomTopic.isEmpty()) {
            display_.DisplaySimpleText(
                nullptr, s_.MessengerRoomTopic, display_.Colors().windowText, "Arial", 11, {.noSmileys = true});
        }
        hand_.AddRoomtoHistory(room);
        display_.SetRoomDescription({});
        display_.getRoomstats(met.join(", "));
    }

    void UsersLeaving()
    {
        bool hidden = false;
        const bool show = client_.Settings().ReadInt(Setting::Movement) == 0;
        // As in RoomJoined, hiding sticks after the first ignored name. Every name leaves the user
        // list whether or not it is shown, and a followed user is gone after.
        for (const QByteArray& name : All(109)) {
            if (name.isEmpty())
                continue;
            hidden = hidden || Ignored(name.toLower());
            if (show && !hidden) {
                display_.DisplayText(
                    name, "<b><font color=#" + ColorToHex(display_.Colors().leaves) + ">leaves", MsgKind::Movement);
            }
            users_.RemoveUserFromRoom(name);
            if (!s_.FollowedUser.isEmpty() && SameName(s_.FollowedUser, name))
                hand_.GotoUser(name);
        }
    }

    bool Invitation()
    {
        s_.CurrentMessage.kind = 23;
        const QByteArray room = First(104);
        const QByteArray inviter = First(119);
        // With no inviter, the packet counts as handled but nothing is shown.
        if (inviter.isEmpty())
            return true;
        if (Ignored(inviter.toLower()) || Floods(inviter))
            return false;
        hand_.ProcessInvite(inviter, room, inviter + " invites you to " + room + "\r\n" + First(117), First(129));
        return true;
    }

    void LeftChat()
    {
        if (client_.Connection().IsConnected())
            emit client_.StatusLine("<font color=#0000CD>*** You have logged out of chat ***");
        client_.Connection().Close();
    }

    bool RoomText()
    {
        const QByteArray sender = First(109);
        QByteArray text = First(117);
        // Only "1" is talk; any other value, including none, is an emote.
        const int kind = First(124) == "1" ? MsgKind::Talk : MsgKind::Emote;
        s_.CurrentMessage = {kind, sender, text};
        // One's own lines were shown when they were sent.
        if (!sender.isEmpty() && SameName(sender, s_.Alias))
            return false;
        if (!sender.isEmpty()) {
            if (Ignored(sender.toLower()))
                return false;
            users_.MarkUserActive(sender);
        }
        // A line with no sender still goes through the flood check and the filter.
        if (Floods(sender))
            return false;
        text = users_.Filters().FilterText(sender, text);
        if (text.isEmpty())
            return false;
        display_.SoundHook().PlayEmbeddedSounds(text);
        display_.DisplayText(sender, text, kind);
        return true;
    }

    const MessengerRoad& road_;
    SessionContext& client_;
    VovuSession& s_;
    DisplayPipeline& display_;
    RoomUserList& users_;
    MessengerHandoffs& hand_;
    MessengerState& st_;
    const quint8 service_;
    const Fields& f_;
    const QByteArray& sessionId_;
};

} // namespace

void DispatchYmsgPacket(const MessengerRoad& road, const YmsgPacket& packet)
{
    Dispatcher(road, packet).Run();
}

QByteArray PresenceNotice(int state, const QByteArray& text)
{
    static constexpr const char* kAway[] = {"Be Right Back", "Busy", "Not At Home", "Not At My Desk",
        "Not In The Office", "On The Phone", "On Vacation", "Out To Lunch", "Stepped Out"};
    // 0 and -1 are online and offline, and 1 to 9 index the table, so 2 gives " is away (Busy)".
    // Any other state shows the given text.
    if (state == 0)
        return " is online";
    if (state == -1)
        return " has gone offline";
    if (state >= 1 && state <= 9)
        return QByteArray(" is away (") + kAway[state - 1] + ')';
    return " is away (" + text + ')';
}

void UpdateBuddyPresence(const MessengerRoad& road, const QByteArray& name, int state, const QByteArray& text)
{
    if (name.isEmpty())
        return;
    SessionContext& client = road.session;
    const QByteArray key = name.toLower();
    // The map is keyed in lowercase. A repeated online or offline state for the same name is
    // silent, while away states always pass.
    const bool online = state != -1;
    // A first word about a buddy counts as a change; a repeat of the same online or offline
    // word changes nothing and says nothing.
    const auto flag = road.state.buddyOnline.constFind(key);
    if (flag != road.state.buddyOnline.cend() && *flag == online && (state == 0 || state == -1))
        return;
    // Known names are always updated; new names stop being remembered at kMaxBuddyPresence.
    if (flag != road.state.buddyOnline.cend() || road.state.buddyOnline.size() < MessengerState::kMaxBuddyPresence)
        road.state.buddyOnline.insert(key, online);
    else
        qCWarning(lcPeople, "presence of more than %lld names: a new name is not remembered",
            static_cast<long long>(MessengerState::kMaxBuddyPresence));

    const QByteArray notice = PresenceNotice(state, text);
    // Scripted runs see presence here whether or not the view shows it.
    qCDebug(lcPeople, "buddy %s%s", name.constData(), notice.constData());
    KeyedCollection& table = client.OnlineBuddies();
    const bool highlight = client.Settings().ReadInt(Setting::HighlightBuddies) > 0;
    // The table is keyed by the name as given. mid(9) keeps the away text in parentheses: " is
    // away (Busy)" stores "(Busy)". An offline state for an unknown name adds nothing.
    if (table.Exists(name)) {
        if (state == -1) {
            if (highlight)
                road.users.SetHighlight(name, false);
            table.Remove(name);
        } else if (state == 0) {
            table.SetItem(name, QVariant::fromValue(QList<QByteArray>{name, "0", {}}));
            if (highlight)
                road.users.SetHighlight(name, true);
        } else {
            table.SetItem(name, QVariant::fromValue(QList<QByteArray>{name, QByteArray::number(state), notice.mid(9)}));
        }
    } else if (state >= 0) {
        table.Add(name,
            QVariant::fromValue(
                QList<QByteArray>{name, QByteArray::number(state), state > 0 ? notice.mid(9) : QByteArray()}));
        if (state == 0 && highlight)
            road.users.SetHighlight(name, true);
    }
    // The refresh, the notice and the speech run even when the table did not change.
    road.handoffs.RefreshOnlineList();

    const MemIniFile& ini = client.Settings();
    ShowBuddyNotice(client, road.display, name, notice);
    if (!ini.ReadBool(Setting::DisableAgent) && ini.ReadInt(Setting::BuddyRead) > 0)
        road.display.SpeechHook().MSAgentSpeak(name + notice, {}, true);
}

void ShowBuddyNotice(SessionContext& client, DisplayPipeline& display, const QByteArray& name, const QByteArray& notice)
{
    const MemIniFile& ini = client.Settings();
    // A non-zero BuddyMovement setting hides the notice; the window-text colour setting maps to
    // colour 0.
    if (ini.ReadInt(Setting::BuddyMovement) != 0)
        return;
    const QByteArray setting = ini.Read(Setting::ColorBdy);
    const ColorNumber body = setting == Setting::kWindowText ? 0 : ResolveColorSetting(setting, 0);
    const QByteArray hex = ColorToHex(body);
    Notice(display,
        "<font face=\"" + display.DisplayFace() + "\" color=\"#" + hex + "\" size=\"" +
            QByteArray::number(display.DisplaySize()) + "\" >Your buddy <font color=\"#0000FF\">" + name +
            "<font color=#" + hex + '>' + notice);
}

QByteArray YmsgErrorText(int code)
{
    // 16 and -16 share one text. Other codes get the generic line, so -20 gives "Error -20. Please
    // try logging on again".
    switch (code) {
    case 16:
    case -16:
        return "You are already in the room.";
    case -11:
        return "That person is not online.";
    case -15:
        return "Error: Cannot Join Room. Please try another room.";
    case -2:
        return "Room creation failed.";
    case -35:
        return "Error: Cannot Join Room - Room is Full. Please try another room.";
    case -33:
        return "Error: Cannot Join Room - Room is Private. Please try another room.";
    default:
        return "Error " + QByteArray::number(code) + ". Please try logging on again";
    }
}

void ShowYmsgError(const MessengerRoad& road, int code)
{
    Notice(road.display, YmsgErrorText(code));
}

QByteArray ServerName(const VovuSession& s)
{
    return s.ServerHost + ':' + QByteArray::number(s.ServerPort);
}

void EndLogon(const MessengerRoad& road, const QByteArray& reason)
{
    // refused is set before the close, so Disconnected returns early and no reconnect follows.
    road.state.refused = true;
    emit road.session.StatusLine("<b><font color=#FF0000>*** " + reason + " The connection is closed.");
    road.session.Connection().Close();
    road.session.Ui().Inform(QStringLiteral("VesperVovu"),
        QString::fromLatin1(reason) + QStringLiteral(" Check the server and port, or choose another server."), true);
    emit road.session.LogonDialogWanted();
}

void UpdateWebcamMark(SessionContext& session, RoomUserList& users, const QByteArray& name, qint32 capabilities)
{
    const QByteArray key = name.toLower();
    if (users.Ignore().Value(key) == UserIgnore::kIgnored)
        return;
    bool ok = false;
    const QByteArray current = users.GetUserAttribute(key, "capabilities");
    // A stored value that is missing or not a number counts as -1.
    qint64 old = current.trimmed().toLongLong(&ok);
    if (!ok)
        old = -1;
    int icon = 0;
    // Without an earlier value, only the four listed exact values set an icon. Otherwise a change
    // of +16 sets the webcam icon and -16 the other, so 1088 to 1104 sets the webcam icon; any
    // other change sets nothing.
    if (old < 1) {
        if (capabilities == 1088 || capabilities == 33856)
            icon = kIconNoWebcam;
        else if (capabilities == 1104 || capabilities == 33872)
            icon = kIconWebcam;
    } else {
        const qint64 difference = qint64(capabilities) - old;
        icon = difference == 16 ? kIconWebcam : difference == -16 ? kIconNoWebcam : 0;
    }
    if (icon == 0)
        return;
    users.SetUserIcon(key, icon);
    users.SetUserAttribute(key, "webcam", icon == kIconWebcam ? "1" : "0");
}

void LoadYahooBuddies(const MessengerRoad& road, const QByteArray& text)
{
    // The groups are replaced wholesale. The identities are overwritten only when the text has
    // some, and the handoff rebuilds its table from the new groups.
    const BuddyListText list = ParseBuddyListText(text);
    road.state.buddies.clear();
    road.state.buddies = list.groups;
    if (!list.identities.isEmpty())
        road.session.Session().MessengerIdentities = list.identities;
    road.handoffs.LoadYahooBuddies(road.state.buddies);
}
