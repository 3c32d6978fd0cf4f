#pragma once
// vesperserv's chat: sign-in, rooms, and the relaying of talk, emotes, private messages, away
// states and invitations between the connections, in the "VCHT" packet layout the client reads.
// The sender of everything relayed is the connection's signed-in name, never a name taken from
// the packet.

#include "server/Room.h"
#include "server/ServerConfig.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <map>
#include <memory>

class Fields;
class ServerClient;

class ChatServer : public QObject {
    Q_OBJECT
public:
    explicit ChatServer(ServerConfig config, QObject* parent = nullptr);

    // Binds the configured address and port (0 picks a free port); false with a message.
    bool Listen(QString* error);
    quint16 Port() const { return listener_.serverPort(); }

    int ConnectionCount() const { return static_cast<int>(budgets_.size()); }
    const Room* FindRoom(QByteArrayView name) const;

private:
    // Packets a connection may send: a bucket that refills at the configured rate.
    struct Budget {
        double tokens = 0;
        qint64 lastMs = 0;
    };

    void Accept();
    void OnPacket(ServerClient* c, const QByteArray& packet);
    void OnGone(ServerClient* c, const QByteArray& reason);
    bool TakeBudget(ServerClient* c);

    void LogIn(ServerClient* c, const Fields& f);
    void JoinRequest(ServerClient* c, QByteArrayView text);
    void Relay(ServerClient* c, quint8 type, const Fields& f);
    void PrivateMessage(ServerClient* c, const Fields& f);
    void AwayState(ServerClient* c, const Fields& f);
    void InviteUser(ServerClient* c, const Fields& f);
    void UserList(ServerClient* c, const Fields& f);
    void RoomList(ServerClient* c, const Fields& f);
    void CommandLine(ServerClient* c, const Fields& f);
    void RoomCommand(ServerClient* c, const Fields& f);

    Room* ExistingRoom(QByteArrayView name) const;
    Room* CreateRoom(const QByteArray& name, const QByteArray& topic, const QByteArray& owner, bool preset);
    void Enter(ServerClient* c, Room& room);
    void LeaveRoom(ServerClient* c);
    void SendEntry(ServerClient* c, const Room& room);
    void Broadcast(const Room& room, const QByteArray& packet, const ServerClient* except = nullptr);
    void Notice(ServerClient* c, const QByteArray& text);
    ServerClient* FindUser(QByteArrayView name) const;
    void Log(const ServerClient* c, const QByteArray& text) const;

    ServerConfig config_;
    QTcpServer listener_;
    QElapsedTimer clock_;
    quint64 nextId_ = 1;
    QHash<ServerClient*, Budget> budgets_;      // every open connection
    QHash<QByteArray, ServerClient*> byName_;   // signed-in connections by lower-case name
    std::map<QByteArray, std::unique_ptr<Room>> rooms_;  // by lower-case name, so the list is sorted
};
