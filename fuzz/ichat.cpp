// The iVovu receive path on any bytes, cut into arrivals as the input says: lines cut, read and
// acted on through a whole client, and the tag reader on the same bytes. No crash, no hang, and
// never more held than one line.
#include "FuzzClient.h"
#include "display/DisplayPipeline.h"
#include "ichat/IchatSession.h"
#include "ichat/IchatTags.h"
#include "users/RoomUserList.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    VovuClient& client = FuzzClient::Get().client;
    VovuSession& s = client.Context().Session();
    s.Kind = ProtocolKind::Ivovu;
    s.Alias = s.LoginId = "me";
    s.WhoRequestPending = data[0] & 1;
    const size_t chunk = 1 + data[1]; // arrival size
    const auto* bytes = reinterpret_cast<const char*>(data + 2);
    size -= 2;
    IchatSession& ichat = client.Ichat();
    for (size_t at = 0; at < size; at += chunk) {
        const QByteArray arrival(bytes + at, static_cast<qsizetype>(std::min(chunk, size - at)));
        ichat.GetValues(arrival);
        ReadIchatTags(arrival, {(data[0] & 2) != 0});
    }
    ReadIchatTags(QByteArray(bytes, static_cast<qsizetype>(size)));
    // Nothing held between inputs, so the fuzzer's leak check has nothing to chase.
    ichat.Connected();
    client.UserList().ClearRoom();
    client.Display().MainView().Clear();
    s.WhoRequestPending = false;
    return 0;
}
