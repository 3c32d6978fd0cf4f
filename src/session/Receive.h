#pragma once
// The receive paths of the chat connection: the bytes of each arrival cut into packets of the
// kind in force, which go out through the session's signals in stream order. The framing itself
// (wire/PacketFramer.h) is constant work per received byte.

#include <QByteArray>

class SessionContext;

// "YCHT" or "VCHT": every complete packet goes out through VovuPacketReceived; a repeat of the
// last packet is dropped (except room entries 0x11 and user lists 0xC8); a packet with an error
// status gives its error line through StatusLine instead.
void ReceiveVovuData(SessionContext& client, QByteArray chunk);
// The chat connection calls it when a partial packet has waited a while with no byte arriving: a
// marker inside it ends it there, and the packets from that marker on come out as above, each
// stale partial packet after it given up the same way in this one call.
void GiveUpStalledVovuPacket(SessionContext& client);

// The red error line for an error status of a packet header ("YERR" of "vset.ini").
QByteArray VovuStatusErrorLine(const SessionContext& client, qint16 status);

// "YMSG": every complete packet goes out through YmsgPacketReceived.
void SplitYmsgInput(SessionContext& client, QByteArray chunk);
void GiveUpStalledYmsgPacket(SessionContext& client);
