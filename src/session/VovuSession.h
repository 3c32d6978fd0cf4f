#pragma once
// The one session record of a running client: who is logged on where, and the state the protocol
// Parts share while it runs.

#include <QByteArray>
#include <QColor>
#include <QDateTime>

struct CurrentMessageRecord {
    int kind = 113;  // 65 talk, 67 emote, 69 private message, 113 anything else
    QByteArray sender;
    QByteArray text;
};

struct VovuSession {
    QByteArray ProtocolKind;  // "YCHT", "VCHT", "YMSG" or "iVovu"
    QByteArray LoginId;
    QByteArray Alias;
    QByteArray Password;
    QByteArray VovuCookie;
    QByteArray ServerHost;
    quint16 ServerPort = 0;  // the port the chat connection logged on with

    QByteArray RoomName;  // "Name:N" as the server gives it; empty when not in a room
    QByteArray RoomBase;
    qint16 RoomNumber = 0;
    QByteArray RoomExtra;
    QByteArray LastRoomRequest;
    QByteArray JoinTarget;

    QDateTime LastActivity;
    bool IsAway = false;
    QDateTime ConnectTime;
    QDateTime LastPingTime;

    int SocketErrorCount = 0;
    bool PacketSeen = false;
    QByteArray PendingFragment;
    QByteArray LastPacket;

    QByteArray EventCookie;
    bool EventActive = false;
    int EventPort = 8004;

    bool ForgetLogon = false;
    bool Closing = false;
    bool SendUtf8 = false;
    QByteArray FollowedUser;
    QByteArray LastPmSender;
    QColor SystemColor;
    bool WhoRequestPending = false;
    bool MessengerMode = true;
    QByteArray MessengerSessionId;

    CurrentMessageRecord CurrentMessage;

    bool Is(const char* kind) const { return ProtocolKind == kind; }
    // YCHT and VCHT share one packet layout.
    bool IsRoomChat() const { return Is("YCHT") || Is("VCHT"); }
};
