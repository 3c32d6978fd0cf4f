// The room-chat receive path on any bytes, cut into arrivals as the input says, each arrival
// followed by a stall when the input says so: no crash, no hang, and never more pending than one
// packet of the largest body read.
#include "wire/YCHT.h"
#include "FuzzClient.h"
#include "session/Receive.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    VovuClient& client = FuzzClient::Get().client;
    VovuSession& s = client.Context().Session();
    s.Kind = data[0] & 1 ? ProtocolKind::Vcht : ProtocolKind::Ycht;
    const bool stalls = data[0] & 2;
    const size_t chunk = 1 + data[1]; // arrival size
    const auto* bytes = reinterpret_cast<const char*>(data + 2);
    size -= 2;
    for (size_t at = 0; at < size; at += chunk) {
        ReceiveVovuData(client.Context(), QByteArray(bytes + at, static_cast<qsizetype>(std::min(chunk, size - at))));
        if (stalls)
            GiveUpStalledVovuPacket(client.Context());
        if (s.PendingFragment.size() >= 16 + 0x8000)
            std::abort();
    }
    // Nothing held between inputs, so the fuzzer's leak check has nothing to chase.
    s.PendingFragment.clear();
    s.LastPacket.clear();
    return 0;
}
