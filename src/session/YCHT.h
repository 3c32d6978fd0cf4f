#pragma once
// The room-chat packet format of "YCHT" and "VCHT": a 16-byte header (tag, version, type byte,
// status word, body length) and a body of fields. Here: building packets, the receive path of the
// chat connection, and the packet of the moderated-event connection ("YAUD").

#include "common/Fields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

class VovuClient;
struct VovuSession;

// Separates the fields of a body here and keys and values in "YMSG" bodies.
inline constexpr QByteArrayView FieldSeparator{"\xC0\x80", 2};

// One received packet as the dispatcher gets it.
struct VovuPacket {
    quint8 type = 0;
    qint16 status = 0;  // 0 and 1 are normal; packets with any other status never reach the dispatcher
    Fields fields;
    bool operator==(const VovuPacket&) const = default;
};

// The header version for the "Version" value of "vset.ini": a value that reads as 0 gives 352.
quint16 YchtVersionFromSetting(const QByteArray& value);

// Header for the kind of the session, then the body. Nothing for a body over 65535 bytes.
std::optional<QByteArray> BuildVovuPacket(const VovuSession& session, quint8 type, QByteArrayView body);

// The one packet the client sends on the moderated-event connection.
QByteArray BuildEventPacket(const QByteArray& eventCookie);

// The fields of a body; an empty body has none.
Fields SplitVovuFields(QByteArrayView body);
// The same into fields already there, reusing their buffers (see Fields::Storage).
void SplitVovuFieldsInto(QByteArrayView body, Fields& fields);

// Bytes from the chat connection while the kind is "YCHT" or "VCHT": every complete packet goes
// out through VovuClient::VovuPacketReceived, in stream order; a repeat of the last packet is
// dropped (except room entries 0x11 and user lists 0xC8); a packet with an error status gives its
// error line through VovuClient::StatusLine instead.
void ReceiveVovuData(VovuClient& client, QByteArray chunk);
// The chat connection calls it when a partial packet has waited a while with no byte arriving: a
// marker inside it ends it there, and the packets from that marker on come out as above.
void GiveUpStalledVovuPacket(VovuClient& client);

// The red error line for an error status of a packet header ("YERR" of "vset.ini").
QByteArray VovuStatusErrorLine(const VovuClient& client, qint16 status);
