// File offers that arrive as room-chat private messages reach the transfer manager only from users
// the client listens to: not from an ignored one, not while the user is away from everyone, and
// not while file transfers are turned off.

#include "client/VovuClient.h"
#include "session/Receive.h"
#include "storage/SettingsCatalogue.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "transfer/TransferManager.h"
#include "users/RoomUserList.h"
#include "wire/ProtocolKind.h"

#include <gtest/gtest.h>

namespace {

TEST(FileOfferRoad, OffersPassTheIgnoreListAndTheAwayState)
{
    const struct {
        const char* name;
        std::function<void(TestClient&)> before;
        bool reaches;
    } cases[] = {
        {"anyone", [](TestClient&) {}, true},
        {"ignored sender", [](TestClient& t) { t.client.UserList().Ignore().SetIgnoreState("carla", 1, true, true); },
            false},
        {"away from all", [](TestClient& t) { t.client.Context().Settings().Write(Setting::AwayState, "1"); }, false},
        {"transfers off", [](TestClient& t) { t.client.Context().Settings().Write(Setting::FileTransfer, "0"); },
            false},
    };
    for (const auto& c : cases) {
        TestClient t;
        LogOnSession(t.client.Context().Session(), ProtocolKind::Ycht, "me", "Me", "Lobby:3");
        c.before(t);
        const QByteArray offer = Transfer::OfferText({"a.txt", "tok1", "127.0.0.1:9", 5, {}});
        ReceiveVovuData(t.client.Context(), fake::VovuPacketBytes("YCHT", 0x45, {"Carla", "me", offer}));
        EXPECT_EQ(t.client.Transfers().PendingFrom("Carla") != nullptr, c.reaches) << c.name;
    }
}

} // namespace
