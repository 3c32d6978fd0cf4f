// The room list of a busy category: ten thousand rooms parsed from their page, and (with the
// widgets) the "Rooms List" window filled with them.
#include "client/VovuClient.h"
#include "rooms/RoomListPages.h"
#include "rooms/RoomPages.h"
#include "rooms/Rooms.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#ifdef VOVU_BENCH_WIDGETS
#include "ui/rooms/RoomListWindow.h"

#include <QListWidget>
#endif

namespace {

QByteArray CategoryPage(int rooms)
{
    QByteArray page = "<html><body><center><b>General</b><br><small>Rooms</small></center>\n";
    for (int i = 0; i < rooms; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "<a href=\"/vovu/cmd?cmd=join&args=Room+" + n + "%3A1\"><b>Room &amp; " + n + "</b></a> <i>(" +
            QByteArray::number(i % 40) + ")</i><br>\n";
    }
    return page + "</body></html>\n";
}

void BM_ParseRoomPage(benchmark::State& state)
{
    const QByteArray page = CategoryPage(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseRoomTable(MainRoomsText(page)).size());
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_ParseRoomPage)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

#ifdef VOVU_BENCH_WIDGETS
// From the page's bytes to a filled, shown list.
void BM_FillRoomListWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    NullPrompter prompter;
    MemorySecretStore secrets;
    VovuClient client(ProfilePaths::ForProfile(dir.path()), prompter, secrets);
    RoomListWindow window(client);
    window.show();
    const QByteArray page = CategoryPage(int(state.range(0)));
    for (auto _ : state) {
        client.Rooms().Pages().TakePage(RoomListPages::List::Public, page);
        benchmark::DoNotOptimize(window.PublicList()->count());
    }
}
BENCHMARK(BM_FillRoomListWindow)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

} // namespace
