/*
 * Holds the room model every door shares: signed-in members and rooms, both under trimmed
 * lower-case keys, plus the state store for buddy lists, waiting messages, buddy requests and web
 * cookies. Doors call in with a Member, and the Hub calls that member's methods (Line,
 * UserArrived, Notice and the like) on each member affected, so each door turns the same events
 * into its own packets. Configured rooms are preset and stay; a user room goes when its last
 * member leaves, or after a grace time if nobody ever enters it. Free texts pass through CleanText
 * on the way in, and names and topics are checked.
 */
#include "server/Hub.h"

#include "server/FieldText.h"
#include "server/ServerConfig.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <utility>

namespace {

// Per-room cap on /ban entries.
constexpr qsizetype MaxBans = 1000;

QByteArray Key(QByteArrayView name)
{
    // Trimmed and lower-cased, so " Bob" and "bob" name the same member or room.
    return name.trimmed().toByteArray().toLower();
}

bool Visible(const Member& m)
{
    return m.away.status != Invisible; // invisible users look offline to their buddies
}

QByteArray NewToken()
{
    // 16 bytes from the system generator, hex-encoded into a 32-character token.
    QByteArray bytes(16, '\0');
    for (char& b : bytes)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes.toHex();
}

} // namespace

Hub::Hub(const ServerConfig& config, StateStore& store) : config_(config), store_(store)
{
    for (const PresetRoom& p : config_.rooms)
        CreateRoom(p.name, p.topic, p.owner, true, p.category);
    clock_.start();
    unusedRooms_.setSingleShot(true);
    QObject::connect(&unusedRooms_, &QTimer::timeout, [this] { CloseUnusedRooms(); });
}

qint64 Hub::Now() const
{
    // A configured clock function wins over the system time in Unix seconds; cookies, waiting
    // messages and purges use these seconds, while the room grace times use clock_ in
    // milliseconds.
    return config_.clock ? config_.clock() : QDateTime::currentSecsSinceEpoch();
}

void Hub::Purge()
{
    // Logs only when something was removed.
    if (const qint64 gone = store_.Purge(Now()))
        Log("purged " + QByteArray::number(gone) + " expired records from the store");
}

std::optional<QByteArray> Hub::CookieUser(QByteArrayView cookieHeader)
{
    // "Y=...; T=...": the T value is the token the web door handed out.
    QByteArray token;
    // Any "T=" part counts, and the last one wins; other parts such as "Y=" are ignored.
    for (const QByteArray& part : cookieHeader.toByteArray().split(';')) {
        const QByteArray pair = part.trimmed();
        if (pair.startsWith("T="))
            token = pair.mid(2);
    }
    if (token.isEmpty())
        return std::nullopt;
    const auto cookie = store_.Cookie(token, Now());
    if (!cookie)
        return std::nullopt;
    // The mark stored with the cookie must equal the account's current one: a changed password
    // changes the mark and a removed account gives an empty one, and either ends the cookie.
    // Without an accounts file both marks are empty and match.
    const QByteArray mark = config_.accounts ? config_.accounts->Mark(cookie->owner) : QByteArray();
    if ((config_.accounts && mark.isEmpty()) || cookie->mark != mark) {
        store_.RemoveCookie(token);
        Log("a cookie of " + cookie->owner + " was refused: the account or its password changed");
        return std::nullopt;
    }
    return cookie->owner;
}

std::optional<QByteArray> Hub::NewCookie(const QByteArray& key, QByteArray* why)
{
    const QByteArray token = NewToken();
    const QByteArray mark = config_.accounts ? config_.accounts->Mark(key) : QByteArray();
    // Any answer other than Done and AllFull gets the general message.
    switch (store_.AddCookie(token, key, mark, Now())) {
    case StoreAnswer::Done:
        return token;
    case StoreAnswer::AllFull:
        *why = "This server has handed out too many sign-ins: try again later.";
        break;
    default:
        *why = "This server cannot store the sign-in now.";
        break;
    }
    return std::nullopt;
}

void Hub::Log(const QByteArray& text) const
{
    if (config_.log)
        config_.log(text);
}

bool Hub::KnownName(QByteArrayView name) const
{
    // Without an accounts file, any valid name counts as known.
    if (!ValidUserName(name, config_.limits.maxNameLength))
        return false;
    return !config_.accounts || config_.accounts->Has(name);
}

Member* Hub::Find(QByteArrayView name) const
{
    return byName_.value(Key(name));
}

Hub::SignInResult Hub::SignIn(Member* m, bool replace)
{
    // With replace, the old session is signed out first, so it leaves its room and its watchers
    // see it go offline; it is then told it was replaced, and the new member takes the key.
    if (Member* old = byName_.value(m->key)) {
        if (!replace)
            return SignInResult::NameInUse;
        SignOut(old);
        old->Replaced();
        Log("the session of " + old->name + " was replaced by a new sign-in");
    }
    byName_.insert(m->key, m);
    return SignInResult::Ok;
}

void Hub::Welcome(Member* m)
{
    TellWatchers(m, Visible(*m));
    // Requests stored while the member was offline show the owner's display name if the owner is
    // online, and the stored key otherwise; each is then marked told in the store.
    for (const auto& [ownerKey, message] : store_.WaitingRequests(m->key)) {
        const Member* owner = byName_.value(ownerKey);
        m->BuddyRequest(owner ? owner->name : ownerKey, message);
        store_.RequestTold(ownerKey, m->name);
    }
    // Waiting messages carry the time they were sent, not the time of this sign-in.
    for (const StoredMessage& msg : store_.TakeMessages(m->key))
        m->PrivateMessage(msg.from, msg.text, {}, msg.sentAt);
}

void Hub::SignOut(Member* m)
{
    // A member that was replaced, or that never signed in, is not the one under its key, so this
    // returns; otherwise a replaced session that closes later would remove its replacement.
    if (byName_.value(m->key) != m)
        return;
    Leave(m);
    byName_.remove(m->key);
    TellWatchers(m, false);
}

void Hub::Forget(Member* m)
{
    // Unlike SignOut, this tells nobody: the others in the room get no UserLeft, watchers see no
    // presence change, and an emptied user room is not erased.
    if (m->room)
        std::exchange(m->room, nullptr)->members.removeOne(m);
    if (byName_.value(m->key) == m)
        byName_.remove(m->key);
}

void Hub::TellWatchers(const Member* m, bool online)
{
    // Watchers are the members listed by the store as having this member on their lists; only
    // those online are told, and a member is never told about itself.
    for (const QByteArray& watcherKey : store_.Watchers(m->key)) {
        Member* w = byName_.value(watcherKey);
        if (w && w != m)
            w->BuddyPresence(m->name, online, m->away);
    }
}

Room* Hub::ExistingRoom(QByteArrayView name) const
{
    const auto it = rooms_.find(Key(name));
    return it == rooms_.end() ? nullptr : it->second.get();
}

Room* Hub::CreateRoom(
    const QByteArray& name, const QByteArray& topic, const QByteArray& owner, bool preset, int category)
{
    auto room = std::make_unique<Room>();
    room->name = name;
    // An empty topic gets the room's default topic.
    room->topic = topic.isEmpty() ? Room::DefaultTopic(name) : topic;
    room->owner = owner;
    room->preset = preset;
    room->category = category;
    // Ids count up from nextRoomId_ and are not given out again after a room is removed.
    room->id = QByteArray::number(nextRoomId_++);
    Room* raw = room.get();
    // Assigning by key replaces any room already stored under the same key.
    rooms_[Key(name)] = std::move(room);
    return raw;
}

const Room* Hub::CreateUserRoom(
    const QByteArray& name, const QByteArray& topic, const QByteArray& ownerKey, int category, QByteArray* why)
{
    auto request = ParseRoomRequest(name);
    if (!request) {
        *why = "That is not a room name.";
        return nullptr;
    }
    if (!FieldSafe(topic)) {
        *why = "A topic cannot hold control or separator characters.";
        return nullptr;
    }
    // A name given without a number is opened as number 1.
    if (request->number == 0)
        request->number = 1;
    if (ExistingRoom(request->Name())) {
        *why = "That name is taken.";
        return nullptr;
    }
    // Only the user rooms that are still open under this owner key count; preset rooms never do.
    const auto owned = std::count_if(
        rooms_.begin(), rooms_.end(), [&](const auto& r) { return !r.second->preset && r.second->owner == ownerKey; });
    if (owned >= config_.limits.roomsPerUser) {
        *why = "You have opened " + QByteArray::number(owned) + " rooms already; at most " +
            QByteArray::number(config_.limits.roomsPerUser) + " may be open at once.";
        return nullptr;
    }
    if (rooms_.size() >= static_cast<size_t>(config_.limits.maxRooms)) {
        *why = "No more rooms can be opened on this server now.";
        return nullptr;
    }
    Room* room = CreateRoom(request->Name(), topic, ownerKey, false, category);
    // Kept while nobody has entered it, for the grace time.
    room->openedEmpty = true;
    room->closeUnusedAtMs = clock_.elapsed() + config_.limits.userRoomGraceMs;
    if (!unusedRooms_.isActive())
        unusedRooms_.start(config_.limits.userRoomGraceMs);
    return room;
}

void Hub::CloseUnusedRooms()
{
    // Erases each room whose grace time is over and that nobody is in, then re-arms the timer for
    // the earliest deadline left. For example, with deadlines 5000 and 8000 at now 6000, the first
    // room goes and the timer is set to 2000 ms; with none left, the timer stays stopped.
    const qint64 now = clock_.elapsed();
    qint64 next = -1;
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        Room& room = *it->second;
        if (room.openedEmpty && room.members.isEmpty() && room.closeUnusedAtMs <= now) {
            Log(room.name + " closed: nobody entered it");
            it = rooms_.erase(it);
            continue;
        }
        if (room.openedEmpty)
            next = next < 0 ? room.closeUnusedAtMs : std::min(next, room.closeUnusedAtMs);
        ++it;
    }
    if (next >= 0)
        unusedRooms_.start(static_cast<int>(std::max<qint64>(0, next - now)));
}

void Hub::Join(Member* m, QByteArrayView text, int category)
{
    // A blank room name means leaving the current room.
    if (text.trimmed().isEmpty()) {
        Leave(m);
        return;
    }
    const auto request = ParseRoomRequest(text);
    if (!request) {
        m->Notice("That is not a room name.");
        return;
    }
    const int capacity = config_.limits.roomCapacity;
    Room* room = nullptr;
    QByteArray newName;
    // A numbered name goes to that exact room, or creates it further down if it does not exist.
    if (request->number != 0) {
        newName = request->Name();
        room = ExistingRoom(newName);
    } else {
        // A bare name: the lowest-numbered room of that name with a place free, else a new
        // room with the lowest free number.
        const QByteArray base = Key(request->base);
        QSet<int> used;
        int best = 0;
        // Each room with the same base marks its number as used, and it becomes the choice if it
        // has a place, does not ban the member, and has a lower number than the choice so far. For
        // example, with room 1 full and room 3 open, room 3 is chosen; if both were full, a new
        // room 2 would be made.
        for (const auto& [key, r] : rooms_) {
            const auto parsed = ParseRoomRequest(r->name);
            if (Key(parsed->base) != base)
                continue;
            used.insert(parsed->number);
            if (r->members.size() < capacity && !r->banned.contains(m->key) && (!room || parsed->number < best)) {
                room = r.get();
                best = parsed->number;
            }
        }
        int n = 1;
        while (used.contains(n))
            ++n;
        // The base is reported full only when no existing room fits and every number up to
        // MaxRoomNumber is taken.
        if (!room && n > MaxRoomNumber) {
            m->RoomFull(request->base);
            return;
        }
        newName = RoomRequest{request->base, n}.Name();
    }

    // Joining the room one is already in only repeats the entry to that member; nobody else hears
    // of it.
    if (room && room == m->room) {
        m->RoomEntered(*room);
        return;
    }
    if (room && room->banned.contains(m->key)) {
        m->Notice("You are banned from " + room->name + '.');
        return;
    }
    // These checks matter mainly for numbered names, because the bare-name loop already passed
    // over full rooms and rooms that ban the member.
    if (room && room->members.size() >= capacity) {
        m->RoomFull(request->base);
        return;
    }
    if (!room && rooms_.size() >= static_cast<size_t>(config_.limits.maxRooms)) {
        m->Notice("No more rooms can be opened on this server now.");
        return;
    }
    // Leave runs only after every check has passed, so a refused join keeps the member where they
    // were.
    Leave(m);
    // The member who makes a room by joining it becomes its owner.
    if (!room)
        room = CreateRoom(newName, {}, m->key, false, category);
    Enter(m, *room);
}

void Hub::Enter(Member* m, Room& room)
{
    // Those already inside are told before the newcomer is added, so the newcomer gets no arrival
    // notice about itself.
    for (Member* other : std::as_const(room.members))
        other->UserArrived(room, *m);
    room.members.append(m);
    // Entering ends the grace time, so from now on the room is erased when it empties.
    room.openedEmpty = false;
    m->room = &room;
    m->RoomEntered(room);
    Log(m->name + " entered " + room.name);
}

void Hub::Leave(Member* m)
{
    // m->room is cleared first, so a second Leave does nothing.
    Room* room = std::exchange(m->room, nullptr);
    if (!room)
        return;
    // The member is removed before the others are told, so UserLeft goes only to those who stay.
    room->members.removeOne(m);
    m->LeftRoom();
    for (Member* other : std::as_const(room->members))
        other->UserLeft(*room, *m);
    Log(m->name + " left " + room->name);
    // Erasing destroys the Room, which is why this is the last step.
    if (room->members.isEmpty() && !room->preset && !room->openedEmpty)
        rooms_.erase(Key(room->name));
}

void Hub::Say(Member* m, const QByteArray& text, bool emote, const QByteArray& avatar)
{
    if (!m->room) {
        m->Notice("You are not in a room.");
        return;
    }
    const Room& room = *m->room;
    const QByteArray clean = CleanText(text);
    // A null avatar is passed on as it is rather than cleaned.
    const QByteArray cleanAvatar = avatar.isNull() ? avatar : CleanText(avatar);
    // The speaker is in room.members, so it gets its own line back.
    for (Member* other : room.members)
        other->Line(room, *m, clean, emote, cleanAvatar);
}

void Hub::SetAway(Member* m, const AwayState& state)
{
    // Watchers are told only when the member was visible or has become visible; a change from
    // invisible to invisible tells them nothing, so an invisible member's away text stays hidden
    // from them.
    const bool wasVisible = Visible(*m);
    m->away = AwayState{state.status, CleanText(state.text)};
    if (m->room) {
        for (Member* other : std::as_const(m->room->members)) {
            if (other != m)
                other->UserAway(*m->room, *m);
        }
    }
    if (wasVisible || Visible(*m))
        TellWatchers(m, Visible(*m));
}

void Hub::Private(Member* from, QByteArrayView to, const QByteArray& text, const QList<QByteArray>& extra)
{
    const QByteArray clean = CleanText(text);
    Member* target = Find(to);
    // An online target gets the message at once, with its extra fields cleaned; otherwise the name
    // must be known before anything is stored.
    if (target) {
        QList<QByteArray> cleanExtra;
        for (const QByteArray& field : extra)
            cleanExtra.append(CleanText(field));
        target->PrivateMessage(from->name, clean, cleanExtra, Now());
        return;
    }
    if (!KnownName(to)) {
        from->Notice("No such user.");
        return;
    }
    const QByteArray name = to.toByteArray();
    // The store's answer picks the notice the sender gets.
    switch (store_.StoreMessage(Key(to), StoredMessage{from->name, clean, Now()})) {
    case StoreAnswer::Done:
        from->Notice(name + " is not online; the message will be delivered at the next sign-in.");
        break;
    case StoreAnswer::TheirsFull:
        from->Notice(name + " is not online and has too many messages waiting.");
        break;
    case StoreAnswer::YoursFull:
        from->Notice(name + " is not online, and too many of your messages are waiting for users who are not.");
        break;
    case StoreAnswer::AllFull:
        from->Notice(name + " is not online, and this server holds as many waiting messages as it can.");
        break;
    case StoreAnswer::Failed:
        from->Notice(name + " is not online, and this server cannot store the message now.");
        break;
    }
}

void Hub::Invite(Member* from, QByteArrayView to, const QByteArray& text)
{
    if (!from->room) {
        from->Notice("You are not in a room.");
        return;
    }
    Member* target = Find(to);
    // Inviting oneself gets the same answer as inviting an offline user.
    if (!target || target == from) {
        from->Notice("That user is not online.");
        return;
    }
    // An empty text gets a default that names the inviter and the room; a given text is cleaned.
    target->Invitation(from->name, *from->room,
        text.isEmpty() ? from->name + " invites you to join " + from->room->name : CleanText(text));
    from->InviteSent(target->name);
}

void Hub::Goto(Member* m, QByteArrayView user)
{
    // Goes through Join with the target's room name, so bans, capacity and the repeat for the room
    // one is in apply as for any join.
    const Member* target = Find(user);
    if (!target)
        m->Notice("That user is not online.");
    else if (!target->room)
        m->Notice("That user is not in a room.");
    else
        Join(m, target->room->name);
}

void Hub::RoomCommand(Member* m, const QByteArray& word, const QByteArray& argument)
{
    // Other words are refused before the room and ownership checks.
    if (word != "room" && word != "kill" && word != "ban" && word != "unban") {
        m->Notice("That room command is not available on this server.");
        return;
    }
    Room* room = m->room;
    if (!room) {
        m->Notice("You are not in a room.");
        return;
    }
    if (room->owner != m->key) {
        m->Notice("Only the owner of " + room->name + " can do that.");
        return;
    }
    if (word == "room") {
        if (argument.isEmpty()) {
            m->Notice("Give the new topic after /room.");
            return;
        }
        if (!FieldSafe(argument)) {
            m->Notice("A topic cannot hold control or separator characters.");
            return;
        }
        room->topic = argument;
        for (Member* other : std::as_const(room->members))
            other->Notice(m->name + " changed the topic to: " + argument);
        return;
    }
    // kill, ban and unban all need a valid user name, which is then compared by key.
    if (!ValidUserName(argument, config_.limits.maxNameLength)) {
        m->Notice("Give a user name after /" + word + '.');
        return;
    }
    const QByteArray target = Key(argument);
    if (target == m->key) {
        m->Notice("You cannot do that to yourself.");
        return;
    }
    if (word == "unban") {
        room->banned.remove(target);
        m->Notice(argument + " may enter " + room->name + " again.");
        return;
    }
    if (word == "ban") {
        // A full list still takes a name that is already on it, so a repeated ban only removes the
        // user from the room.
        if (room->banned.size() >= MaxBans && !room->banned.contains(target)) {
            m->Notice("The ban list of " + room->name + " is full.");
            return;
        }
        // ban then carries on into the removal below, so a banned member who is present is put out
        // at once.
        room->banned.insert(target);
    }
    Member* victim = Find(target);
    if (victim && victim->room == room) {
        Leave(victim); // the owner is still there, so the room stays
        victim->RemovedFrom(*room, m->name);
        Log(m->name + " removed " + victim->name + " from " + room->name);
    } else if (word == "kill") {
        m->Notice(argument + " is not in this room.");
        return;
    }
    m->Notice(argument + (word == "ban" ? " is banned from " : " was removed from ") + room->name + '.');
}

Hub::BuddyResult Hub::AddBuddy(
    const QByteArray& ownerKey, const QByteArray& buddy, const QByteArray& group, const QByteArray& message)
{
    if (!KnownName(buddy))
        return BuddyResult::Unknown;
    // Comparing keys stops members listing themselves in any letter case.
    if (Key(buddy) == ownerKey)
        return BuddyResult::Self;
    Member* other = Find(buddy);
    const bool known = store_.HasBuddy(ownerKey, buddy);
    const QByteArray cleanMessage = CleanText(message);
    // A request is made once: moving a buddy to another group asks nobody again.
    const std::optional<QByteArray> ask = other || known ? std::nullopt : std::optional<QByteArray>(cleanMessage);
    switch (store_.AddBuddy(ownerKey, CleanText(group), buddy, ask, Now())) {
    case StoreAnswer::Done:
        break;
    case StoreAnswer::AllFull:
    case StoreAnswer::Failed:
        return BuddyResult::ServerFull;
    // Any other store answer is reported as Full.
    default:
        return BuddyResult::Full;
    }
    Member* owner = byName_.value(ownerKey);
    if (other && !known)
        other->BuddyRequest(owner ? owner->name : ownerKey, cleanMessage);
    // The owner learns at once of a visible online buddy, without waiting for a presence change.
    if (owner && other && Visible(*other))
        owner->BuddyPresence(other->name, true, other->away);
    return BuddyResult::Added;
}

bool Hub::RemoveBuddy(const QByteArray& ownerKey, QByteArrayView buddy)
{
    return store_.RemoveBuddy(ownerKey, buddy);
}

void Hub::RefuseBuddy(Member* m, QByteArrayView requester, const QByteArray& reason)
{
    // Only someone who has the member on their list can be refused.
    const QByteArray requesterKey = Key(requester);
    // Removing the requester's entry is the refusal itself; if there was no entry, nothing is
    // passed on.
    if (!store_.RemoveBuddy(requesterKey, m->name))
        return;
    if (Member* other = byName_.value(requesterKey))
        other->BuddyRefused(m->name, CleanText(reason));
}

QList<const Member*> Hub::OnlineBuddies(const QByteArray& ownerKey) const
{
    QList<const Member*> online;
    for (const BuddyEntry& b : store_.Buddies(ownerKey)) {
        // Each listed name is keyed before lookup, and invisible members are left out.
        const Member* other = byName_.value(Key(b.name));
        if (other && Visible(*other))
            online.append(other);
    }
    return online;
}
