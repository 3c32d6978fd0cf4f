#include "server/ServerConfig.h"

#include "server/Room.h"
#include "server/VchtWire.h"

#include <QCommandLineParser>
#include <QFile>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

struct NumberOption {
    QCommandLineOption option;
    qint64 low;
    qint64 high;
    std::function<void(qint64)> store;
};

bool ReadNumber(const QCommandLineParser& parser, const NumberOption& n, QString* error)
{
    if (!parser.isSet(n.option))
        return true;
    bool ok = false;
    const qint64 value = parser.value(n.option).toLongLong(&ok);
    if (!ok || value < n.low || value > n.high) {
        *error = u"--"_s + n.option.names().constFirst() + u" must be a number from "_s + QString::number(n.low) +
                 u" to "_s + QString::number(n.high);
        return false;
    }
    n.store(value);
    return true;
}

}  // namespace

std::optional<QList<PresetRoom>> LoadRoomsFile(const QString& path, int maxNameLength, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + u": "_s + file.errorString();
        return std::nullopt;
    }
    QList<PresetRoom> rooms;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        const auto request = ParseRoomRequest(parts[0]);
        PresetRoom room{request ? request->Name() : QByteArray(), parts.value(1).trimmed(),
                        parts.value(2).trimmed().toLower()};
        if (!request || request->number == 0 || parts.size() > 3 ||
            (!room.owner.isEmpty() && !ValidUserName(room.owner, maxNameLength))) {
            *error = path + u":"_s + QString::number(lineNumber) +
                     u": expected Name:N, optionally a tab and a topic, optionally a tab and an owner"_s;
            return std::nullopt;
        }
        rooms.append(room);
    }
    return rooms;
}

std::optional<ServerCommand> ParseServerArguments(const QStringList& arguments, QString* error)
{
    ServerCommand command;
    ServerConfig& config = command.config;
    ServerLimits& limits = config.limits;

    QCommandLineParser parser;
    parser.setApplicationDescription(u"vesperserv: a small VCHT room server"_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption address(u"address"_s, u"Address to listen on (127.0.0.1)."_s, u"address"_s);
    const QCommandLineOption accounts(u"accounts"_s,
                                      u"Accounts file (name:hash lines); without it any free name signs in."_s,
                                      u"file"_s);
    const QCommandLineOption rooms(u"rooms"_s, u"Rooms file (Name:N, tab, topic, tab, owner)."_s, u"file"_s);
    const QCommandLineOption filter(u"filter-words"_s,
                                    u"Comma-separated words sent to clients for their language filter."_s, u"words"_s);
    const QCommandLineOption hash(u"hash-password"_s, u"Read a password from standard input, print its hash and end."_s);
    const NumberOption numbers[] = {
        {{u"port"_s, u"Port to listen on (8001; 0 picks a free one)."_s, u"port"_s}, 0, 65535,
         [&](qint64 v) { config.port = static_cast<quint16>(v); }},
        {{u"max-packet"_s, u"Largest packet body in bytes (4096)."_s, u"bytes"_s}, 64, Vcht::MaxBody,
         [&](qint64 v) { limits.maxPacketBody = static_cast<int>(v); }},
        {{u"lines-per-second"_s, u"Packets a second per connection (20)."_s, u"n"_s}, 1, 10000,
         [&](qint64 v) { limits.linesPerSecond = static_cast<int>(v); }},
        {{u"max-queue"_s, u"Unsent bytes to one connection before it is dropped (1048576)."_s, u"bytes"_s}, 65536,
         std::numeric_limits<int>::max(), [&](qint64 v) { limits.maxQueueBytes = v; }},
        {{u"login-timeout"_s, u"Seconds a connection has to sign in (30)."_s, u"s"_s}, 1, 3600,
         [&](qint64 v) { limits.loginTimeoutMs = static_cast<int>(v * 1000); }},
        {{u"max-name"_s, u"Longest user name (24)."_s, u"n"_s}, 1, 32,
         [&](qint64 v) { limits.maxNameLength = static_cast<int>(v); }},
        {{u"max-connections"_s, u"Connections at once (500)."_s, u"n"_s}, 1, 100000,
         [&](qint64 v) { limits.maxConnections = static_cast<int>(v); }},
        {{u"max-rooms"_s, u"Rooms at once (500)."_s, u"n"_s}, 1, 1000,
         [&](qint64 v) { limits.maxRooms = static_cast<int>(v); }},
        {{u"room-capacity"_s, u"Users in one room (300)."_s, u"n"_s}, 1, 1000,
         [&](qint64 v) { limits.roomCapacity = static_cast<int>(v); }},
    };
    parser.addOptions({address, accounts, rooms, filter, hash});
    for (const NumberOption& n : numbers)
        parser.addOption(n.option);
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(u"help"_s))
        parser.showHelp();
    if (parser.isSet(u"version"_s))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        *error = u"unexpected argument "_s + parser.positionalArguments().constFirst();
        return std::nullopt;
    }
    for (const NumberOption& n : numbers) {
        if (!ReadNumber(parser, n, error))
            return std::nullopt;
    }
    command.hashPassword = parser.isSet(hash);
    if (parser.isSet(address) && !config.address.setAddress(parser.value(address))) {
        *error = u"--address must be an IP address"_s;
        return std::nullopt;
    }
    if (parser.isSet(filter))
        config.filterWords = parser.value(filter).toLatin1();
    if (parser.isSet(accounts)) {
        config.accounts = Accounts::Load(parser.value(accounts), limits.maxNameLength, error);
        if (!config.accounts)
            return std::nullopt;
    }
    if (parser.isSet(rooms)) {
        auto loaded = LoadRoomsFile(parser.value(rooms), limits.maxNameLength, error);
        if (!loaded)
            return std::nullopt;
        config.rooms = *loaded;
    }
    return command;
}
