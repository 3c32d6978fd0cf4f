// Finding in a chat view of 10,000 lines as a busy room shows them (talk, web addresses, smileys,
// colours and fades, avatar tags, emotes, private messages), through the display pipeline: a new
// text searched in the whole view, and one line arriving at a full view while the find bar is open
// (the first line dropped, the new one added, the matches followed).
#include "ChatMix.h"
#include "client/VovuClient.h"
#include "display/DisplayPipeline.h"
#include "display/TextFinder.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"
#include "storage/MemIniFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kViewLines = 10000;

const QByteArray kNames[] = {"ann", "bob", "carol", "dave", "erin", "fred", "gina", "hugo"};

// A client whose main view holds kViewLines lines of the mix, and keeps no more.
struct FullView {
    FullView()
    {
        const ProfilePaths paths = ProfilePaths::ForProfile(dir.path());
        QDir().mkpath(paths.configDir);
        client = std::make_unique<VovuClient>(paths, prompter, secrets);
        client->Context().Settings().Rename(paths.ConfigFile(QStringLiteral("vchat.ini")));
        client->Context().Settings().Write(Setting::MaxDisplayLines, QByteArray::number(kViewLines));
        client->Context().Session().Kind = ProtocolKind::Ycht;
        client->Context().Session().Alias = "me";
        for (int i = 0; i < kViewLines; ++i)
            Show(i);
        View().Commit();
    }
    void Show(qint64 n)
    {
        ChatMix::Kind kind = ChatMix::KindOf(n);
        if (!ChatMix::IsLine(kind))
            kind = ChatMix::Kind::Plain;
        const int type = kind == ChatMix::Kind::Emote ? MsgKind::Emote : MsgKind::Talk;
        client->Display().DisplayText(kNames[n % 8], ChatMix::Text(kind, n), type);
    }
    ChatView& View() { return client->Display().MainView(); }

    QTemporaryDir dir;
    NullPrompter prompter;
    MemorySecretStore secrets;
    std::unique_ptr<VovuClient> client;
};

// A new text (two alternate, so each round searches anew): a word of many lines, a rare one, and
// the first with the case kept.
void BM_FindInView(benchmark::State& state)
{
    FullView v;
    TextFinder finder(v.View().Document());
    const QString texts[][2] = {
        {QStringLiteral("the"), QStringLiteral("and")},
        {QStringLiteral("line 9876 "), QStringLiteral("line 5432 ")},
    };
    const auto& pair = texts[state.range(0)];
    const bool matchCase = state.range(1) != 0;
    int round = 0;
    for (auto _ : state) {
        finder.SetQuery(pair[round++ % 2], matchCase);
        benchmark::DoNotOptimize(finder.Count());
    }
    state.counters["matches"] = double(finder.Count());
    state.counters["lines"] = v.View().LineCount();
    state.counters["chars"] = double(v.View().Length());
}
BENCHMARK(BM_FindInView)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->ArgNames({"rare", "case"})
    ->Unit(benchmark::kMillisecond);

// One line arriving at a full view, shown in its frame, with the finder open (range 1) or not.
void BM_LineArrivesWhileFinding(benchmark::State& state)
{
    FullView v;
    TextFinder finder(v.View().Document());
    if (state.range(0))
        finder.SetQuery(QStringLiteral("the"), false);
    qint64 n = kViewLines;
    for (auto _ : state) {
        v.Show(n++);
        v.View().Commit();
    }
    state.counters["matches"] = double(finder.Count());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineArrivesWhileFinding)->Arg(0)->Arg(1)->ArgName("finding")->Unit(benchmark::kMicrosecond);

} // namespace
