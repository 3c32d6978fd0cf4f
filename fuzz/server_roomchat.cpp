// The room-chat doors' packet reader on any bytes: the first byte picks the tag (VCHT or YCHT)
// and, for VCHT, whether the connection signs in first; the rest arrives as it is. No crash, no
// hang, and the connection is let go when its peer closes.
#include "ServerHarness.h"
#include "server/VchtWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ServerHarness& h = ServerHarness::Get();
    const bool vcht = data[0] & 1;
    QByteArray bytes;
    if (vcht && (data[0] & 2))
        bytes = Vcht::Packet(RoomPacket::Login, {QByteArrayView("fuzz\x01x")});
    bytes += QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    h.Deliver(vcht ? h.server.Port() : h.server.YchtPort(), bytes);
    return 0;
}
