/*
 * Turns vesperserv's command line into a ServerCommand, starting from the defaults that
 * ServerConfig and ServerLimits already hold. Options are declared on a QCommandLineParser,
 * parsed, then checked one by one and written into the config. Number options share one table
 * whose entries carry their own range and setter, so ReadNumber checks each of them the same way.
 * The accounts and rooms files are loaded last, once --max-name is known, since both check names
 * against it. The first failure found ends the parse, leaving a message in *error and returning
 * nothing.
 */
#include "server/ServerConfig.h"

#include "server/FieldText.h"
#include "server/Room.h"
#include "server/VchtWire.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStandardPaths>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A numeric option, the inclusive range [low, high] its value must fall in, and the function that
// writes an accepted value into the config.
struct NumberOption {
    QCommandLineOption option;
    qint64 low;
    qint64 high;
    std::function<void(qint64)> store;
};

// An option that was not given leaves the config untouched, so its default stays. A value is
// accepted only when the whole text converts to a 64-bit integer inside [low, high]. For
// --max-packet, with range 64 to 0x7FFF, both "40" and "32768" are refused with "--max-packet must
// be a number from 64 to 32767".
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

} // namespace

// lineNumber counts every physical line, skipped ones included, so a message points at the line as
// it stands in the file. One bad line fails the whole file, and no rooms are returned.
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
        // Strips both LF and CR endings, so a file saved with CRLF reads the same as one with LF.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // The '#' test runs on the untrimmed line, so only a '#' in the first column marks a
        // comment; a line of nothing but spaces or tabs is skipped too.
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        // split always yields at least one part, so parts[0] exists even on a line with no tab.
        // The stored room name is what the parsed request gives back from Name(), not the raw
        // field.
        const QList<QByteArray> parts = line.split('\t');
        const auto request = ParseRoomRequest(parts[0]);
        bool numeric = true;
        // The category is read only when a fourth field exists; otherwise numeric stays true so a
        // shorter line passes. "Lobby:1\tHi\tbob\tx" sets numeric to false and is refused.
        const int category = parts.size() > 3 ? parts[3].trimmed().toInt(&numeric) : 0;
        PresetRoom room{request ? request->Name() : QByteArray(), parts.value(1).trimmed(),
            parts.value(2).trimmed().toLower(), category};
        // Refused: a name that does not parse or has number 0, more than four fields, a category
        // that is not a number or is negative, a topic FieldSafe rejects, or an owner that is
        // given but is not a valid user name within maxNameLength. The owner is checked after
        // being lowercased and trimmed.
        if (!request || request->number == 0 || parts.size() > 4 || !numeric || category < 0 ||
            !FieldSafe(room.topic) || (!room.owner.isEmpty() && !ValidUserName(room.owner, maxNameLength))) {
            *error = path + u":"_s + QString::number(lineNumber) +
                u": expected Name:N, optionally a tab and a topic, a tab and an owner, a tab and a category number"_s;
            return std::nullopt;
        }
        rooms.append(room);
    }
    return rooms;
}

// Copies the connection and sign-in limits out of ServerLimits into the gate's own fields, whose
// names differ; signInLockAfter becomes failuresBeforeLock, for example.
GateLimits GateLimitsOf(const ServerLimits& limits)
{
    GateLimits gate;
    gate.maxConnections = limits.maxConnections;
    gate.perAddress = limits.connectionsPerAddress;
    gate.unsignedPerAddress = limits.unsignedPerAddress;
    gate.baseDelayMs = limits.signInDelayMs;
    gate.maxDelayMs = limits.signInMaxDelayMs;
    gate.failuresBeforeLock = limits.signInLockAfter;
    gate.lockMs = limits.signInLockMs;
    return gate;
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
    const QCommandLineOption accounts(
        u"accounts"_s, u"Accounts file (name:hash lines); without it any free name signs in."_s, u"file"_s);
    const QCommandLineOption rooms(
        u"rooms"_s, u"Rooms file (Name:N, tab, topic, tab, owner, tab, category)."_s, u"file"_s);
    const QCommandLineOption filter(
        u"filter-words"_s, u"Comma-separated words sent to clients for their language filter."_s, u"words"_s);
    const QCommandLineOption hash(u"hash-password"_s,
        u"Read a password from standard input, print the hash:H1:H2 part of its accounts line and end."_s);
    const QCommandLineOption ychtPort(
        u"ycht-port"_s, u"Port of the YCHT room-chat door (8002; off closes it)."_s, u"port"_s);
    const QCommandLineOption ymsgPort(
        u"messenger-port"_s, u"Port of the messenger door (5050; off closes it)."_s, u"port"_s);
    const QCommandLineOption webPort(u"web-port"_s, u"Port of the web door (8081; off closes it)."_s, u"port"_s);
    const QCommandLineOption ichatPort(
        u"ivovu-port"_s, u"Port of the iVovu text-line door (8003; off closes it)."_s, u"port"_s);
    const QCommandLineOption webAddress(u"web-address"_s, u"Address of the web door (127.0.0.1)."_s, u"address"_s);
    const QCommandLineOption dataDir(u"data-dir"_s,
        u"Folder for buddy lists, waiting messages, cookies and avatars "
        u"(the user's data folder, vesperserv)."_s,
        u"dir"_s);
    const QCommandLineOption salt(
        u"messenger-salt"_s, u"MD5-crypt salt of the messenger keys ($1$Qm7rTx0w$)."_s, u"salt"_s);
    const QCommandLineOption handshake(
        u"messenger-handshake"_s, u"The messenger door gives a challenge only after the handshake (service 76)."_s);
    const QCommandLineOption cookieDomain(
        u"cookie-domain"_s, u"Domain of the web sign-in cookies (127.0.0.1)."_s, u"domain"_s);
    // Each setter captures config and limits by reference and writes straight into command, which
    // is returned only after every check has passed. Seconds and days are scaled after the range
    // check, so --login-timeout 30 stores 30000 ms and --cookie-lifetime 7 stores 604800 s. The
    // largest --idle-probe, 86400, becomes 86,400,000 ms, which still fits in an int.
    const NumberOption numbers[] = {
        {{u"port"_s, u"Port to listen on (8001; 0 picks a free one)."_s, u"port"_s}, 0, 65535,
            [&](qint64 v) { config.port = static_cast<quint16>(v); }},
        // Clients read no body of 0x8000 bytes or more (such a length word marks no header for them).
        {{u"max-packet"_s, u"Largest packet body in bytes (4096)."_s, u"bytes"_s}, 64, 0x7FFF,
            [&](qint64 v) { limits.maxPacketBody = static_cast<int>(v); }},
        {{u"lines-per-second"_s, u"Packets a second per connection (20)."_s, u"n"_s}, 1, 10000,
            [&](qint64 v) { limits.linesPerSecond = static_cast<int>(v); }},
        {{u"max-queue"_s, u"Unsent bytes to one connection before it is dropped (1048576)."_s, u"bytes"_s}, 65536,
            std::numeric_limits<int>::max(), [&](qint64 v) { limits.maxQueueBytes = v; }},
        {{u"login-timeout"_s, u"Seconds a connection has to sign in (30)."_s, u"s"_s}, 1, 3600,
            [&](qint64 v) { limits.loginTimeoutMs = static_cast<int>(v * 1000); }},
        {{u"max-name"_s, u"Longest user name (24)."_s, u"n"_s}, 1, 32,
            [&](qint64 v) { limits.maxNameLength = static_cast<int>(v); }},
        {{u"max-connections"_s, u"Connections at once, every door together (500)."_s, u"n"_s}, 1, 100000,
            [&](qint64 v) { limits.maxConnections = static_cast<int>(v); }},
        {{u"connections-per-address"_s, u"Connections from one address (32)."_s, u"n"_s}, 1, 100000,
            [&](qint64 v) { limits.connectionsPerAddress = static_cast<int>(v); }},
        {{u"unsigned-per-address"_s, u"Connections from one address not signed in yet (8)."_s, u"n"_s}, 1, 100000,
            [&](qint64 v) { limits.unsignedPerAddress = static_cast<int>(v); }},
        {{u"idle-probe"_s, u"Seconds of silence before a signed-in connection is probed (480)."_s, u"s"_s}, 1, 86400,
            [&](qint64 v) { limits.idleProbeMs = static_cast<int>(v * 1000); }},
        {{u"idle-drop"_s, u"Seconds of silence before a signed-in connection is dropped (600)."_s, u"s"_s}, 1, 86400,
            [&](qint64 v) { limits.idleDropMs = static_cast<int>(v * 1000); }},
        {{u"max-waiting-messages"_s, u"Private messages kept for one offline user (100)."_s, u"n"_s}, 0, 10000,
            [&](qint64 v) { config.store.messagesPerUser = static_cast<int>(v); }},
        {{u"max-rooms"_s, u"Rooms at once (500)."_s, u"n"_s}, 1, 1000,
            [&](qint64 v) { limits.maxRooms = static_cast<int>(v); }},
        {{u"room-capacity"_s, u"Users in one room (300)."_s, u"n"_s}, 1, 1000,
            [&](qint64 v) { limits.roomCapacity = static_cast<int>(v); }},
        {{u"rooms-per-user"_s, u"Rooms one user may have opened from the web or the messenger at once (3)."_s, u"n"_s},
            1, 1000, [&](qint64 v) { limits.roomsPerUser = static_cast<int>(v); }},
        {{u"cookie-lifetime"_s, u"Days a web sign-in cookie signs in (7)."_s, u"days"_s}, 1, 365,
            [&](qint64 v) { config.store.cookieLifetimeS = v * 86400; }},
    };
    // Every option must be registered before parse, or the parser refuses it as unknown; the
    // number options are added from the table, so they appear in --help as well.
    parser.addOptions({address, accounts, rooms, filter, hash, ychtPort, ymsgPort, webPort, ichatPort, webAddress,
        dataDir, salt, cookieDomain, handshake});
    for (const NumberOption& n : numbers)
        parser.addOption(n.option);
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Help and version end the program here, before any value is checked, so --help still prints
    // alongside a bad number.
    if (parser.isSet(u"help"_s))
        parser.showHelp();
    if (parser.isSet(u"version"_s))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        *error = u"unexpected argument "_s + parser.positionalArguments().constFirst();
        return std::nullopt;
    }
    // The table is read in order, so when several numbers are bad, the first one in the table is
    // the one reported.
    for (const NumberOption& n : numbers) {
        if (!ReadNumber(parser, n, error))
            return std::nullopt;
    }
    command.hashPassword = parser.isSet(hash);
    // "off" closes a door by setting its port to -1. A number from 0 to 65535 opens it and sets
    // required, so a port given on the command line must bind rather than be skipped. Any other
    // text is refused.
    for (auto [option, door] : {std::pair{&ychtPort, &config.ychtPort}, std::pair{&ymsgPort, &config.ymsgPort},
             std::pair{&webPort, &config.webPort}, std::pair{&ichatPort, &config.ichatPort}}) {
        if (!parser.isSet(*option))
            continue;
        const QString value = parser.value(*option);
        bool ok = false;
        const int port = value.toInt(&ok);
        if (value == u"off"_s) {
            door->port = -1;
        } else if (ok && port >= 0 && port <= 65535) {
            *door = DoorPort{port, true};
        } else {
            *error = u"--"_s + option->names().constFirst() + u" must be a port number or off"_s;
            return std::nullopt;
        }
    }
    // The loopback default is replaced only when the option is given and setAddress accepts its
    // text.
    if (parser.isSet(webAddress) && !config.webAddress.setAddress(parser.value(webAddress))) {
        *error = u"--web-address must be an IP address"_s;
        return std::nullopt;
    }
    // Without --data-dir the store goes into the user's generic data location, in a vesperserv
    // folder.
    config.dataDir = parser.isSet(dataDir)
        ? parser.value(dataDir)
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/vesperserv"_s;
    // The salt must split on '$' into exactly four parts: empty, "1", one to eight characters, and
    // empty. The default "$1$Qm7rTx0w$" splits into "", "1", "Qm7rTx0w" and "". "$1$ab" has three
    // parts and is refused.
    if (parser.isSet(salt)) {
        config.messengerSalt = parser.value(salt).toLatin1();
        const QList<QByteArray> parts = config.messengerSalt.split('$');
        if (parts.size() != 4 || !parts[0].isEmpty() || parts[1] != "1" || parts[2].isEmpty() || parts[2].size() > 8 ||
            !parts[3].isEmpty()) {
            *error = u"--messenger-salt must read $1$ and up to eight characters and $"_s;
            return std::nullopt;
        }
    }
    config.messengerHandshakeFirst = parser.isSet(handshake);
    if (parser.isSet(cookieDomain))
        config.cookieDomain = parser.value(cookieDomain).toLatin1();
    // This is checked once every number has been read, so the order of the two options does not
    // matter. --idle-probe 600 alone is refused: 600000 ms equals the default drop time, and the
    // drop time must be strictly longer.
    if (limits.idleDropMs <= limits.idleProbeMs) {
        *error = u"--idle-drop must be longer than --idle-probe"_s;
        return std::nullopt;
    }
    if (parser.isSet(address) && !config.address.setAddress(parser.value(address))) {
        *error = u"--address must be an IP address"_s;
        return std::nullopt;
    }
    if (parser.isSet(filter))
        config.filterWords = parser.value(filter).toLatin1();
    // Accounts::Load gets the same error pointer and the name limit, and an unset result ends the
    // parse.
    if (parser.isSet(accounts)) {
        config.accounts = Accounts::Load(parser.value(accounts), limits.maxNameLength, error);
        if (!config.accounts)
            return std::nullopt;
    }
    // Loaded after --max-name has been read, so owners are checked against the configured length
    // rather than the default.
    if (parser.isSet(rooms)) {
        auto loaded = LoadRoomsFile(parser.value(rooms), limits.maxNameLength, error);
        if (!loaded)
            return std::nullopt;
        config.rooms = *loaded;
    }
    return command;
}
