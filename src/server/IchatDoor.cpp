/*
 * Serves the iVovu door, a protocol of CRLF text lines. Each connection gets an IchatMember when
 * it opens, and the door keeps it in members_ by client until the connection closes, which signs
 * it out of the Hub. Before sign-in, lines are gathered into a block of <begin>, <username>,
 * <password> and <end>, and <end> runs the account and name checks. After sign-in, each line is a
 * command word that Order turns into a Hub call. The Hub answers through the IchatMember
 * overrides, which write the client's lines, passing user text through OneLine so it cannot start
 * a line of its own.
 */
#include "server/IchatDoor.h"

#include "server/Hub.h"
#include "server/StateStore.h"

#include <algorithm>

namespace {

// The prefix is sent before a room name in <newroom> and recognised in "goto", so "goto
// /world/rooms/Lobby" joins Lobby, while any other target is taken as a user to go to.
constexpr QByteArrayView RoomPath = "/world/rooms/";

// The user preferences: element and colour name, as the client reads them.
constexpr std::pair<const char*, const char*> Preferences[] = {
    {"say-message", "green"},
    {"tell-message", "yellow"},
    {"emote-message", "magenta"},
    {"enter-message", "cyan"},
    {"leave-message", "red"},
    {"info-message", "white"},
};

// The group buddies added at this door are filed under.
constexpr QByteArrayView BuddyGroup = "Vovu Friends";

// The social verbs the door acts out as emotes: "wave" alone, or "wave NAME" at someone.
struct Social {
    QByteArrayView word;
    QByteArrayView alone;
    QByteArrayView at; // followed by the name
};
// Looked up by the lower-cased command word, so "WAVE ann" becomes the emote "waves at ann", and a
// bare "wave" becomes "waves to the room".
constexpr Social Socials[] = {
    {"wave", "waves to the room", "waves at "},
    {"hug", "hugs everyone in the room", "hugs "},
    {"smile", "smiles", "smiles at "},
    {"laugh", "laughs out loud", "laughs with "},
    {"bow", "bows to the room", "bows to "},
    {"thank", "thanks everyone", "thanks "},
    {"wink", "winks", "winks at "},
    {"cheer", "cheers", "cheers for "},
    {"nod", "nods", "nods to "},
    {"grin", "grins", "grins at "},
};

// A user's text on one line: line ends and NULs become blanks, so nothing a user writes can
// start a line of its own.
QByteArray OneLine(QByteArrayView text)
{
    // Only these four bytes are replaced; every other byte, including other control bytes, passes
    // through unchanged.
    QByteArray out = text.toByteArray();
    for (char& ch : out)
        if (ch == '\r' || ch == '\n' || ch == '\0' || ch == '\x0e')
            ch = ' ';
    return out;
}

// The word at the start of a line and the rest after one blank.
std::pair<QByteArray, QByteArray> Split(const QByteArray& line)
{
    // Only the word is lower-cased and only the first blank splits, so "TELL Ann hi there" gives
    // {"tell", "Ann hi there"}, and a line with no blank gives the whole line lower-cased with an
    // empty rest.
    const qsizetype space = line.indexOf(' ');
    if (space < 0)
        return {line.toLower(), {}};
    return {line.left(space).toLower(), line.mid(space + 1)};
}

QByteArray Quoted(QByteArrayView style, const QByteArray& text)
{
    // The style opens and Reset closes inside the quotes, so the colour ends with the user's text.
    return "\"" + style.toByteArray() + OneLine(text) + Ichat::Reset.toByteArray() + '"';
}

} // namespace

// A user at the iVovu door.
class IchatMember : public Member {
public:
    // The client is not owned here; the door holds this member in members_ under the same client
    // and drops it when that client closes.
    IchatMember(ServerClient* c) : c_(c) { }

    ServerClient* Client() const { return c_; }
    void Send(const QByteArray& line) { c_->Send(line + "\r\n"); }

    void RoomEntered(const Room& room) override
    {
        Send("<newroom> " + RoomPath.toByteArray() + room.name);
        for (const Member* m : room.members)
            Send("<user>" + m->name);
    }
    void RoomFull(const QByteArray& asked) override { Send("Sorry, the room " + OneLine(asked) + " is full."); }
    void UserArrived(const Room&, const Member& who) override
    {
        Send("<enter>" + who.name);
        Send(who.name + ' ' + Ichat::EnterStyle.toByteArray() + "enters." + Ichat::Reset.toByteArray());
    }
    void UserLeft(const Room&, const Member& who) override
    {
        Send(who.name + ' ' + Ichat::LeaveStyle.toByteArray() + "leaves." + Ichat::Reset.toByteArray());
        Send("<leave>" + who.name);
    }
    void RemovedFrom(const Room& room, const QByteArray& by) override
    {
        Send("You were put out of " + room.name + " by " + by + '.');
        // The tag with an empty path follows the notice.
        Send("<newroom> ");
    }
    void Line(const Room&, const Member& from, const QByteArray& text, bool emote, const QByteArray&) override
    {
        // Emotes carry no quotes, and the sender's own line is told apart by address and read back
        // as "You say".
        if (emote)
            Send(from.name + ' ' + Ichat::EmoteStyle.toByteArray() + OneLine(text) + Ichat::Reset.toByteArray());
        else if (&from == this)
            Send("You say, " + Quoted(Ichat::SayStyle, text));
        else
            Send(from.name + " says, " + Quoted(Ichat::SayStyle, text));
    }
    void UserAway(const Room&, const Member&) override { } // iVovu rooms show no away states
    void PrivateMessage(const QByteArray& from, const QByteArray& text, const QList<QByteArray>&, qint64) override
    {
        Send(from + " tells you, " + Quoted(Ichat::TellStyle, text));
    }
    void Invitation(const QByteArray& from, const Room& room, const QByteArray&) override
    {
        Send(from + " invites you to " + room.name + '.');
    }
    void InviteSent(const QByteArray& to) override { Send("You invited " + to + '.'); }
    // Notices are the model's own words, but may quote a name or room someone typed.
    void Notice(const QByteArray& text) override { Send("Server: " + OneLine(text)); }
    void BuddyPresence(const QByteArray& buddy, bool online, const AwayState&) override
    {
        Send("Your buddy " + buddy + Ichat::Reset.toByteArray() +
            (online ? " is now online." : " has just logged off."));
    }
    void BuddyRequest(const QByteArray& from, const QByteArray& message) override
    {
        Send(from + " put you on their buddy list" + (message.isEmpty() ? "." : ": " + OneLine(message)));
    }
    void BuddyRefused(const QByteArray& by, const QByteArray&) override
    {
        Send(by + " does not want to be on your buddy list.");
    }
    // The old connection is sent the notice and closed when the same name signs in again with a
    // proven password.
    void Replaced() override
    {
        c_->SendAndClose("Your name signed in again elsewhere.\r\n", "replaced by a new sign-in");
    }

    // The sign-in block as it arrives.
    bool inBlock = false;
    // Filled by LogonLine from the latest tag line and read by LogIn at <end>.
    QByteArray userName;
    QByteArray password;
    // Set once by the welcome step in Order, so Hub::Welcome runs at most once per sign-in.
    bool welcomed = false; // the model has delivered what waited for the user

private:
    ServerClient* c_;
};

IchatDoor::IchatDoor(ServerContext& context, QObject* parent)
    : TcpDoor(
          context, "iVovu",
          [] {
              // No marker: text lines; a line longer than any packet the doors take is cut.
              static const FrameLayout layout{QByteArrayView(), 0, 0, 0xFFFF};
              return layout;
          }(),
          parent)
{ }

IchatDoor::~IchatDoor()
{
    // Forget rather than SignOut, so no buddies or rooms are told while the whole door goes down.
    for (auto& [c, m] : members_)
        context_.hub.Forget(m.get());
}

void IchatDoor::Opened(ServerClient* c)
{
    // The member exists from the first moment, so Packet and Closed can find it before sign-in.
    members_.emplace(c, std::make_unique<IchatMember>(c));
}

void IchatDoor::Closed(ServerClient* c, const QByteArray&)
{
    const auto it = members_.find(c);
    if (it == members_.end())
        return;
    // Also reached for a connection that never signed in, which SignOut accepts.
    context_.hub.SignOut(it->second.get());
    members_.erase(it);
}

// "<begin>" alone is a tag the client passes over.
QByteArray IchatDoor::Probe(ServerClient*) const
{
    return "<begin>\r\n";
}

QByteArray IchatDoor::FloodPacket(ServerClient*) const
{
    return "You were disconnected for flooding.\r\n";
}

QByteArray IchatDoor::TooLongPacket(ServerClient*) const
{
    return "<error> Invalid Logon: that line is too long.\r\n";
}

void IchatDoor::Packet(ServerClient* c, const QByteArray& packet)
{
    const auto it = members_.find(c);
    if (it == members_.end())
        return;
    // One leading 0x01 byte is dropped before the line is read, both before and after sign-in.
    QByteArray line = packet;
    if (line.startsWith('\x01'))
        line.remove(0, 1);
    // signedIn is set by MarkSignedIn in LogIn, which moves all later lines from the sign-in block
    // to commands.
    if (!c->signedIn)
        LogonLine(*it->second, line);
    else
        Order(*it->second, line);
}

void IchatDoor::LogonLine(IchatMember& m, const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    // A repeated <begin> restarts the block without clearing a name or password already given, and
    // lines outside a block are ignored.
    if (trimmed == "<begin>") {
        m.inBlock = true;
    } else if (!m.inBlock) {
        return;
    } else if (trimmed.startsWith("<username>")) {
        // 10 is the length of "<username>".
        m.userName = trimmed.mid(10).trimmed();
    } else if (trimmed.startsWith("<password>")) {
        // The password may hold blanks of its own: only the one after the tag goes.
        m.password = line.mid(line.indexOf("<password>") + 10);
        if (m.password.startsWith(' '))
            m.password.remove(0, 1);
    } else if (trimmed == "<end>") {
        m.inBlock = false;
        LogIn(m);
    }
}

void IchatDoor::LogIn(IchatMember& m)
{
    ServerClient* c = m.Client();
    const QByteArray name = m.userName;
    // The password is moved out of the member, so it is not kept after this attempt, whatever the
    // outcome.
    const QByteArray secret = std::exchange(m.password, {});
    const QByteArray problem = SignInProblem(c, name);
    if (!problem.isEmpty()) {
        Log(c, "sign-in refused: " + problem);
        c->SendAndClose("<error> Invalid Logon: " + problem + "\r\n", "sign-in refused");
        return;
    }
    // The password is checked only when accounts are configured; without them, any name that
    // passes SignInProblem signs in.
    if (config_.accounts && !config_.accounts->Verify(name, secret)) {
        Refuse(c, name, "<error> Invalid Logon: wrong user name or password.\r\n", "wrong password for " + name);
        return;
    }
    const QByteArray key = name.toLower();
    // Recorded once the password has passed, even if the Hub then finds the name in use.
    context_.gate.Succeeded(c->Address(), key);
    m.name = name;
    m.key = key;
    // With accounts, replace is true, so a proven password takes over a session already using the
    // name; without accounts, the second sign-in is refused with NameInUse.
    if (context_.hub.SignIn(&m, config_.accounts.has_value()) != Hub::SignInResult::Ok) {
        Log(c, "sign-in refused: name in use: " + name);
        // The key is cleared so this refused member no longer carries the name another member
        // holds when its close signs it out.
        m.key.clear();
        c->SendAndClose("<error> Invalid Logon: that name is already in use.\r\n", "name in use");
        return;
    }
    c->MarkSignedIn();
    Log(c, "signed in as " + name + " (iVovu)");
    m.Send("<serverversion> vesperserv " + QByteArray::number(VOVU_VERSION_MAJOR) + '.' +
        QByteArray::number(VOVU_VERSION_MINOR));
}

void IchatDoor::Order(IchatMember& m, const QByteArray& line)
{
    Hub& hub = context_.hub;
    const QByteArray trimmed = line.trimmed();
    // Tags of the sign-in block and the avatar setting are passed over once signed in.
    if (trimmed.isEmpty() || trimmed == "<begin>" || trimmed == "<end>" || trimmed.startsWith("<displayavatars>"))
        return;
    // What waited for the user goes out once the client can read it: after its preferences, or
    // with its first request if it never asks for them.
    const auto welcome = [&] {
        if (!std::exchange(m.welcomed, true))
            hub.Welcome(&m);
    };
    if (trimmed.startsWith("<userprefs>")) {
        m.Send("<userprefs>");
        for (const auto& [element, colour] : Preferences)
            m.Send('<' + QByteArray(element) + " color> " + colour);
        welcome();
        return;
    }
    const auto [word, rest] = Split(line);
    // Answered without the welcome, so waiting messages still wait for the preferences or a real
    // request.
    if (word == "servername") {
        m.Send("<b>You are on the ROOMS server</b>: " + ServerName());
        return;
    }
    welcome();
    if (word == "say") {
        hub.Say(&m, rest, false);
    } else if (word == "emote") {
        hub.Say(&m, rest, true);
    } else if (word == "think") {
        // "think hmm" becomes the emote "thinks . o O ( hmm )".
        hub.Say(&m, "thinks . o O ( " + rest + " )", true);
    } else if (word == "tell") {
        // Split lower-cases the name, so the name passed on is cut from the original text at the
        // same length, keeping its case: "tell Ann hi" sends "hi" to "Ann".
        const auto [to, text] = Split(rest.trimmed());
        if (!to.isEmpty() && !text.isEmpty())
            hub.Private(&m, rest.trimmed().left(to.size()), text);
    } else if (word == "goto") {
        const QByteArray where = rest.trimmed();
        if (where.startsWith(RoomPath))
            hub.Join(&m, where.mid(RoomPath.size()));
        else if (!where.isEmpty())
            hub.Goto(&m, where);
    } else if (word == "createprivate") {
        // The argument goes to Join as a room request, like the part after RoomPath in goto.
        if (!rest.trimmed().isEmpty())
            hub.Join(&m, rest.trimmed());
    } else if (word == "users") {
        QByteArrayList names;
        // Lists only the member's current room; outside a room, the line ends after the colon.
        if (m.room)
            for (const Member* other : m.room->members)
                names.append(other->name);
        m.Send("<b>Logged in</b>: " + names.join(", "));
    } else if (word == "roomlist") {
        SendRoomList(m);
    } else if (word == "ignore") {
        // Nothing is stored here: the tag with the target's name is echoed back, and a word other
        // than add or remove gets no reply.
        const auto [how, who] = Split(rest.trimmed());
        const Member* target = hub.Find(who.trimmed());
        if (!target)
            m.Send("Server: nobody of that name is signed in.");
        else if (how == "add")
            m.Send("<iamignoring> " + target->name);
        else if (how == "remove")
            m.Send("<stoppedignoring> " + target->name);
    } else if (word == "buddy") {
        BuddyCommand(m, rest.trimmed());
    } else if (word == "stopfollow") {
        m.Send("<nolongerfollowing>");
    } else if (const auto social = std::find_if(std::begin(Socials), std::end(Socials),
                   [&key = word](const Social& row) { return row.word == key; });
               social != std::end(Socials)) {
        // Only the first word after the verb is used as the target; the rest is dropped.
        const QByteArray target = rest.trimmed().split(' ').value(0);
        hub.Say(&m, target.isEmpty() ? social->alone.toByteArray() : social->at.toByteArray() + target, true);
    } else {
        m.Send("Server: that command is not known here.");
    }
}

// The head line, then one row a room: its name, a tab, two blanks and its users.
void IchatDoor::SendRoomList(IchatMember& m)
{
    // Built into one buffer and sent with a single Client Send; Rooms() gives the rows in
    // lower-case name order.
    QByteArray out = "<b>List of all rooms</b>: \r\n";
    for (const auto& [key, room] : context_.hub.Rooms())
        out += OneLine(room->name) + "\t  " + QByteArray::number(room->members.size()) + " users\r\n";
    m.Client()->Send(out);
}

void IchatDoor::BuddyCommand(IchatMember& m, const QByteArray& argument)
{
    Hub& hub = context_.hub;
    const auto [action, rest] = Split(argument);
    const QByteArray name = rest.trimmed();
    if (action == "add" && !name.isEmpty()) {
        // Buddies added here go under BuddyGroup with no request message.
        switch (hub.AddBuddy(m.key, name, BuddyGroup.toByteArray(), {})) {
        case Hub::BuddyResult::Added:
            m.Send("Server: " + OneLine(name) + " is on your buddy list.");
            break;
        case Hub::BuddyResult::Unknown:
            m.Send("Server: there is no user " + OneLine(name) + '.');
            break;
        case Hub::BuddyResult::Full:
            m.Send("Server: your buddy list is full.");
            break;
        case Hub::BuddyResult::ServerFull:
            m.Send("Server: this server cannot take more buddy requests now.");
            break;
        case Hub::BuddyResult::Self:
            m.Send("Server: you cannot be your own buddy.");
            break;
        }
    } else if (action == "remove" && !name.isEmpty()) {
        // A name that was not on the list gets no reply.
        if (hub.RemoveBuddy(m.key, name))
            m.Send("Server: " + OneLine(name) + " is off your buddy list.");
    } else if (action == "list") {
        // "a, b and c", as the client reads the list.
        QByteArrayList names;
        for (const BuddyEntry& buddy : hub.Buddies(m.key))
            names.append(buddy.name);
        // For a, b and c, c is taken off and the rest are joined into "a, b and c"; one name
        // stands alone, and an empty list gets its own sentence.
        QByteArray list = names.isEmpty() ? QByteArray("No users on your buddy list.") : names.takeLast();
        if (!names.isEmpty())
            list = names.join(", ") + " and " + list;
        m.Send("The following users are on your buddy list: " + list);
    } else {
        m.Send("Server: use buddy add NAME, buddy remove NAME or buddy list.");
    }
}
