#pragma once
// The one session record of a running client: who is logged on where, and the state the protocol
// Parts share while it runs.

#include "wire/PacketFramer.h"
#include "wire/ProtocolKind.h"
#include "wire/YCHT.h"
#include "wire/YMSG.h"

#include <QByteArray>
#include <QDateTime>

struct CurrentMessageRecord {
    int kind = 113; // 65 talk, 67 emote, 69 private message, 113 anything else
    QByteArray sender;
    QByteArray text;
};

struct VovuSession {
    ProtocolKind Kind = ProtocolKind::None;
    QByteArray LoginId;
    QByteArray Alias;
    QByteArray AliasCaps; // messenger: Base32 of the alias with its capitals; empty when all lower case
    QByteArray Password;
    QByteArray VovuCookie;
    QByteArray ServerHost;
    quint16 ServerPort = 0; // the port the chat connection logged on with

    QByteArray RoomName; // "Name:N" as the server gives it; empty when not in a room
    QByteArray RoomBase;
    qint16 RoomNumber = 0;
    QByteArray RoomExtra;
    QByteArray RoomCaption; // the chat window's room button: the room entered or asked for
    QByteArray LastRoomRequest;
    QByteArray JoinTarget;

    QDateTime LastActivity;
    bool IsAway = false;
    QDateTime ConnectTime;
    QDateTime LastPingTime;

    int SocketErrorCount = 0;
    bool PacketSeen = false;
    PendingBytes PendingFragment; // received bytes of a packet not yet complete
    QByteArray LastPacket;
    quint16 YchtVersion = 358; // header version of "YCHT" packets ("vset.ini")
    quint16 YmsgVersion = 7;   // header version of "YMSG" packets in the "DHTML" logon ("vverinfo.ini")

    QByteArray EventCookie;
    bool EventActive = false;
    int EventPort = 8004;

    bool ForgetLogon = false;
    bool Closing = false;
    bool SendUtf8 = false;
    QByteArray FollowedUser;
    QByteArray LastPmSender;
    QByteArray LastReceivedText; // of the last private message shown
    bool WhoRequestPending = false;
    bool MessengerMode = true;
    QByteArray MessengerSessionId{4, '\0'}; // copied into every outbound "YMSG" header
    QByteArray MessengerIdentities;         // the account's aliases, comma-separated
    QByteArray MessengerRoomTopic;          // kept from the last messenger room join
    QByteArray MessengerRoomSpaceId;

    CurrentMessageRecord CurrentMessage;

    bool Is(ProtocolKind kind) const { return Kind == kind; }
    // YCHT and VCHT share one packet layout.
    bool IsRoomChat() const { return Is(ProtocolKind::Ycht) || Is(ProtocolKind::Vcht); }
    // The server kind carries text in UTF-8: the messenger, iVovu, and room chat with "UTF" on.
    bool TakesUtf8() const { return Is(ProtocolKind::Ymsg) || Is(ProtocolKind::Ivovu) || (IsRoomChat() && SendUtf8); }
};

// The headers this session writes.
inline RoomChatHeader RoomChatHeaderOf(const VovuSession& s)
{
    return RoomChatHeader{s.Is(ProtocolKind::Vcht), s.YchtVersion};
}
inline YmsgHeader YmsgHeaderOf(const VovuSession& s)
{
    return YmsgHeader{BuildVersionBytes(s.MessengerMode, s.YmsgVersion), s.MessengerSessionId};
}
inline std::optional<QByteArray> BuildVovuPacket(const VovuSession& s, quint8 type, QByteArrayView body)
{
    return BuildVovuPacket(RoomChatHeaderOf(s), type, body);
}
inline std::optional<QByteArray> BuildYmsgPacket(const VovuSession& s, quint8 service, QByteArrayView body)
{
    return BuildYmsgPacket(YmsgHeaderOf(s), service, body);
}
