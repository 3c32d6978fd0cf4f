// Lines with smileys and avatars through the display pipeline, beside the same lines without
// them, in one run: lines per second and memory with the default line limit of 250. A line with
// 50 smileys shows what one long line costs.
#include "ProcStatus.h"
#include "client/Startup.h"
#include "client/VovuClient.h"
#include "display/Avatars.h"
#include "display/DisplayPipeline.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Each one is a fresh client in its own temporary profile, set for pictures: the view is held to
// 250 lines, automatic avatars are off, the session is Ycht as "me", the program folder is seeded
// from the source data before the smiley table loads, and a 32×32 JPEG is saved as Pat.jpg in the
// avatars folder.
struct PictureBench {
    PictureBench()
    {
        const ProfilePaths paths = ProfilePaths::ForProfile(dir.path());
        QDir().mkpath(paths.configDir);
        client = std::make_unique<VovuClient>(paths, prompter, secrets);
        client->Context().Settings().Rename(paths.ConfigFile(QStringLiteral("vchat.ini")));
        client->Context().Settings().Write(Setting::MaxDisplayLines, "250");
        client->Context().Settings().Write(Setting::AutoAvatar, "0");
        client->Context().Session().Kind = ProtocolKind::Ycht;
        client->Context().Session().Alias = "me";
        Startup::SeedProgramFolder(*client, QStringLiteral(VOVU_SOURCE_DATA_DIR));
        client->Pictures().LoadSmileyTable();
        // QImage::save does not create folders, so without this the JPEG would not be written.
        QDir().mkpath(client->Pictures().AvatarsFolder());
        QImage custom(32, 32, QImage::Format_RGB32);
        custom.fill(QColor(40, 90, 170));
        custom.save(client->Pictures().AvatarsFolder() + QStringLiteral("/Pat.jpg"), "JPEG");
    }
    // These are declared before client, so they are built before it and destroyed after it.
    QTemporaryDir dir;
    NullPrompter prompter;
    MemorySecretStore secrets;
    std::unique_ptr<VovuClient> client;
};

// Returns the resident size in MB, from kB: 204800 kB gives 200.0. An unreadable /proc gives -1
// kB, which shows as about -0.001.
double ResidentMb()
{
    return ProcStatusKb(QStringLiteral("self"), "VmRSS") / 1024.0;
}

const QByteArray kPlain = "hello there my friend, good to see you again today and how are you";
// These are the same words as kPlain, with smiley codes between them, so any difference in time
// comes from the pictures.
const QByteArray kPictures = "hello :) there ;) my friend :D, good (y) to see you 8-) again :-P and how (L) are you";
// The avatar tags are shown in turn, one before each line (i % 6).
const QByteArray kAvatars[] = {"^41", "#5", "!Pat", "#2A", "^4E", "#11"};

// arg 0: plain lines; arg 1: six smileys a line and an avatar before each line.
void BM_DisplayLinesWithPictures(benchmark::State& state)
{
    const bool pictures = state.range(0) == 1;
    const qint64 lines = state.range(1);
    for (auto _ : state) {
        // The client is built with timing paused, so only the lines' path through the pipeline is
        // measured.
        state.PauseTiming();
        PictureBench b;
        DisplayPipeline& p = b.client->Display();
        Avatars& avatars = b.client->Pictures();
        state.ResumeTiming();
        for (qint64 i = 0; i < lines; ++i) {
            if (pictures)
                avatars.DisplayAvatar(kAvatars[i % 6]);
            p.DisplayText("bob", pictures ? kPictures : kPlain, MsgKind::Talk);
        }
        // The counters are overwritten on each iteration, so the last pass's values are reported;
        // destroying the client is also left out of the time.
        state.PauseTiming();
        state.counters["rssMb"] = ResidentMb();
        state.counters["blocks"] = p.MainView().Document().blockCount();
        b.client.reset();
        state.ResumeTiming();
    }
    // Items are iterations × lines, so the rate reads as lines per second.
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetLabel(pictures ? "smileys+avatars" : "plain");
}
BENCHMARK(BM_DisplayLinesWithPictures)->Args({0, 5000})->Args({1, 5000})->Unit(benchmark::kMillisecond);

// One line of 50 smileys, shown again and again.
void BM_FiftySmileyLine(benchmark::State& state)
{
    // One client serves every iteration, so the same view takes the line again and again.
    PictureBench b;
    DisplayPipeline& p = b.client->Display();
    QByteArray line;
    // Ten codes cycled over 50 places give each code five times, separated by spaces.
    const char* codes[] = {":)", ":(", ";)", ":D", ":-P", "8-)", ":((", "(y)", "(L)", "O:-)"};
    for (int i = 0; i < 50; ++i)
        line += QByteArray(codes[i % 10]) + ' ';
    for (auto _ : state)
        p.DisplayText("bob", line, MsgKind::Talk);
    state.SetItemsProcessed(state.iterations());
    // This is taken once, after all iterations.
    state.counters["rssMb"] = ResidentMb();
}
BENCHMARK(BM_FiftySmileyLine)->Unit(benchmark::kMicrosecond);

} // namespace
