// The messenger dispatcher on packets whose fields come from any bytes: each input is cut into
// packets of key/value fields (keys mostly from the services' own key numbers, so the handlers'
// deep paths are reached), sent to every service the dispatcher knows. No crash, no hang, and the
// room and buddy state stay bounded by what came in.
#include "FuzzClient.h"
#include "display/DisplayPipeline.h"
#include "messenger/Messenger.h"
#include "users/RoomUserList.h"
#include "wire/YMSG.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

constexpr quint8 kServices[] = {
    1, 2, 3, 4, 6, 10, 11, 15, 24, 30, 32, 75, 84, 85, 87, 131, 132, 134, 150, 151, 152, 155, 157, 160, 168, 169, 200};
constexpr const char* kKeys[] = {"1", "3", "4", "7", "8", "9", "10", "14", "19", "47", "61", "65", "66", "87", "88",
    "94", "104", "105", "108", "109", "113", "114", "117", "118", "119", "124", "128", "129", "141", "142"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VovuClient& client = FuzzClient::Get().client;
    VovuSession& s = client.Context().Session();
    s.Kind = ProtocolKind::Ymsg;
    s.Alias = s.LoginId = "me";
    size_t at = 0;
    auto next = [&]() -> int { return at < size ? data[at++] : -1; };
    while (at < size) {
        const int pick = next();
        YmsgPacket packet;
        packet.service = kServices[pick % std::size(kServices)];
        s.MessengerMode = (pick & 0x80) != 0;
        packet.sessionId = QByteArray(4, char(next() & 0x03));
        const int count = next() & 0x1F;
        QList<QByteArray> fields;
        for (int i = 0; i < count && at < size; ++i) {
            const int k = next();
            // Mostly known keys, sometimes raw text as a key; values are raw bytes.
            QByteArray key = k < 0xE0 ? QByteArray(kKeys[k % std::size(kKeys)]) : QByteArray(1, char(k));
            const int length = std::max(0, next()) & 0x3F;
            const qsizetype n = static_cast<qsizetype>(std::min<size_t>(length, size - at));
            QByteArray value(reinterpret_cast<const char*>(data + at), n);
            at += n;
            fields.append(key);
            if (i + 1 < count || (k & 1))
                fields.append(value);
        }
        packet.fields = Fields(fields);
        client.Messenger().Dispatch(packet);
    }
    if (client.Context().RoomUsers().Count() > static_cast<qsizetype>(size) + 1)
        std::abort();
    // Nothing carried into the next input.
    emit client.Context().LogonStarted();
    client.UserList().ClearRoom();
    client.Context().OnlineBuddies().RemoveAll();
    client.Display().MainView().Clear();
    s.RoomName.clear();
    return 0;
}
