#include "session/Receive.h"

#include "common/Log.h"
#include "session/SessionContext.h"
#include "wire/ChatCodes.h"
#include "wire/PacketFramer.h"
#include "wire/YCHT.h"
#include "wire/YMSG.h"

#include <cstring>

namespace {

void DeliverVovuPacket(SessionContext& client, QByteArrayView packet, VovuPacket& p)
{
    VovuSession& s = client.Session();
    const auto type = static_cast<quint8>(packet[11]);
    if (packet == s.LastPacket && type != TypeByte(RoomPacket::Join) && type != TypeByte(RoomPacket::UserList))
        return;
    ReadVovuPacketInto(packet, p);
    // The packet is a view of the pending bytes, which a handler may change: keep a copy now, in
    // the buffer of the last one.
    s.LastPacket.resize(packet.size());
    std::memcpy(s.LastPacket.data(), packet.data(), static_cast<size_t>(packet.size()));
    if (p.status != 0 && p.status != 1) {
        qCInfo(lcWire) << "room-chat packet of type" << p.type << "not handled: status" << p.status;
        emit client.StatusLine(VovuStatusErrorLine(client, p.status));
        return;
    }
    emit client.VovuPacketReceived(p);
}

} // namespace

void ReceiveVovuData(SessionContext& client, QByteArray chunk)
{
    VovuSession& s = client.Session();
    s.PendingFragment.append(std::move(chunk));
    VovuPacket scratch; // one for the packets of this arrival, refilled in place
    // A handler may change the connection (and so the kind) before the next packet is taken.
    while (s.IsRoomChat()) {
        const auto packet = NextPacketView(s.PendingFragment, RoomChatLayout(s.Is(ProtocolKind::Vcht)));
        if (!packet)
            break;
        s.PacketSeen = true;
        DeliverVovuPacket(client, *packet, scratch);
    }
}

void GiveUpStalledVovuPacket(SessionContext& client)
{
    VovuSession& s = client.Session();
    if (s.IsRoomChat() && DropStalledPacket(s.PendingFragment, RoomChatLayout(s.Is(ProtocolKind::Vcht))))
        ReceiveVovuData(client, {});
}

QByteArray VovuStatusErrorLine(const SessionContext& client, qint16 status)
{
    const VovuSession& s = client.Session();
    QByteArray text = client.VSet("YERR", "error" + QByteArray::number(status), "*** General Vovu Error");
    text.replace("%1", status < 0 ? s.LastRoomRequest : s.RoomName);
    return "<font color=#FF0000>" + text;
}

void SplitYmsgInput(SessionContext& client, QByteArray chunk)
{
    VovuSession& s = client.Session();
    s.PendingFragment.append(std::move(chunk));
    YmsgPacket scratch; // one for the packets of this arrival, refilled in place
    // A handler may change the connection (and so the kind) before the next packet is taken.
    while (s.Is(ProtocolKind::Ymsg)) {
        const auto packet = NextPacketView(s.PendingFragment, YmsgLayout());
        if (!packet)
            break;
        ReadYmsgPacketInto(*packet, scratch);
        emit client.YmsgPacketReceived(scratch);
    }
}

void GiveUpStalledYmsgPacket(SessionContext& client)
{
    VovuSession& s = client.Session();
    if (s.Is(ProtocolKind::Ymsg) && DropStalledPacket(s.PendingFragment, YmsgLayout()))
        SplitYmsgInput(client, {});
}
