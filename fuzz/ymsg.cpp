// The messenger receive path and field look-up on any bytes, cut into arrivals as the input
// says, each arrival followed by a stall when the input says so: no crash, no hang, and never
// more pending than one packet of the largest body read.
#include "wire/YMSG.h"
#include "FuzzClient.h"
#include "session/Receive.h"

#include <QObject>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    VovuClient& client = FuzzClient::Get().client;
    static const bool connected = [&client] {
        QObject::connect(&client.Context(), &SessionContext::YmsgPacketReceived, [](const YmsgPacket& p) {
            for (int key : {1, 7, 14, 109})
                FindYmsgField(key, p.fields, -2, 109);
        });
        return true;
    }();
    (void)connected;
    VovuSession& s = client.Context().Session();
    s.Kind = ProtocolKind::Ymsg;
    const size_t chunk = 1 + data[0] + 256 * (data[1] & 0x0F);
    const bool stalls = data[1] & 0x10;
    const auto* bytes = reinterpret_cast<const char*>(data + 2);
    size -= 2;
    for (size_t at = 0; at < size; at += chunk) {
        SplitYmsgInput(client.Context(), QByteArray(bytes + at, static_cast<qsizetype>(std::min(chunk, size - at))));
        if (stalls)
            GiveUpStalledYmsgPacket(client.Context());
        if (s.PendingFragment.size() >= 20 + 0x8000)
            std::abort();
    }
    // Nothing held between inputs, so the fuzzer's leak check has nothing to chase.
    s.PendingFragment.clear();
    s.LastPacket.clear();
    return 0;
}
