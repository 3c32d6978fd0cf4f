#pragma once
// The iVovu front door (text lines ended by CR LF, port 8003 by default).
//
// Sign-in: the client sends a block, the byte 0x01 and "<begin>", then "<username> name",
// "<password> secret" and "<clientversion> ...", then "<end>"; the password is checked as at the
// VCHT door. The door answers "<serverversion>", and on request the server name ("servername")
// and its user preferences ("<userprefs>": the colour of each element). Everything people say
// is written in those colours after the speaker's name, which is how the client tells says,
// tells, emotes, entries and departures apart; a user's text never begins a line and never holds
// a line end, so it can never pass for one of the server's tag lines.
//
// After sign-in: "say", "emote", "think", "tell <user> <text>", "goto /world/rooms/<room>" (or
// "goto <user>"), "users", "roomlist", "servername", "createprivate <title>", "ignore add|remove
// <user>" and "stopfollow".

#include "server/TcpDoor.h"

#include <memory>
#include <unordered_map>

class IchatMember;

namespace Ichat {
// The ANSI colour code of each element, as its user preferences announce it.
inline constexpr QByteArrayView SayStyle = "\x1b[0;32m";   // green
inline constexpr QByteArrayView TellStyle = "\x1b[0;33m";  // yellow
inline constexpr QByteArrayView EmoteStyle = "\x1b[0;35m"; // magenta
inline constexpr QByteArrayView EnterStyle = "\x1b[0;36m"; // cyan
inline constexpr QByteArrayView LeaveStyle = "\x1b[0;31m"; // red
inline constexpr QByteArrayView Reset = "\x1b[0;m";
} // namespace Ichat

class IchatDoor : public TcpDoor {
    Q_OBJECT
public:
    explicit IchatDoor(ServerContext& context, QObject* parent = nullptr);
    ~IchatDoor() override;

    // The name the door gives in its "ROOMS server" answer.
    static QByteArray ServerName() { return "VesperVovu"; }

protected:
    void Opened(ServerClient* c) override;
    void Packet(ServerClient* c, const QByteArray& packet) override;
    void Closed(ServerClient* c, const QByteArray& reason) override;
    QByteArray Probe(ServerClient* c) const override;
    QByteArray FloodPacket(ServerClient* c) const override;
    QByteArray TooLongPacket(ServerClient* c) const override;

private:
    void LogonLine(IchatMember& m, const QByteArray& line);
    void LogIn(IchatMember& m);
    void Order(IchatMember& m, const QByteArray& line);
    void SendRoomList(IchatMember& m);
    // "buddy add NAME", "buddy remove NAME", "buddy list".
    void BuddyCommand(IchatMember& m, const QByteArray& argument);

    std::unordered_map<ServerClient*, std::unique_ptr<IchatMember>> members_;
};
