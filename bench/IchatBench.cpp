// The iVovu line path: cutting a busy room's text into lines and reading each (in arrivals of 7
// and 1460 bytes), a megabyte without a line end, and the tag reader on a long tagged text. The
// cost per byte should not grow with the input.
#include "ichat/IchatLine.h"
#include "ichat/IchatLines.h"
#include "ichat/IchatTags.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

namespace {

// Builds the room text of the given count of lines from a fixed seed, so each run reads the same
// bytes; every line ends in CR LF.
QByteArray RoomText(int lines)
{
    QRandomGenerator rng(7);
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        const QByteArray who = "user" + QByteArray::number(rng.bounded(500));
        QByteArray words(20 + rng.bounded(160), 'x');
        // Of the four picks, 0 is an emote, 1 an entry and 2 and 3 both fall to talk, so about
        // half the lines are talk.
        switch (rng.bounded(4)) {
        case 0:
            text += who + " \x1b[0;35mwaves " + words + "\r\n";
            break;
        case 1:
            text += "<enter>" + who + "\r\n";
            break;
        default:
            text += who + " says, \"\x1b[0;32m" + words + "\x1b[0;m\"\r\n";
            break;
        }
    }
    return text;
}

// Styles whose colour codes match those written into RoomText, marked ready.
IchatStyles Styles()
{
    IchatStyles s;
    s.ready = true;
    s.byElement = {{"say-message", "\x1b[0;32m"}, {"emote-message", "\x1b[0;35m"}, {"tell-message", "\x1b[0;33m"},
        {"enter-message", "\x1b[0;36m"}, {"leave-message", "\x1b[0;31m"}};
    return s;
}

void ReadAll(benchmark::State& state, const QByteArray& text, qsizetype arrival)
{
    const IchatStyles styles = Styles();
    const IchatLineContext context{styles, "me", false, false, "000000", "000000"};
    // A new cutter each pass, so nothing held back from the last pass is counted again.
    for (auto _ : state) {
        IchatLineCutter cutter;
        int kinds = 0;
        // The last slice is what remains: 3000 bytes in arrivals of 1460 go as 1460, 1460 and 80.
        for (qsizetype at = 0; at < text.size(); at += arrival)
            for (const auto& line : cutter.Feed(QByteArrayView(text).sliced(at, std::min(arrival, text.size() - at))))
                kinds += static_cast<int>(ReadIchatLine(line.text, context).kind);
        benchmark::DoNotOptimize(kinds);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_IchatRoomLines(benchmark::State& state)
{
    ReadAll(state, RoomText(int(state.range(0))), state.range(1));
}
BENCHMARK(BM_IchatRoomLines)->Args({5000, 7})->Args({5000, 1460})->Args({50000, 1460});

void BM_IchatLineWithoutEnd(benchmark::State& state)
{
    // No line end anywhere, so the cutter holds the whole input unfinished.
    const QByteArray text(state.range(0), 'a');
    ReadAll(state, text, 1460);
}
BENCHMARK(BM_IchatLineWithoutEnd)->Arg(1 << 20)->Arg(1 << 23);

void BM_IchatTags(benchmark::State& state)
{
    QByteArray text;
    // Each repetition mixes closed, nested, unknown and coloured tags.
    for (int i = 0; i < state.range(0); ++i)
        text += "<b>bold</b> <red>red <alt #ff0000,#0000ff>alt</alt> <unknown> <fade #00ff00,#0000ff>fade</fade> ";
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadIchatTags(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_IchatTags)->Arg(100)->Arg(10000);

} // namespace
