// The iVovu door's line reader on any bytes: the first byte says whether the connection signs in
// first; the rest arrives as it is. No crash, no hang, and the connection is let go when its peer
// closes.
#include "ServerHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ServerHarness& h = ServerHarness::Get();
    QByteArray bytes =
        (data[0] & 1) ? QByteArray("<begin>\r\n<username> fuzz\r\n<password> x\r\n<end>\r\n") : QByteArray();
    bytes += QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    h.Deliver(h.server.IchatPort(), bytes);
    return 0;
}
