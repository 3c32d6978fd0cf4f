#pragma once
// Everything vesperserv is told at start: where it listens, who may sign in, the rooms it starts
// with and the limits that keep one connection from hurting the others.

#include "server/Accounts.h"
#include "server/Gate.h"
#include "server/StateStore.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

struct ServerLimits {
    int maxPacketBody = 4096;       // bytes; a longer packet is dropped
    int linesPerSecond = 20;        // packets a second, sustained; bursts of twice that pass
    qint64 maxQueueBytes = 1 << 20; // unsent bytes to one connection before it is dropped
    int loginTimeoutMs = 30000;     // a connection that has not signed in by then is dropped
    int idleProbeMs = 8 * 60000;    // a signed-in connection silent this long is sent a probe
    int idleDropMs = 10 * 60000;    // and dropped when silent this long (clients ping every 7 minutes)
    int webRequestMs = 30000;       // a web connection is closed after this, answered or not
    int signInDelayMs = 250;        // the wait before a failed sign-in is answered, doubled per failure
    int signInMaxDelayMs = 4000;
    int signInLockAfter = 6;  // failures of one address or name before sign-ins are refused
    int signInLockMs = 60000; // for this long
    int maxNameLength = 24;
    int maxConnections = 500; // every door together
    int connectionsPerAddress = 32;
    int unsignedPerAddress = 8; // connections of one address not signed in yet
    int maxRooms = 500;
    int roomCapacity = 300;
    int roomsPerUser = 3;            // rooms opened from the web or the messenger, at once
    int userRoomGraceMs = 5 * 60000; // such a room closes when nobody has entered it by then
    int avatarsInAll = 1000;         // avatar pictures kept, one a user
};

struct PresetRoom {
    QByteArray name;  // "Base:N"
    QByteArray topic; // may be empty: the default topic is used
    QByteArray owner; // may be empty
    int category = 0; // room list category; 0 lists it under the general one
};

// A front door: the port it listens on, or none. A port given on the command line must be
// bound; a default port that is taken is skipped with a warning, so that a second server for a
// test can run beside a running one.
struct DoorPort {
    int port = -1; // -1: the door is closed; 0: any free port
    bool required = false;
};

// What a user on another computer is told by a server without accounts: what to ask for.
inline constexpr char AccountsOnlyText[] = "This server takes sign-ins from other computers only with accounts: ask "
                                           "whoever runs it for an account, then log on with its name and password.";

struct ServerConfig {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8001; // the VCHT door; always open
    DoorPort ychtPort{8002};
    DoorPort ymsgPort{5050};
    DoorPort webPort{8081};
    DoorPort ichatPort{8003}; // the iVovu text-line door
    // The web door answers only on loopback unless told otherwise.
    QHostAddress webAddress = QHostAddress(QHostAddress::LocalHost);
    // Where buddy lists, waiting messages, cookies and avatars are kept; empty keeps them in
    // memory only.
    QString dataDir;
    StoreLimits store;
    // The messenger's MD5-crypt salt; the client's own unless the server is told another.
    QByteArray messengerSalt = "$1$Qm7rTx0w$";
    // Set: a challenge request before the handshake (service 76) is answered without a challenge,
    // as many other messenger servers do. Either way the handshake is answered.
    bool messengerHandshakeFirst = false;
    // The domain of the Y and T cookies of a web sign-in; the client's "CookieDomain".
    QByteArray cookieDomain = "127.0.0.1";
    ServerLimits limits;
    std::optional<Accounts> accounts; // set: only these accounts sign in; unset: any free name
    QList<PresetRoom> rooms;
    // Sent with the login answer; the client replaces its language filter list with it.
    QByteArray filterWords = "fuck,shit,asshole";
    // The messenger sign-in challenges; random when unset (tests fix them).
    std::function<QByteArray()> challenge;
    // Seconds since 1970 for cookies and stored things; the system clock when unset (tests move it).
    std::function<qint64()> clock;
    // One line per connection event; stderr when unset.
    std::function<void(const QByteArray&)> log;
};

// Rooms file: one room a line, "Base:N", optionally a tab and the topic, optionally another tab
// and the owner's name, optionally another tab and the number of the room list category it is
// listed under. Blank lines and lines starting with '#' are skipped.
std::optional<QList<PresetRoom>> LoadRoomsFile(const QString& path, int maxNameLength, QString* error);

GateLimits GateLimitsOf(const ServerLimits& limits);

// What the command line asks for: a server to run, or a password to hash (--hash-password).
struct ServerCommand {
    ServerConfig config;
    bool hashPassword = false;
};

// The arguments include the program name first. Nothing, with a message, for a bad option or a
// file that cannot be loaded; --help and --version print and end the program.
std::optional<ServerCommand> ParseServerArguments(const QStringList& arguments, QString* error);
