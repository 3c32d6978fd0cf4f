#pragma once
// The room-chat front doors: "VCHT", where the client signs in with a name and a password, and
// "YCHT", the same packet layout under its own tag, where the client signs in with its name and
// the Y and T cookies of a web sign-in at the web door. Both speak the packet types the client's
// room-chat dispatcher reads; YCHT clients join, whisper and follow through text command lines
// ("join ROOM", "tell USER TEXT", "goto USER") rather than their own packet types.

#include "server/TcpDoor.h"
#include "wire/ChatCodes.h"

#include <memory>
#include <unordered_map>

class RoomChatMember;

class RoomChatDoor : public TcpDoor {
    Q_OBJECT
public:
    RoomChatDoor(ServerContext& context, bool vcht, QObject* parent = nullptr);
    ~RoomChatDoor() override;

    bool IsVcht() const { return vcht_; }
    QByteArray Out(RoomPacket type, const QList<QByteArray>& fields) const;

protected:
    void Opened(ServerClient* c) override;
    void Packet(ServerClient* c, const QByteArray& packet) override;
    void Closed(ServerClient* c, const QByteArray& reason) override;
    QByteArray Probe(ServerClient* c) const override;
    QByteArray FloodPacket(ServerClient* c) const override;
    QByteArray TooLongPacket(ServerClient* c) const override;

private:
    void LogIn(RoomChatMember& m, const Fields& f);
    bool CookieMatches(const QByteArray& cookie, const QByteArray& key) const;
    void Relay(RoomChatMember& m, RoomPacket type, const Fields& f);
    void PrivateMessage(RoomChatMember& m, const Fields& f);
    void AwayState(RoomChatMember& m, const Fields& f);
    void UserList(RoomChatMember& m, const Fields& f);
    void RoomList(RoomChatMember& m, const Fields& f);
    void CommandLine(RoomChatMember& m, const Fields& f);
    void RoomCommand(RoomChatMember& m, const Fields& f);

    bool vcht_;
    std::unordered_map<ServerClient*, std::unique_ptr<RoomChatMember>> members_;
};
