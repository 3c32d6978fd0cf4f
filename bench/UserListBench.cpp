// The room user list: a whole room arriving at once, single arrivals into a full room, the idle
// sweep, and the word filters on a chat line.
#include "client/VovuClient.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"
#include "users/RoomUserList.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The folder, prompter and secret store are declared before the client, so they already exist when
// the client's constructor is handed them.
struct Room {
    Room() : client(ProfilePaths::ForProfile(dir.path()), prompter, secrets)
    {
        client.Context().Session().Kind = ProtocolKind::Ycht;
        client.Context().Session().Alias = "me";
    }
    QTemporaryDir dir;
    NullPrompter prompter;
    MemorySecretStore secrets;
    VovuClient client;
};

QByteArray RoomText(int users)
{
    QByteArrayList names;
    // 7919 and the room sizes used here share no factor, so the names are each number below users
    // once, out of order: with 1000 users, i = 1 gives Chatter919. Every tenth name gets a 0x02
    // cam suffix. The literal is split so that c is not read as part of the hex escape.
    for (int i = 0; i < users; ++i)
        names.append("Chatter" + QByteArray::number(i * 7919 % users) +
            (i % 10 == 0 ? "\x02"
                           "cam"
                         : ""));
    return names.join('\x01');
}

void BM_PopulateUserList(benchmark::State& state)
{
    Room room;
    const QByteArray text = RoomText(int(state.range(0)));
    // Each iteration fills the same list again from the whole room text, so items processed counts
    // the names per fill.
    for (auto _ : state) {
        room.client.UserList().PopulateUserList(text);
        benchmark::DoNotOptimize(room.client.UserList().Model().rowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PopulateUserList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ArrivalAndDepartureInAFullRoom(benchmark::State& state)
{
    Room room;
    RoomUserList& users = room.client.UserList();
    users.PopulateUserList(RoomText(int(state.range(0))));
    // The add and the remove leave the list at its full size, so every iteration meets the same
    // room.
    for (auto _ : state) {
        users.AddUserName("Newcomer");
        users.RemoveUserFromRoom("Newcomer");
    }
}
BENCHMARK(BM_ArrivalAndDepartureInAFullRoom)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_IdleSweep(benchmark::State& state)
{
    Room room;
    RoomUserList& users = room.client.UserList();
    users.PopulateUserList(RoomText(int(state.range(0))));
    for (auto _ : state)
        users.ResetIdleNames();
}
BENCHMARK(BM_IdleSweep)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FilterText(benchmark::State& state)
{
    Room room;
    UserFilters& filters = room.client.UserList().Filters();
    room.client.Context().Settings().Write(Setting::LanguageFilter, "2");
    filters.SaveCustomFilters({{"darn", UserFilters::FilterFromLine}, {"spam", UserFilters::DropLine}});
    QByteArray line;
    // The piece is 42 bytes, so Arg(100) gives three copies, 126 bytes. Bytes processed uses that
    // real length.
    while (line.size() < state.range(0))
        line += "\x1b[#FF0000m<b>what a darn</b> \x1b[1mshit day ";
    for (auto _ : state)
        benchmark::DoNotOptimize(filters.FilterText("bob", line));
    state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_FilterText)->Arg(100)->Arg(60000);

} // namespace
