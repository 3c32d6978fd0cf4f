/*
 * Speaks the messenger protocol at this TCP door. Each connection gets a YmsgMember, created in
 * Opened and removed in Closed, and the hub calls it back to send room, buddy and message events
 * as key-value packets built by Out. Packet routes what arrives: before sign-in it takes only the
 * handshake, the challenge request, the answer and a cookie logon, and both sign-in paths end in
 * Admit, which signs the member in at the hub and sends the buddy list. After that, SignedInPacket
 * turns each service number into a hub call. An answer counts only after a challenge, and each
 * challenge is consumed by the first answer.
 */
#include "server/YmsgDoor.h"

#include "common/Fields.h"
#include "server/Hub.h"
#include "wire/YCHT.h"
#include "wire/YMSG.h"

#include <QRandomGenerator>
#include <QSet>

namespace {

// The server's version word; clients read only the zero byte that starts it.
const QByteArray VersionBytes("\x00\x0A\x00\x00", 4);
// Clients file buddies of a messenger add request under this group when none is given.
constexpr QByteArrayView DefaultGroup = "Vovu Friends";
// Count of characters in ChallengeAlphabet (26 + 26 + 10), so a random index below it always lands
// on a letter or digit.
constexpr int MaxChallengeAlphabet = 62;
const char ChallengeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Comparison form of a user name: trimmed and lowercased, so " Alice " and "alice" both give
// "alice". Every name check and hub key in this file goes through it.
QByteArray Key(QByteArrayView name)
{
    return name.trimmed().toByteArray().toLower();
}

QByteArray One(int key, const Fields& f)
{
    return FindYmsgField(key, f);
}

QByteArray NewChallenge()
{
    // Twenty-four characters, each drawn on its own from the system random generator.
    QByteArray c(24, 'A');
    for (char& ch : c)
        ch = ChallengeAlphabet[QRandomGenerator::system()->bounded(MaxChallengeAlphabet)];
    return c;
}

QByteArray NewSessionId()
{
    QByteArray id(4, '\0');
    const quint32 n = QRandomGenerator::system()->generate() | 1; // never all zero
    // Writes the number most significant byte first: i = 0 takes bits 31..24 and i = 3 takes bits
    // 7..0.
    for (int i = 0; i < 4; ++i)
        id[i] = static_cast<char>(n >> (24 - 8 * i));
    return id;
}

} // namespace

using Pairs = QList<std::pair<int, QByteArray>>;

// A user signed in at the messenger door.
class YmsgMember : public Member {
public:
    YmsgMember(YmsgDoor& door, ServerClient* c) : sessionId(NewSessionId()), door_(door), c_(c) { }

    ServerClient* Client() const { return c_; }
    void Send(quint8 service, const Pairs& fields) { c_->Send(door_.Out(service, sessionId, fields)); }

    void RoomEntered(const Room& room) override
    {
        // A second entry into the room already on screen only gets the client's error code, with
        // no second member list.
        if (shownRoom_ == &room) {
            Send(152, {{114, "-16"}}); // "You are already in the room."
            return;
        }
        shownRoom_ = &room;
        // Key 128 must come before 108: the client takes a new room only with a category seen.
        Pairs out{{104, room.name}, {105, room.topic}, {128, QByteArray::number(room.category > 0 ? room.category : 1)},
            {129, room.id}, {61, "0"}, {108, QByteArray::number(room.members.size())}};
        // Each member is sent twice, under keys 109 and 141, and the count under 108 matches the
        // number of pairs that follow.
        for (const Member* m : room.members) {
            out.append({109, m->name});
            out.append({141, m->name});
        }
        Send(152, out);
    }
    void RoomFull(const QByteArray&) override { Send(152, {{114, "-35"}}); }
    void UserArrived(const Room& room, const Member& who) override
    {
        // The count sent is room.members.size() plus one, so with three members listed the packet
        // carries "4".
        Send(152,
            {{104, room.name}, {108, QByteArray::number(room.members.size() + 1)}, {109, who.name}, {141, who.name}});
    }
    void UserLeft(const Room& room, const Member& who) override { Send(155, {{104, room.name}, {109, who.name}}); }
    void LeftRoom() override { shownRoom_ = nullptr; }
    void Line(const Room& room, const Member& from, const QByteArray& text, bool emote, const QByteArray&) override
    {
        // Compares addresses: only the same member object is skipped, not another session with the
        // same name.
        if (&from == this) // the client shows its own lines as it sends them
            return;
        // Key 124 carries "2" for an emote and "1" for a plain line; SignedInPacket reads the same
        // key back the same way.
        Send(168, {{104, room.name}, {109, from.name}, {117, text}, {124, emote ? "2" : "1"}});
    }
    void UserAway(const Room&, const Member&) override { } // the messenger room has no away notices
    void PrivateMessage(
        const QByteArray& from, const QByteArray& text, const QList<QByteArray>&, qint64 sentAt) override
    {
        Send(6, {{5, name}, {4, from}, {14, text}, {15, QByteArray::number(sentAt)}});
    }
    void Invitation(const QByteArray& from, const Room& room, const QByteArray& text) override
    {
        Send(157, {{104, room.name}, {117, text}, {118, name}, {119, from}, {129, room.id}});
    }
    void InviteSent(const QByteArray&) override { } // the client confirms by itself
    void Notice(const QByteArray&) override { }     // the messenger has no notice line
    // The client learns it is out of the room as it learns of anyone leaving.
    void RemovedFrom(const Room& room, const QByteArray&) override { Send(155, {{104, room.name}, {109, name}}); }
    void BuddyPresence(const QByteArray& buddy, bool online, const AwayState& state) override
    {
        // Three packets by case: offline sends service 2; online with status 0 sends service 1;
        // any other status sends service 3. Status 10 goes out as 99, the reverse of SetState, so
        // a stored 10 with text "lunch" is sent as 10="99", 19="lunch".
        if (!online) {
            Send(2, {{7, buddy}});
        } else if (state.status == 0) {
            Send(1, {{7, buddy}, {10, "0"}});
        } else {
            const int status = state.status == 10 ? 99 : state.status;
            Send(3, {{7, buddy}, {10, QByteArray::number(status)}, {19, state.text}, {47, "1"}});
        }
    }
    void BuddyRequest(const QByteArray& from, const QByteArray& message) override
    {
        Send(15, {{1, name}, {3, from}, {14, message}});
    }
    void BuddyRefused(const QByteArray& by, const QByteArray& reason) override { Send(15, {{3, by}, {14, reason}}); }
    void Replaced() override
    {
        // Sends the notice and then closes, so the old connection learns why it was dropped before
        // it ends.
        c_->SendAndClose(door_.Out(75, sessionId,
                             {{114, QByteArray::number(Ymsg::Replaced)}, {16, "Your name signed in again elsewhere."}}),
            "replaced by a new sign-in");
    }

    // Drawn at construction; every packet Out builds for this member carries it.
    QByteArray sessionId;
    QByteArray challenge;    // sent, not answered yet
    QByteArray challenged;   // the name it was sent for
    bool chatOnline = false; // entered chat (150)
    bool greeted = false;    // sent the handshake (76)
    const Room* shownRoom_ = nullptr;

private:
    // The door owns this member through members_, so both references live only as long as the
    // member's entry there.
    YmsgDoor& door_;
    ServerClient* c_;
};

YmsgDoor::YmsgDoor(ServerContext& context, QObject* parent)
    : TcpDoor(
          context, "YMSG",
          [] {
              static const FrameLayout layout{
                  QByteArrayView("YMSG"), 20, 8}; // clients write their version after the tag
              return layout;
          }(),
          parent)
{ }

// Each remaining member is forgotten at the hub before members_ destroys it.
YmsgDoor::~YmsgDoor()
{
    for (auto& [c, m] : members_)
        context_.hub.Forget(m.get());
}

// Each field is written as its decimal key, the separator, the value and the separator again, in
// the order given, so {{1,"bob"}} gives "1", separator, "bob", separator. If the packet cannot be
// built, the result is empty.
QByteArray YmsgDoor::Out(quint8 service, const QByteArray& sessionId, const Pairs& fields) const
{
    QByteArray body;
    for (const auto& [key, value] : fields)
        body += QByteArray::number(key) + FieldSeparator.toByteArray() + value + FieldSeparator.toByteArray();
    return BuildYmsgPacket(YmsgHeader{VersionBytes, sessionId}, service, body).value_or(QByteArray());
}

QByteArray YmsgDoor::Probe(ServerClient* c) const
{
    const auto it = members_.find(c);
    // A connection without a member still gets a packet, with a session id of four zero bytes.
    return Out(24, it == members_.end() ? QByteArray(4, '\0') : it->second->sessionId, {});
}

QByteArray YmsgDoor::FloodPacket(ServerClient* c) const
{
    const auto it = members_.find(c);
    return Out(75, it == members_.end() ? QByteArray(4, '\0') : it->second->sessionId,
        {{114, "-1"}, {16, "You were disconnected for flooding."}});
}

QByteArray YmsgDoor::TooLongPacket(ServerClient* c) const
{
    const auto it = members_.find(c);
    return Out(75, it == members_.end() ? QByteArray(4, '\0') : it->second->sessionId,
        {{114, QByteArray::number(Ymsg::BadName)},
            {16,
                "That sign-in is too long: a user name has at most " +
                    QByteArray::number(config_.limits.maxNameLength) + " characters."}});
}

void YmsgDoor::Opened(ServerClient* c)
{
    // The member exists from the moment the connection opens, before any sign-in.
    members_.emplace(c, std::make_unique<YmsgMember>(*this, c));
}

void YmsgDoor::Closed(ServerClient* c, const QByteArray&)
{
    const auto it = members_.find(c);
    if (it == members_.end())
        return;
    // Signs out before erasing, because erasing destroys the member the hub was given.
    context_.hub.SignOut(it->second.get());
    members_.erase(it);
}

void YmsgDoor::RefuseAtOnce(YmsgMember& m, int code, const QByteArray& reason)
{
    Log(m.Client(), "sign-in refused: " + reason);
    m.Client()->SendAndClose(Out(75, m.sessionId, {{114, QByteArray::number(code)}, {16, reason}}), "sign-in refused");
}

void YmsgDoor::Packet(ServerClient* c, const QByteArray& packet)
{
    const auto it = members_.find(c);
    if (it == members_.end())
        return;
    YmsgMember& m = *it->second;
    const YmsgPacket p = ReadYmsgPacket(packet);
    // Before sign-in, services other than 76, 87, 84 and 30 are dropped without an answer.
    if (!c->signedIn) {
        if (p.service == 76) {
            m.greeted = true;
            m.Send(76, {});
        } else if (p.service == 87 && config_.messengerHandshakeFirst && !m.greeted) {
            m.Send(87, {});
        } else if (p.service == 87) {
            Challenge(m, One(1, p.fields));
        } else if (p.service == 84) {
            Answer(m, p.fields);
        } else if (p.service == 30) {
            CookieLogon(m, p.fields);
        }
        return;
    }
    SignedInPacket(m, p.service, p.fields);
}

void YmsgDoor::Challenge(YmsgMember& m, const QByteArray& name)
{
    const QByteArray problem = SignInProblem(m.Client(), name);
    if (!problem.isEmpty()) {
        // A name that passes ValidUserName but still has a problem is answered as locked out; any
        // other name is answered as a bad name.
        RefuseAtOnce(m, ValidUserName(name, config_.limits.maxNameLength) ? Ymsg::LockedOut : Ymsg::BadName, problem);
        return;
    }
    // The configured generator, when set, replaces the random one.
    m.challenge = config_.challenge ? config_.challenge() : NewChallenge();
    m.challenged = name;
    m.Send(87, {{1, name}, {94, m.challenge}, {13, "0"}});
}

void YmsgDoor::Answer(YmsgMember& m, const Fields& f)
{
    // An answer with no pending challenge is ignored.
    if (m.challenge.isEmpty())
        return;
    const QByteArray name = m.challenged;
    // Clearing the challenge before checking means a failed or repeated answer cannot be retried
    // against it; a new 87 is needed.
    const QByteArray challenge = std::exchange(m.challenge, {});
    if (Key(One(0, f)) != Key(name)) {
        RefuseAtOnce(m, Ymsg::BadName, "The answer names another user.");
        return;
    }
    // With no accounts configured, a matching name alone is admitted.
    if (config_.accounts) {
        const bool right = config_.accounts->VerifyMessenger(name, challenge, One(6, f), One(96, f));
        if (!right) {
            // Unlike RefuseAtOnce, this goes through Refuse, and the log says whether the password
            // was wrong or the name has no messenger keys; the client gets the same text in both
            // cases.
            Refuse(m.Client(), name,
                Out(75, m.sessionId,
                    {{114, QByteArray::number(Ymsg::WrongPassword)}, {16, "Wrong user name or password."}}),
                (config_.accounts->HasMessengerKeys(name) ? "wrong password for " : "no messenger keys for ") + name);
            return;
        }
    }
    Admit(m, name, false);
}

void YmsgDoor::CookieLogon(YmsgMember& m, const Fields& f)
{
    const QByteArray name = One(0, f);
    const QByteArray problem = SignInProblem(m.Client(), name);
    if (!problem.isEmpty()) {
        RefuseAtOnce(m, ValidUserName(name, config_.limits.maxNameLength) ? Ymsg::LockedOut : Ymsg::BadName, problem);
        return;
    }
    // The cookie in field 6 must belong to exactly this name, compared in Key form.
    const auto owner = context_.hub.CookieUser(One(6, f));
    if (!owner || *owner != Key(name)) {
        Refuse(m.Client(), name,
            Out(75, m.sessionId,
                {{114, QByteArray::number(Ymsg::WrongPassword)},
                    {16, "Invalid Cookie: sign in on the web page again."}}),
            "wrong cookie for " + name);
        return;
    }
    Admit(m, name, true);
}

void YmsgDoor::Admit(YmsgMember& m, const QByteArray& name, bool dhtml)
{
    ServerClient* c = m.Client();
    // Reported to the gate before the hub is asked, so a sign-in the hub refuses as a name in use
    // still counts as a correct password at the gate.
    context_.gate.Succeeded(c->Address(), Key(name));
    m.name = name;
    m.key = Key(name);
    // A proven password (accounts on) takes the name over from a stale session; a cookie does not.
    if (context_.hub.SignIn(&m, !dhtml && config_.accounts.has_value()) != Hub::SignInResult::Ok) {
        // The key set above is cleared so the refused member no longer carries the name it was not
        // given.
        m.key.clear();
        RefuseAtOnce(m, Ymsg::NameInUse, "That name is already in use.");
        return;
    }
    c->MarkSignedIn();
    Log(c, "signed in as " + name + " (messenger)");
    // A cookie sign-in gets service 30 with the online buddies only; a password sign-in gets the
    // full list through SendBuddyList with 85.
    if (dhtml) {
        Pairs out{{0, name}, {1, name}};
        for (const Member* b : context_.hub.OnlineBuddies(m.key))
            out.append({7, b->name});
        m.Send(30, out);
    } else {
        SendBuddyList(m, 85);
    }
    m.Send(11, {{9, "0"}});
    context_.hub.Welcome(&m);
}

// The buddy list as group lines ("Group:a,b" and a line feed each), then the buddies online.
void YmsgDoor::SendBuddyList(YmsgMember& m, quint8 service)
{
    // groups keeps the order in which each group is first seen, and names maps each group to its
    // comma-joined buddies. Entries (Friends,a), (Work,b), (Friends,c) give
    // "Friends:a,c\nWork:b\n".
    QList<QByteArray> groups;
    QHash<QByteArray, QByteArray> names;
    for (const BuddyEntry& b : context_.hub.Buddies(m.key)) {
        // A group name cannot hold the list's own separators.
        QByteArray group = b.group;
        // For example, "A:B" becomes "A B". A group that is empty or only blanks falls back to
        // DefaultGroup.
        group.replace(':', ' ').replace(',', ' ').replace('\n', ' ').replace('\r', ' ');
        if (group.trimmed().isEmpty())
            group = DefaultGroup.toByteArray();
        if (!names.contains(group))
            groups.append(group);
        QByteArray& list = names[group];
        list += (list.isEmpty() ? "" : ",") + b.name;
    }
    QByteArray text;
    for (const QByteArray& g : groups)
        text += g + ':' + names.value(g) + '\n';
    // Service 10 skips the list packet and sends only the online buddies, under service 10 instead
    // of 1.
    if (service == 85) {
        m.Send(85, {{87, text}, {88, ""}, {89, m.name}});
    }
    Pairs online{{0, m.name}};
    QList<const Member*> away;
    for (const Member* b : context_.hub.OnlineBuddies(m.key)) {
        online.append({7, b->name});
        if (b->away.status != 0)
            away.append(b);
    }
    m.Send(service == 85 ? 1 : 10, online);
    // Sent after the online packet, so buddies that are away show their state after they show as
    // online.
    for (const Member* b : away)
        m.BuddyPresence(b->name, true, b->away);
}

void YmsgDoor::SetState(YmsgMember& m, quint8 service, const Fields& f)
{
    // Service 4 clears the away state whatever its fields hold.
    if (service == 4) {
        context_.hub.SetAway(&m, AwayState{});
        return;
    }
    // Keys 10 and 19, or (auto-away) the state number alone as the body.
    QByteArray state = One(10, f);
    if (state.isEmpty())
        state = f[0];
    bool ok = false;
    int status = state.toInt(&ok);
    // Anything other than a whole number from 0 to 99 is ignored. 99 is stored as 10, and only
    // status 10 keeps the text from key 19.
    if (!ok || status < 0 || status > 99)
        return;
    if (status == 99)
        status = 10;
    context_.hub.SetAway(&m, AwayState{status, status == 10 ? One(19, f) : QByteArray()});
}

void YmsgDoor::SignedInPacket(YmsgMember& m, quint8 service, const Fields& f)
{
    Hub& hub = context_.hub;
    switch (service) {
    case 3:
    case 4:
        SetState(m, service, f);
        break;
    case 6:
    case 32:
        hub.Private(&m, One(5, f), One(14, f));
        break;
    case 10:
        SendBuddyList(m, 10);
        break;
    case 85:
        SendBuddyList(m, 85);
        break;
    case 131: {
        // The same default group as in the list, so a buddy added without a group files where
        // SendBuddyList puts group-less entries.
        QByteArray group = One(65, f);
        if (group.isEmpty())
            group = DefaultGroup.toByteArray();
        const QByteArray buddy = One(7, f);
        // Only an added buddy is confirmed; the client adds the row on the confirmation alone.
        if (hub.AddBuddy(m.key, buddy, group, One(14, f)) == Hub::BuddyResult::Added)
            m.Send(131, {{1, m.name}, {7, buddy}, {65, group}, {66, "0"}});
        else
            Log(m.Client(), m.name + " could not add " + buddy.left(64) + " as a buddy");
        break;
    }
    case 132:
        if (hub.RemoveBuddy(m.key, One(7, f)))
            m.Send(132, {{1, m.name}, {7, One(7, f)}, {65, One(65, f)}, {66, "0"}});
        break;
    case 134:
        hub.RefuseBuddy(&m, One(7, f), One(14, f));
        break;
    case 150:
        m.chatOnline = true;
        m.Send(150, {{1, m.name}, {109, m.name}});
        break;
    case 151: {
        // Joins whichever room the named user is in; a user not found or not in a room gets error
        // -11.
        const Member* target = hub.Find(One(109, f));
        if (target && target->room)
            hub.Join(&m, target->room->name);
        else
            m.Send(151, {{114, "-11"}});
        break;
    }
    case 152: {
        QByteArray room = One(104, f);
        if (room.isEmpty())
            break;
        hub.Join(&m, room);
        break;
    }
    case 157:
        hub.Invite(&m, One(118, f), One(117, f));
        break;
    case 160:
        hub.Leave(&m);
        // Clearing shownRoom_ here lets a later entry into the same room send the full member list
        // again.
        m.shownRoom_ = nullptr;
        m.chatOnline = false;
        m.Send(160, {{1, m.name}});
        break;
    case 168:
        // Lines from a member in no room are dropped.
        if (m.room)
            hub.Say(&m, One(117, f), One(124, f) == "2");
        break;
    case 169: {
        bool ok = false;
        const int category = One(128, f).toInt(&ok);
        QByteArray why;
        // A category that does not parse as a number is passed as 0; RoomEntered later shows any
        // category that is not positive as 1.
        const Room* room = hub.CreateUserRoom(One(104, f), One(105, f), m.key, ok ? category : 0, &why);
        if (room) {
            hub.Join(&m, room->name);
        } else {
            Log(m.Client(), m.name + " could not open a room: " + why);
            m.Send(169, {{114, "-2"}});
        }
        break;
    }
    case 31:
        // Service 31 drops the connection at once, with no reply.
        m.Client()->Drop("logged off");
        break;
    default:
        break; // pings (161) and anything unknown
    }
}
