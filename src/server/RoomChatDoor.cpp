/*
 * Implements the VCHT and YCHT room-chat doors on top of the shared hub. Opened creates a
 * RoomChatMember for each connection before sign-in. Packet decodes the type and fields, accepts
 * only a login until the client is marked signed in, and then hands each request to the hub. The
 * hub reports back through the member's overrides, which build tagged packets with the door's Out.
 * Closed signs the member out and drops it, and the destructor makes the hub forget any members
 * still held.
 */
#include "server/RoomChatDoor.h"

#include "common/Fields.h"
#include "server/Hub.h"
#include "server/VchtWire.h"
#include "wire/YCHT.h"

#include <QSet>
#include <algorithm>

using namespace Vcht;

namespace {

// The client answers exactly this text with a retry or a question.
constexpr QByteArrayView RoomFullText = "That room is full.  Try a similar room?";
// The client takes a room entry for its own only when this stands in field 2.
constexpr QByteArrayView OwnEntryMarker = "/ad.html";
// The buddy notice code for "is online" / "is offline".
constexpr QByteArrayView OnlineCode = "3";
// The group the client files buddies of this protocol under.
constexpr QByteArrayView DefaultGroup = "Vovu Friends";

// Trims and lowercases, so " Bob " and "BOB" share the key "bob".
QByteArray Key(QByteArrayView name)
{
    return name.trimmed().toByteArray().toLower();
}

// "word rest" -> word in lower case and the rest, trimmed.
std::pair<QByteArray, QByteArray> SplitWord(QByteArrayView line, char separator)
{
    // Without a separator the whole line is the word and the rest is empty. For example, "join
    // Lobby:3" gives {"join", "Lobby:3"}.
    const qsizetype cut = line.indexOf(separator);
    if (cut < 0)
        return {Key(line), {}};
    return {Key(line.first(cut)), line.sliced(cut + 1).trimmed().toByteArray()};
}

} // namespace

// A user signed in at a room-chat door, speaking that door's packets.
class RoomChatMember : public Member {
public:
    RoomChatMember(RoomChatDoor& door, ServerClient* c) : door_(door), c_(c) { }

    ServerClient* Client() const { return c_; }
    void Send(RoomPacket type, const QList<QByteArray>& fields) { c_->Send(door_.Out(type, fields)); }

    void RoomEntered(const Room& room) override
    {
        // The names of the room: YCHT clients split them at 0x01, VCHT clients at the comma.
        const QByteArray separator = door_.IsVcht() ? ", " : "\x01";
        QByteArray names;
        for (const Member* m : room.members) {
            if (!names.isEmpty())
                names += separator;
            names += m->name;
        }
        // For two members, Ann and Bob, a VCHT client gets "Ann, Bob" and the count "2". The
        // marker in field 2 makes the client take the entry as its own.
        Send(RoomPacket::Join,
            {room.name, room.topic, OwnEntryMarker.toByteArray(), "0", names, QByteArray::number(room.members.size())});
    }
    void RoomFull(const QByteArray& asked) override { Send(RoomPacket::Join, {RoomFullText.toByteArray(), asked}); }
    void UserArrived(const Room& room, const Member& who) override
    {
        // Topic and marker are left empty so the client treats this as someone else's entry, not
        // its own.
        Send(RoomPacket::Join, {room.name, "", "", "0", who.name});
    }
    void UserLeft(const Room& room, const Member& who) override { Send(RoomPacket::Leave, {room.name, who.name}); }
    void Line(
        const Room& room, const Member& from, const QByteArray& text, bool emote, const QByteArray& avatar) override
    {
        QList<QByteArray> out{room.name, from.name, text};
        // Only a null avatar is left out; the relay passes a null one when the client sent no
        // avatar field, while an empty one still adds an empty field.
        if (!avatar.isNull())
            out.append(avatar);
        Send(emote ? RoomPacket::Emote : RoomPacket::Talk, out);
    }
    void UserAway(const Room& room, const Member& who) override
    {
        Send(RoomPacket::Away, {who.name, room.name, QByteArray::number(who.away.status), who.away.text});
    }
    void PrivateMessage(const QByteArray& from, const QByteArray& text, const QList<QByteArray>& extra, qint64) override
    {
        // The sender stands in fields 0 and 1: the client reads field 0 as the correspondent
        // and applies its ignore and filter rules to field 1.
        Send(RoomPacket::PrivateMessage, QList<QByteArray>{from, from, text} + extra);
    }
    void Invitation(const QByteArray& from, const Room& room, const QByteArray& text) override
    {
        Send(RoomPacket::Invite, {text, room.name, from});
    }
    void InviteSent(const QByteArray& to) override
    {
        Send(RoomPacket::Invite, {to + " has been invited to join this room"});
    }
    void Notice(const QByteArray& text) override { Send(RoomPacket::ServerNotice, {text}); }
    void RemovedFrom(const Room& room, const QByteArray& by) override
    {
        Notice("You were removed from " + room.name + " by " + by + '.');
    }
    void BuddyPresence(const QByteArray& buddy, bool online, const AwayState&) override
    {
        // The client announces every arrival it is told of: only changes go out.
        const QByteArray key = Key(buddy);
        // Only changes are sent. The first online report adds the key and sends "1"; further
        // online reports, such as state changes, send nothing; going offline removes the key and
        // sends "0". The away state is not shown.
        if (online == shownOnline_.contains(key))
            return;
        if (online)
            shownOnline_.insert(key);
        else
            shownOnline_.remove(key);
        Send(RoomPacket::BuddyList, {online ? "1" : "0", buddy, OnlineCode.toByteArray()});
    }
    void BuddyRequest(const QByteArray& from, const QByteArray& message) override
    {
        Notice(from + " added you as a buddy" + (message.isEmpty() ? QByteArray(".") : ": " + message));
    }
    void BuddyRefused(const QByteArray& by, const QByteArray& reason) override
    {
        Notice(by + " refused your buddy request" + (reason.isEmpty() ? QByteArray(".") : ": " + reason));
    }
    void Replaced() override
    {
        c_->SendAndClose(
            door_.Out(RoomPacket::LoggedOut, {"Your name signed in again elsewhere; this session is closed."}),
            "replaced by a new sign-in");
    }

private:
    RoomChatDoor& door_;
    ServerClient* c_;
    QSet<QByteArray> shownOnline_;
};

RoomChatDoor::RoomChatDoor(ServerContext& context, bool vcht, QObject* parent)
    : TcpDoor(context, vcht ? "VCHT" : "YCHT", RoomChatLayout(vcht), parent), vcht_(vcht)
{ }

RoomChatDoor::~RoomChatDoor()
{
    // The members are still signed in to the hub at this point; Forget is used rather than
    // SignOut.
    for (auto& [c, m] : members_)
        context_.hub.Forget(m.get());
}

QByteArray RoomChatDoor::Out(RoomPacket type, const QList<QByteArray>& fields) const
{
    return TaggedPacket(vcht_, TypeByte(type), fields);
}

QByteArray RoomChatDoor::Probe(ServerClient*) const
{
    return Out(RoomPacket::Ping, {});
}

QByteArray RoomChatDoor::FloodPacket(ServerClient*) const
{
    return Out(RoomPacket::LoggedOut, {"You were disconnected for flooding."});
}

QByteArray RoomChatDoor::TooLongPacket(ServerClient*) const
{
    return Out(RoomPacket::LoggedOut,
        {"That sign-in is too long: a user name has at most " + QByteArray::number(config_.limits.maxNameLength) +
            " characters."});
}

void RoomChatDoor::Opened(ServerClient* c)
{
    // The member exists from the first byte, so Packet can find it when the login packet arrives.
    members_.emplace(c, std::make_unique<RoomChatMember>(*this, c));
}

void RoomChatDoor::Closed(ServerClient* c, const QByteArray&)
{
    const auto it = members_.find(c);
    if (it == members_.end())
        return;
    // The hub holds the member by pointer, so it is signed out before the unique_ptr frees it.
    context_.hub.SignOut(it->second.get());
    members_.erase(it);
}

void RoomChatDoor::Packet(ServerClient* c, const QByteArray& packet)
{
    const auto it = members_.find(c);
    if (it == members_.end())
        return;
    RoomChatMember& m = *it->second;
    const auto type = static_cast<RoomPacket>(TypeOf(packet));
    const Fields f = FieldsOf(packet);
    // The login is handled before the signed-in check; LogIn itself ignores a second login.
    if (type == RoomPacket::Login) {
        LogIn(m, f);
        return;
    }
    // Until sign-in succeeds, every other packet is dropped silently.
    if (!c->signedIn)
        return;
    Hub& hub = context_.hub;
    switch (type) {
    case RoomPacket::Join:
        hub.Join(&m, f[0]);
        break;
    case RoomPacket::Talk:
    case RoomPacket::Emote:
        Relay(m, type, f);
        break;
    case RoomPacket::PrivateMessage:
        PrivateMessage(m, f);
        break;
    case RoomPacket::Away:
        AwayState(m, f);
        break;
    case RoomPacket::Invite:
        hub.Invite(&m, f[0]);
        break;
    case RoomPacket::UserList:
        UserList(m, f);
        break;
    case RoomPacket::RoomList:
        RoomList(m, f);
        break;
    case RoomPacket::CommandLine:
        CommandLine(m, f);
        break;
    case RoomPacket::RoomCommand:
        RoomCommand(m, f);
        break;
    case RoomPacket::SystemCommand:
        m.Notice("System commands are not available on this server.");
        break;
    default:
        break; // pings and anything unknown
    }
}

bool RoomChatDoor::CookieMatches(const QByteArray& cookie, const QByteArray& key) const
{
    // The hub maps the cookie to a lower-case user key; the sign-in passes only if that key equals
    // the key of the name given.
    const auto owner = context_.hub.CookieUser(cookie);
    return owner && *owner == key;
}

void RoomChatDoor::LogIn(RoomChatMember& m, const Fields& f)
{
    ServerClient* c = m.Client();
    if (c->signedIn)
        return;
    const QByteArray& text = f[0];
    // The field holds "name" 0x01 "secret". For example, "Ann\x01pw" gives the name "Ann" and the
    // secret "pw"; without 0x01 the secret is empty.
    const qsizetype cut = text.indexOf('\x01');
    const QByteArray name = cut < 0 ? text : text.left(cut);
    const QByteArray secret = cut < 0 ? QByteArray() : text.mid(cut + 1);
    const QByteArray problem = SignInProblem(c, name);
    if (!problem.isEmpty()) {
        // Used only for the log prefix; the client receives the problem text alone.
        const bool badName = !ValidUserName(name, config_.limits.maxNameLength);
        Log(c, "sign-in refused: " + QByteArray(badName ? "bad name: " : "") + problem);
        c->SendAndClose(Out(RoomPacket::LoggedOut, {problem}), "sign-in refused");
        return;
    }
    const QByteArray key = name.toLower();
    // VCHT checks the password only when accounts are configured. YCHT always requires the cookie
    // to belong to this name.
    if (vcht_ ? config_.accounts && !config_.accounts->Verify(name, secret) : !CookieMatches(secret, key)) {
        Refuse(c, name,
            Out(RoomPacket::LoggedOut,
                {vcht_ ? "Wrong user name or password." : "Invalid Cookie: sign in on the web page again."}),
            (vcht_ ? "wrong password for " : "wrong cookie for ") + name);
        return;
    }
    // Recorded at the gate once the credentials pass, before the name-in-use check.
    context_.gate.Succeeded(c->Address(), key);
    m.name = name;
    m.key = key;
    // A proven password (accounts on) takes the name over from a stale session; a cookie does not.
    if (context_.hub.SignIn(&m, vcht_ && config_.accounts.has_value()) != Hub::SignInResult::Ok) {
        Log(c, "sign-in refused: name in use: " + name);
        // The sign-in did not take effect, so the key is cleared again; Closed still passes this
        // member to SignOut.
        m.key.clear();
        c->SendAndClose(Out(RoomPacket::LoggedOut, {"That name is already in use."}), "name in use");
        return;
    }
    c->MarkSignedIn();
    // The reply carries the signed-in name and the configured filter words.
    m.Send(RoomPacket::Login, {name, config_.filterWords});
    Log(c, "signed in as " + name);
    // Going through BuddyPresence records these buddies in shownOnline_, so later hub reports for
    // them are sent only on change.
    for (const Member* buddy : context_.hub.OnlineBuddies(key))
        m.BuddyPresence(buddy->name, true, buddy->away);
    context_.hub.Welcome(&m);
}

void RoomChatDoor::Relay(RoomChatMember& m, RoomPacket type, const Fields& f)
{
    // Field 0 is the room and the text, split at the first 0x01; field 1, if any, the avatar.
    const qsizetype cut = f[0].indexOf('\x01');
    if (cut < 0)
        return;
    context_.hub.Say(&m, f[0].mid(cut + 1), type == RoomPacket::Emote, f.size() > 1 ? f[1] : QByteArray());
}

void RoomChatDoor::PrivateMessage(RoomChatMember& m, const Fields& f)
{
    // Field 0 is "from" 0x01 "to" 0x01 text; the "from" part is not trusted.
    const QByteArray& text = f[0];
    const qsizetype first = text.indexOf('\x01');
    const qsizetype second = first < 0 ? -1 : text.indexOf('\x01', first + 1);
    if (second < 0)
        return;
    // For "Ann\x01Bob\x01hi" this sends "hi" to "Bob" from the signed-in member. The fields after
    // field 0 go along as extra.
    context_.hub.Private(&m, text.mid(first + 1, second - first - 1), text.mid(second + 1), f.list().mid(1));
}

void RoomChatDoor::AwayState(RoomChatMember& m, const Fields& f)
{
    const QByteArray& status = f[1];
    // The status must be one or two digits, so 0 to 99. Field 2 is the away text.
    const bool number = !status.isEmpty() && status.size() <= 2 &&
        std::all_of(status.begin(), status.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!number)
        return;
    context_.hub.SetAway(&m, ::AwayState{status.toInt(), f[2]});
}

void RoomChatDoor::UserList(RoomChatMember& m, const Fields& f)
{
    // For an unknown room, the requested name is echoed with an empty list. Names are joined by
    // commas for both doors.
    const Room* room = context_.hub.FindRoom(f[0]);
    QByteArray names;
    if (room) {
        for (const Member* other : room->members) {
            if (!names.isEmpty())
                names += ',';
            names += other->name;
        }
    }
    m.Send(RoomPacket::UserList, {room ? room->name : f[0], "", names});
}

void RoomChatDoor::RoomList(RoomChatMember& m, const Fields& f)
{
    // A title line, then "room" TAB "- " and the users CR LF for each room: their number, and the
    // first few names.
    constexpr qsizetype kNamesShown = 12;
    QByteArray text = "Rooms on this server\r\n";
    for (const auto& [key, room] : context_.hub.Rooms()) {
        text += room->name + "\t- " + QByteArray::number(room->members.size());
        for (qsizetype i = 0; i < room->members.size() && i < kNamesShown; ++i)
            text += (i == 0 ? ": " : ", ") + room->members[i]->name;
        if (room->members.size() > kNamesShown)
            text += ", ...";
        text += "\r\n";
    }
    m.Send(RoomPacket::RoomList, {f[0], "", text});
}

void RoomChatDoor::CommandLine(RoomChatMember& m, const Fields& f)
{
    // The argument is already trimmed, so "tell Bob hi there" sends "hi there". "tell Bob" alone,
    // or a line starting with a space after "tell", does nothing.
    const auto [word, argument] = SplitWord(f[0].trimmed(), ' ');
    Hub& hub = context_.hub;
    if (word == "join") {
        hub.Join(&m, argument);
    } else if (word == "goto") {
        hub.Goto(&m, argument);
    } else if (word == "tell") {
        // "tell USER TEXT", the private message of the YCHT client.
        const qsizetype cut = argument.indexOf(' ');
        if (cut > 0)
            hub.Private(&m, argument.left(cut), argument.mid(cut + 1));
    } else {
        m.Notice("That command is not available on this server.");
    }
}

void RoomChatDoor::RoomCommand(RoomChatMember& m, const Fields& f)
{
    // Only the word before 0x02 is lowercased; every word other than "buddy" goes to the hub
    // unchanged.
    const auto [word, argument] = SplitWord(f[0], '\x02');
    if (word != "buddy") {
        context_.hub.RoomCommand(&m, word, argument);
        return;
    }
    // "buddy" 0x02 "add NAME" or "remove NAME".
    const auto [action, name] = SplitWord(argument, ' ');
    if (action == "add") {
        // A request added here carries no message and is filed under DefaultGroup.
        switch (context_.hub.AddBuddy(m.key, name, DefaultGroup.toByteArray(), {})) {
        case Hub::BuddyResult::Added:
            m.Notice(name + " is on your buddy list.");
            break;
        case Hub::BuddyResult::Unknown:
            m.Notice("There is no user " + name + '.');
            break;
        case Hub::BuddyResult::Full:
            m.Notice("Your buddy list is full, or too many of your requests wait for users who are away.");
            break;
        case Hub::BuddyResult::ServerFull:
            m.Notice("This server cannot take more buddy requests now.");
            break;
        case Hub::BuddyResult::Self:
            m.Notice("You cannot be your own buddy.");
            break;
        }
    } else if (action == "remove") {
        // Nothing is reported when the hub removed nobody.
        if (context_.hub.RemoveBuddy(m.key, name))
            m.Notice(name + " is off your buddy list.");
    } else {
        m.Notice("Use buddy add NAME or buddy remove NAME.");
    }
}
