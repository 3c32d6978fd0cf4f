// The web door's request handling on any bytes, as they arrive on one connection: requests,
// heads, cookies, origins and bodies of any shape. No crash, no hang, and the connection is let go
// when its peer closes.
#include "ServerHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ServerHarness& h = ServerHarness::Get();
    h.Deliver(h.server.WebPort(), QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
