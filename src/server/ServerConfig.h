#pragma once
// Everything vesperserv is told at start: where it listens, who may sign in, the rooms it starts
// with and the limits that keep one connection from hurting the others.

#include "server/Accounts.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

struct ServerLimits {
    int maxPacketBody = 4096;        // bytes; a longer packet is dropped
    int linesPerSecond = 20;         // packets a second, sustained; bursts of twice that pass
    qint64 maxQueueBytes = 1 << 20;  // unsent bytes to one connection before it is dropped
    int loginTimeoutMs = 30000;      // a connection that has not signed in by then is dropped
    int maxNameLength = 24;
    int maxConnections = 500;
    int maxRooms = 500;
    int roomCapacity = 300;
};

struct PresetRoom {
    QByteArray name;   // "Base:N"
    QByteArray topic;  // may be empty: the default topic is used
    QByteArray owner;  // may be empty
};

struct ServerConfig {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8001;
    ServerLimits limits;
    std::optional<Accounts> accounts;  // set: only these accounts sign in; unset: any free name
    QList<PresetRoom> rooms;
    // Sent with the login answer; the client replaces its language filter list with it.
    QByteArray filterWords = "fuck,shit,asshole";
    // One line per connection event; stderr when unset.
    std::function<void(const QByteArray&)> log;
};

// Rooms file: one room a line, "Base:N", optionally a tab and the topic, optionally another tab
// and the owner's name. Blank lines and lines starting with '#' are skipped.
std::optional<QList<PresetRoom>> LoadRoomsFile(const QString& path, int maxNameLength, QString* error);

// What the command line asks for: a server to run, or a password to hash (--hash-password).
struct ServerCommand {
    ServerConfig config;
    bool hashPassword = false;
};

// The arguments include the program name first. Nothing, with a message, for a bad option or a
// file that cannot be loaded; --help and --version print and end the program.
std::optional<ServerCommand> ParseServerArguments(const QStringList& arguments, QString* error);
