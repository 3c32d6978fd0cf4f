#include "server/ChatServer.h"

#include "common/Fields.h"
#include "server/ServerClient.h"
#include "server/VchtWire.h"

#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>

using namespace Vcht;

namespace {

// The client answers exactly this text with a retry or a question.
constexpr QByteArrayView RoomFullText = "That room is full.  Try a similar room?";
// The client takes a room entry for its own only when this stands in field 2.
constexpr QByteArrayView OwnEntryMarker = "/ad.html";
constexpr qsizetype MaxBans = 1000;

QByteArray Key(QByteArrayView name)
{
    return name.trimmed().toByteArray().toLower();
}

// "word rest" -> word in lower case and the rest, trimmed.
std::pair<QByteArray, QByteArray> SplitWord(QByteArrayView line, char separator)
{
    const qsizetype cut = line.indexOf(separator);
    if (cut < 0)
        return {Key(line), {}};
    return {Key(line.first(cut)), line.sliced(cut + 1).trimmed().toByteArray()};
}

}  // namespace

ChatServer::ChatServer(ServerConfig config, QObject* parent) : QObject(parent), config_(std::move(config))
{
    if (!config_.log) {
        config_.log = [](const QByteArray& line) {
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
        };
    }
    clock_.start();
    for (const PresetRoom& p : std::as_const(config_.rooms))
        CreateRoom(p.name, p.topic, p.owner, true);
    connect(&listener_, &QTcpServer::newConnection, this, &ChatServer::Accept);
}

bool ChatServer::Listen(QString* error)
{
    if (!listener_.listen(config_.address, config_.port)) {
        *error = listener_.errorString();
        return false;
    }
    config_.log("vesperserv listening on " + config_.address.toString().toLatin1() + ':' +
                QByteArray::number(listener_.serverPort()));
    return true;
}

const Room* ChatServer::FindRoom(QByteArrayView name) const
{
    return ExistingRoom(name);
}

Room* ChatServer::ExistingRoom(QByteArrayView name) const
{
    const auto it = rooms_.find(Key(name));
    return it == rooms_.end() ? nullptr : it->second.get();
}

void ChatServer::Log(const ServerClient* c, const QByteArray& text) const
{
    config_.log('#' + QByteArray::number(c->Id()) + ' ' + text);
}

void ChatServer::Accept()
{
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        if (budgets_.size() >= config_.limits.maxConnections) {
            config_.log("refused a connection: " + QByteArray::number(budgets_.size()) + " already open");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* c = new ServerClient(socket, nextId_++, config_.limits.maxQueueBytes, this);
        budgets_.insert(c, Budget{2.0 * config_.limits.linesPerSecond, clock_.elapsed()});
        connect(c, &ServerClient::PacketArrived, this, &ChatServer::OnPacket);
        connect(c, &ServerClient::Gone, this, &ChatServer::OnGone);
        QTimer::singleShot(config_.limits.loginTimeoutMs, c, [c] {
            if (!c->LoggedIn())
                c->Drop("no sign-in in time");
        });
        Log(c, "connected from " + c->Peer());
    }
}

void ChatServer::OnGone(ServerClient* c, const QByteArray& reason)
{
    LeaveRoom(c);
    if (c->LoggedIn() && byName_.value(c->key) == c)
        byName_.remove(c->key);
    budgets_.remove(c);
    Log(c, "closed: " + reason);
}

bool ChatServer::TakeBudget(ServerClient* c)
{
    Budget& b = budgets_[c];
    const qint64 now = clock_.elapsed();
    const double rate = config_.limits.linesPerSecond;
    b.tokens = std::min(2 * rate, b.tokens + static_cast<double>(now - b.lastMs) * rate / 1000.0);
    b.lastMs = now;
    if (b.tokens < 1)
        return false;
    b.tokens -= 1;
    return true;
}

void ChatServer::OnPacket(ServerClient* c, const QByteArray& packet)
{
    if (!TakeBudget(c)) {
        c->SendAndClose(Packet(LoggedOut, {"You were disconnected for flooding."}), "flooding");
        return;
    }
    // Oversized and unknown packets are dropped without an answer.
    if (packet.size() - HeaderSize > config_.limits.maxPacketBody)
        return;
    const quint8 type = TypeOf(packet);
    const Fields f = FieldsOf(packet);
    if (type == Login) {
        LogIn(c, f);
        return;
    }
    if (!c->LoggedIn())
        return;
    switch (type) {
    case Join:
        JoinRequest(c, f[0]);
        break;
    case Talk:
    case Emote:
        Relay(c, type, f);
        break;
    case Private:
        PrivateMessage(c, f);
        break;
    case Away:
        AwayState(c, f);
        break;
    case Invite:
        InviteUser(c, f);
        break;
    case Vcht::UserList:
        UserList(c, f);
        break;
    case Vcht::RoomList:
        RoomList(c, f);
        break;
    case Command:
        CommandLine(c, f);
        break;
    case Vcht::RoomCommand:
        RoomCommand(c, f);
        break;
    case SystemCommand:
        Notice(c, "System commands are not available on this server.");
        break;
    default:  // pings and anything unknown
        break;
    }
}

void ChatServer::LogIn(ServerClient* c, const Fields& f)
{
    if (c->LoggedIn())
        return;
    const QByteArray& text = f[0];
    const qsizetype cut = text.indexOf('\x01');
    const QByteArray name = cut < 0 ? text : text.left(cut);
    const QByteArray password = cut < 0 ? QByteArray() : text.mid(cut + 1);
    const auto refuse = [&](QByteArrayView message, const QByteArray& why) {
        Log(c, "sign-in refused: " + why);
        c->SendAndClose(Packet(LoggedOut, {message}), why);
    };
    if (!ValidUserName(name, config_.limits.maxNameLength))
        return refuse("That user name is not allowed: use letters, digits, '_', '-' and '.'.", "bad name");
    if (config_.accounts && !config_.accounts->Verify(name, password))
        return refuse("Wrong user name or password.", "wrong password for " + name);
    if (byName_.contains(name.toLower()))
        return refuse("That name is already in use.", "name in use: " + name);
    c->name = name;
    c->key = name.toLower();
    byName_.insert(c->key, c);
    c->Send(Packet(Login, {name, config_.filterWords}));
    Log(c, "signed in as " + name);
}

void ChatServer::JoinRequest(ServerClient* c, QByteArrayView text)
{
    if (text.trimmed().isEmpty()) {
        LeaveRoom(c);
        return;
    }
    const auto request = ParseRoomRequest(text);
    if (!request) {
        Notice(c, "That is not a room name.");
        return;
    }
    const int capacity = config_.limits.roomCapacity;
    Room* room = nullptr;
    QByteArray newName;
    if (request->number != 0) {
        newName = request->Name();
        room = ExistingRoom(newName);
    } else {
        // A bare name: the lowest-numbered room of that name with a place free, else a new
        // room with the lowest free number.
        const QByteArray base = Key(request->base);
        QSet<int> used;
        int best = 0;
        for (const auto& [key, r] : rooms_) {
            const auto parsed = ParseRoomRequest(r->name);
            if (Key(parsed->base) != base)
                continue;
            used.insert(parsed->number);
            if (r->members.size() < capacity && !r->banned.contains(c->key) && (!room || parsed->number < best)) {
                room = r.get();
                best = parsed->number;
            }
        }
        int n = 1;
        while (used.contains(n))
            ++n;
        if (!room && n > MaxRoomNumber) {
            c->Send(Packet(Join, {RoomFullText, request->base}));
            return;
        }
        newName = RoomRequest{request->base, n}.Name();
    }

    if (room == c->room && room) {
        SendEntry(c, *room);
        return;
    }
    if (room && room->banned.contains(c->key)) {
        Notice(c, "You are banned from " + room->name + '.');
        return;
    }
    if (room && room->members.size() >= capacity) {
        c->Send(Packet(Join, {RoomFullText, request->base}));
        return;
    }
    if (!room && rooms_.size() >= static_cast<size_t>(config_.limits.maxRooms)) {
        Notice(c, "No more rooms can be opened on this server now.");
        return;
    }
    LeaveRoom(c);
    if (!room)
        room = CreateRoom(newName, {}, c->key, false);
    Enter(c, *room);
}

Room* ChatServer::CreateRoom(const QByteArray& name, const QByteArray& topic, const QByteArray& owner, bool preset)
{
    auto room = std::make_unique<Room>();
    room->name = name;
    room->topic = topic.isEmpty() ? Room::DefaultTopic(name) : topic;
    room->owner = owner;
    room->preset = preset;
    Room* raw = room.get();
    rooms_[Key(name)] = std::move(room);
    return raw;
}

void ChatServer::Enter(ServerClient* c, Room& room)
{
    Broadcast(room, Packet(Join, {room.name, "", "", "0", c->name}));
    room.members.append(c);
    c->room = &room;
    SendEntry(c, room);
    Log(c, c->name + " entered " + room.name);
}

void ChatServer::SendEntry(ServerClient* c, const Room& room)
{
    QByteArray names;
    for (const ServerClient* m : room.members) {
        if (!names.isEmpty())
            names += ", ";
        names += m->name;
    }
    c->Send(Packet(Join, {room.name, room.topic, OwnEntryMarker, "0", names,
                          QByteArray::number(room.members.size())}));
}

void ChatServer::LeaveRoom(ServerClient* c)
{
    Room* room = std::exchange(c->room, nullptr);
    if (!room)
        return;
    room->members.removeOne(c);
    Broadcast(*room, Packet(Leave, {room->name, c->name}));
    Log(c, c->name + " left " + room->name);
    if (room->members.isEmpty() && !room->preset)
        rooms_.erase(Key(room->name));
}

void ChatServer::Broadcast(const Room& room, const QByteArray& packet, const ServerClient* except)
{
    for (ServerClient* m : room.members) {
        if (m != except)
            m->Send(packet);
    }
}

void ChatServer::Notice(ServerClient* c, const QByteArray& text)
{
    c->Send(Packet(Vcht::Notice, {text}));
}

ServerClient* ChatServer::FindUser(QByteArrayView name) const
{
    return byName_.value(Key(name));
}

void ChatServer::Relay(ServerClient* c, quint8 type, const Fields& f)
{
    // Field 0 is the room and the text, split at the first 0x01; field 1, if any, the avatar.
    const qsizetype cut = f[0].indexOf('\x01');
    if (cut < 0)
        return;
    if (!c->room) {
        Notice(c, "You are not in a room.");
        return;
    }
    QList<QByteArray> out{c->room->name, c->name, f[0].mid(cut + 1)};
    if (f.size() > 1)
        out.append(f[1]);
    Broadcast(*c->room, Packet(type, out));
}

void ChatServer::PrivateMessage(ServerClient* c, const Fields& f)
{
    // Field 0 is "from" 0x01 "to" 0x01 text; the "from" part is not trusted.
    const QByteArray& text = f[0];
    const qsizetype first = text.indexOf('\x01');
    const qsizetype second = first < 0 ? -1 : text.indexOf('\x01', first + 1);
    if (second < 0)
        return;
    const QByteArray to = text.mid(first + 1, second - first - 1);
    ServerClient* target = FindUser(to);
    if (!target) {
        Notice(c, ValidUserName(to, config_.limits.maxNameLength) ? to + " is not online." : "No such user.");
        return;
    }
    // The sender stands in fields 0 and 1: the client reads field 0 as the correspondent and
    // applies its ignore and filter rules to field 1. Fields after the first go on unchanged.
    QList<QByteArray> out{c->name, c->name, text.mid(second + 1)};
    out.append(f.list().mid(1));
    target->Send(Packet(Private, out));
}

void ChatServer::AwayState(ServerClient* c, const Fields& f)
{
    const QByteArray& status = f[1];
    const bool number = !status.isEmpty() && status.size() <= 3 &&
                        std::all_of(status.begin(), status.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!number || !c->room)
        return;
    Broadcast(*c->room, Packet(Away, {c->name, c->room->name, status, f[2]}), c);
}

void ChatServer::InviteUser(ServerClient* c, const Fields& f)
{
    if (!c->room) {
        Notice(c, "You are not in a room.");
        return;
    }
    ServerClient* target = FindUser(f[0]);
    if (!target || target == c) {
        Notice(c, "That user is not online.");
        return;
    }
    const QByteArray& room = c->room->name;
    target->Send(Packet(Invite, {c->name + " invites you to join " + room, room, c->name}));
    c->Send(Packet(Invite, {target->name + " has been invited to join this room"}));
}

void ChatServer::UserList(ServerClient* c, const Fields& f)
{
    const Room* room = ExistingRoom(f[0]);
    QByteArray names;
    if (room) {
        for (const ServerClient* m : room->members) {
            if (!names.isEmpty())
                names += ',';
            names += m->name;
        }
    }
    c->Send(Packet(Vcht::UserList, {room ? room->name : f[0], "", names}));
}

void ChatServer::RoomList(ServerClient* c, const Fields& f)
{
    // A title line, then "room" TAB "- " users CR LF for each room.
    QByteArray text = "Rooms on this server\r\n";
    for (const auto& [key, room] : rooms_)
        text += room->name + "\t- " + QByteArray::number(room->members.size()) + "\r\n";
    c->Send(Packet(Vcht::RoomList, {f[0], "", text}));
}

void ChatServer::CommandLine(ServerClient* c, const Fields& f)
{
    const auto [word, argument] = SplitWord(f[0].trimmed(), ' ');
    if (word == "join") {
        JoinRequest(c, argument);
    } else if (word == "goto") {
        const ServerClient* target = FindUser(argument);
        if (target && target->room)
            JoinRequest(c, target->room->name);
        else
            Notice(c, "That user is not in a room.");
    } else {
        Notice(c, "That command is not available on this server.");
    }
}

void ChatServer::RoomCommand(ServerClient* c, const Fields& f)
{
    const auto [word, argument] = SplitWord(f[0], '\x02');
    if (word != "room" && word != "kill" && word != "ban" && word != "unban") {
        Notice(c, "That room command is not available on this server.");
        return;
    }
    Room* room = c->room;
    if (!room) {
        Notice(c, "You are not in a room.");
        return;
    }
    if (room->owner != c->key) {
        Notice(c, "Only the owner of " + room->name + " can do that.");
        return;
    }
    if (word == "room") {
        if (argument.isEmpty()) {
            Notice(c, "Give the new topic after /room.");
            return;
        }
        room->topic = argument;
        Broadcast(*room, Packet(Vcht::Notice, {c->name + " changed the topic to: " + argument}));
        return;
    }
    if (!ValidUserName(argument, config_.limits.maxNameLength)) {
        Notice(c, "Give a user name after /" + word + '.');
        return;
    }
    const QByteArray target = Key(argument);
    if (target == c->key) {
        Notice(c, "You cannot do that to yourself.");
        return;
    }
    if (word == "unban") {
        room->banned.remove(target);
        Notice(c, argument + " may enter " + room->name + " again.");
        return;
    }
    if (word == "ban") {
        if (room->banned.size() >= MaxBans && !room->banned.contains(target)) {
            Notice(c, "The ban list of " + room->name + " is full.");
            return;
        }
        room->banned.insert(target);
    }
    ServerClient* victim = FindUser(target);
    if (victim && victim->room == room) {
        LeaveRoom(victim);  // the owner is still there, so the room stays
        Notice(victim, "You were removed from " + room->name + " by " + c->name + '.');
        Log(c, c->name + " removed " + victim->name + " from " + room->name);
    } else if (word == "kill") {
        Notice(c, argument + " is not in this room.");
        return;
    }
    Notice(c, argument + (word == "ban" ? " is banned from " : " was removed from ") + room->name + '.');
}
