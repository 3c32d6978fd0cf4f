#pragma once
// The messenger packet format ("YMSG"): a 20-byte header (magic, version, body length, service,
// status, session id) and a body of key/value fields. Here: building packets, the framing layout
// and reading fields. The receive path of the chat connection is in session/Receive.h.

#include "common/Fields.h"
#include "wire/PacketFramer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// One received packet as the messenger dispatcher gets it.
struct YmsgPacket {
    quint8 service = 0; // the low byte of the service word: 0x01A8 is 168
    quint32 status = 0;
    QByteArray sessionId; // four bytes
    Fields fields;        // key, value, key, value ... as ReadYmsgFields gives them
    bool operator==(const YmsgPacket&) const = default;
};

// What an outbound messenger header carries besides the service and the length.
struct YmsgHeader {
    QByteArray versionBytes; // offsets 4 to 7, four bytes
    QByteArray sessionId;    // as the server gave it; padded or cut to four bytes
};

// Offsets 4 to 7 of an outbound header: the "Messenger" logon mode, or "DHTML" with its version.
QByteArray BuildVersionBytes(bool messengerMode, quint16 dhtmlVersion);

// How the framer finds messenger packets in a stream.
FrameLayout YmsgLayout();

// Header, then the body. Nothing for a body over 65535 bytes.
std::optional<QByteArray> BuildYmsgPacket(const YmsgHeader& header, quint8 service, QByteArrayView body);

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
