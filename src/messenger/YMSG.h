#pragma once
// The messenger packet format ("YMSG"): a 20-byte header (magic, version, body length, service,
// status, session id) and a body of key/value fields. Here: building packets, the receive path of
// the chat connection in a "YMSG" session, and reading fields.

#include "common/Fields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

class VovuClient;
struct VovuSession;

// One received packet as the messenger dispatcher gets it.
struct YmsgPacket {
    quint8 service = 0;   // the low byte of the service word: 0x01A8 is 168
    quint32 status = 0;
    QByteArray sessionId;  // four bytes
    Fields fields;         // key, value, key, value ... as ReadYmsgFields gives them
    bool operator==(const YmsgPacket&) const = default;
};

// Offsets 4 to 7 of an outbound header for the logon mode in force.
QByteArray BuildVersionBytes(const VovuSession& session);

// Header with the session id held, then the body. Nothing for a body over 65535 bytes.
std::optional<QByteArray> BuildYmsgPacket(const VovuSession& session, quint8 service, QByteArrayView body);

// Bytes from the chat connection in a "YMSG" session: every complete packet goes out through
// VovuClient::YmsgPacketReceived, in stream order.
void SplitYmsgInput(VovuClient& client, QByteArray chunk);
// The chat connection calls it when a partial packet has waited a while with no byte arriving: a
// marker inside it ends it there, and the packets from that marker on come out as above.
void GiveUpStalledYmsgPacket(VovuClient& client);

// The body of a packet (from offset 20) cut at every separator. Keys are at the even positions;
// a body that ends with a separator gives a last, empty element.
Fields ReadYmsgFields(QByteArrayView packet);
YmsgPacket ReadYmsgPacket(QByteArrayView packet);
// The same into a packet already there, reusing its buffers (see Fields::Storage).
void ReadYmsgPacketInto(QByteArrayView packet, YmsgPacket& into);

// The value of the first field with the key, looking at key positions start + 2, start + 4 ...;
// empty at the first key that is not a number and, when stopKey >= 0, at the first key equal to
// it. Start -2 and stop key -1 search the whole body.
QByteArray FindYmsgField(int key, const Fields& fields, qsizetype start = -2, int stopKey = -1);
