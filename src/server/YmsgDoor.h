#pragma once
// The messenger front door ("YMSG" packets, port 5050 by default).
//
// Sign-in, "Messenger" style: the client may greet with the handshake (service 76, answered in
// kind), asks with service 87 and its name; the door answers with a challenge (told to, only after
// the handshake, as many other servers do: before it the answer carries no challenge); the client answers with service 84 carrying R6 and R96, which the door checks
// against the account's stored keys H1 and H2 (never the password). Without an accounts file any
// free name signs in, from this computer only. "DHTML" style: service 30 with the Y and T cookies
// of a web sign-in. Every packet to a client carries the session id it was given.
//
// After sign-in: the buddy list (85, with groups) and the buddies online (1), the mail count (11),
// then the private messages that waited. Presence and state texts (1, 2, 3), add and remove buddy
// (131, 132), the buddy request and its refusal (15, 134), private messages (6), chat rooms (150,
// 152, 155, 157, 160, 168, 151, 169), pings (161) and log-off (31).

#include "server/TcpDoor.h"

#include <functional>
#include <memory>
#include <unordered_map>

class YmsgMember;

namespace Ymsg {
// Error codes sent in key 114 of service 75 when a sign-in is refused, with the reason in key 16.
inline constexpr int BadName = 3;
inline constexpr int WrongPassword = 13;
inline constexpr int LockedOut = 14;
inline constexpr int NameInUse = 99;
inline constexpr int Replaced = 42;
} // namespace Ymsg

class YmsgDoor : public TcpDoor {
    Q_OBJECT
public:
    explicit YmsgDoor(ServerContext& context, QObject* parent = nullptr);
    ~YmsgDoor() override;

    // A packet of the service with the body built from key, value pairs.
    QByteArray Out(quint8 service, const QByteArray& sessionId, const QList<std::pair<int, QByteArray>>& fields) const;

protected:
    void Opened(ServerClient* c) override;
    void Packet(ServerClient* c, const QByteArray& packet) override;
    void Closed(ServerClient* c, const QByteArray& reason) override;
    QByteArray Probe(ServerClient* c) const override;
    QByteArray FloodPacket(ServerClient* c) const override;
    QByteArray TooLongPacket(ServerClient* c) const override;

private:
    void Challenge(YmsgMember& m, const QByteArray& name);
    void Answer(YmsgMember& m, const Fields& f);
    void CookieLogon(YmsgMember& m, const Fields& f);
    void Admit(YmsgMember& m, const QByteArray& name, bool dhtml);
    void RefuseAtOnce(YmsgMember& m, int code, const QByteArray& reason);
    void SignedInPacket(YmsgMember& m, quint8 service, const Fields& f);
    void SendBuddyList(YmsgMember& m, quint8 service);
    void SetState(YmsgMember& m, quint8 service, const Fields& f);

    std::unordered_map<ServerClient*, std::unique_ptr<YmsgMember>> members_;
};
