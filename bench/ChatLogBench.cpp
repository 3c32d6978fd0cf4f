// Chat logs: one line appended and flushed, to one busy room and spread over many targets (more
// than the files kept open, so some are opened again).
#include "display/ChatLog.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_ChatLogAppend(benchmark::State& state)
{
    QTemporaryDir dir;
    ChatLog log(dir.path());
    const int targets = int(state.range(0));
    QByteArrayList names;
    for (int i = 0; i < targets; ++i)
        names.append("Chatter" + QByteArray::number(i));
    const QByteArray line = "Chatter says, " + QByteArray(80, 'x');
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(log.Append("VCHT", names[i], line));
        i = (i + 1) % targets;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChatLogAppend)->Arg(1)->Arg(16)->Arg(64);

} // namespace
