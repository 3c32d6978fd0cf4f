// Room lines through the display pipeline into a chat view, beside two ways of filling the same
// document directly: the equivalent HTML through insertHtml, and the same runs pre-built and
// inserted with insertText (the floor no renderer can beat).
#include "ProcStatus.h"
#include "client/VovuClient.h"
#include "common/TextForm.h"
#include "display/DisplayPipeline.h"
#include "session/Prompter.h"
#include "session/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A client on a fresh profile, logged on to YCHT as "me", with the given line limit.
struct Bench {
    explicit Bench(int maxLines)
    {
        const ProfilePaths paths = ProfilePaths::ForProfile(dir.path());
        QDir().mkpath(paths.configDir);
        client = std::make_unique<VovuClient>(paths, prompter, secrets);
        client->Context().Settings().Rename(paths.ConfigFile(QStringLiteral("vchat.ini")));
        client->Context().Settings().Write(Setting::MaxDisplayLines, QByteArray::number(maxLines));
        client->Context().Session().Kind = ProtocolKind::Ycht;
        client->Context().Session().Alias = "me";
    }
    QTemporaryDir dir;
    NullPrompter prompter;
    MemorySecretStore secrets;
    std::unique_ptr<VovuClient> client;
};

// Resident memory of this process in MB, from /proc.
double ResidentMb()
{
    return ProcStatusKb(QStringLiteral("self"), "VmRSS") / 1024.0;
}

// A room line: coloured sender name, bold, a colour code and a link.
const QByteArray kLine = "hello \x1b[1mthere\x1b[x1m my \x1b[31mfriend\x1b[30m, see www.example.com/page for more";

const QString kHtml =
    QStringLiteral("<span style=\"font-family:Arial; font-size:11pt; font-weight:700; color:#b8272b;\">bob</span>"
                   "<span style=\"font-family:Arial; font-size:11pt; color:#000000;\"> says, </span>"
                   "<span style=\"font-family:Arial; font-size:11pt; color:#000000;\">hello </span>"
                   "<span style=\"font-family:Arial; font-size:11pt; font-weight:700; color:#000000;\">there</span>"
                   "<span style=\"font-family:Arial; font-size:11pt; color:#000000;\"> my </span>"
                   "<span style=\"font-family:Arial; font-size:11pt; color:#0000ff;\">friend</span>"
                   "<span style=\"font-family:Arial; font-size:11pt; color:#000000;\">, see </span>"
                   "<a href=\"www.example.com/page\"><span style=\"font-family:Arial; font-size:11pt; color:#000000; "
                   "text-decoration:underline;\">www.example.com/page</span></a>"
                   "<span style=\"font-family:Arial; font-size:11pt; color:#000000;\"> for more</span>");

void DisplayLines(benchmark::State& state, int maxLines)
{
    const qint64 lines = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Bench b(maxLines);
        DisplayPipeline& p = b.client->Display();
        state.ResumeTiming();
        for (qint64 i = 0; i < lines; ++i)
            p.DisplayText("bob", kLine, MsgKind::Talk);
        state.PauseTiming();
        state.counters["blocks"] = p.MainView().Document().blockCount();
        state.counters["chars"] = double(p.MainView().Length());
        b.client.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_DisplayVovuMessage(benchmark::State& state)
{
    DisplayLines(state, 0);
}
BENCHMARK(BM_DisplayVovuMessage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A room of many scripts, logged as it is shown: UTF-8 lines (Japanese with a link, Arabic with a
// colour, emoji beside a smiley, accented Latin in a fade, a bold Chinese line) among 8-bit lines
// (e-acute, the euro sign, curly quotes) and plain ones, from several names.
const QByteArray kScriptLines[] = {
    "æ¥æ¬èªã®æ see www.example.com/page ã§ã",
    "[31mÙØ±Ø­Ø¨Ø§[30m Ø¨Ø§ÙØ¹Ø§ÙÙ",
    "so good ð :) ðð",
    "<fade #ff0000,#0000ff>GrÃ¼Ã"
    "e aus KÃ¶ln, cafÃ©</fade>",
    "café for 3 , quoted and naïve",
    "[1mä¸­æå­[x1m and plain words after it",
    "hello [1mthere[x1m, see http://example.org/a :D",
};
const QByteArray kNames[] = {"bob", "ann", "å¤ªé", "cleo"};

void BM_DisplayScriptsMix(benchmark::State& state)
{
    const qint64 lines = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Bench b(0);
        b.client->Context().Settings().Write(Setting::LogChats, "1");
        b.client->Context().Session().RoomName = "Lobby:1";
        DisplayPipeline& p = b.client->Display();
        state.ResumeTiming();
        for (qint64 i = 0; i < lines; ++i)
            p.DisplayText(kNames[i % std::size(kNames)], kScriptLines[i % std::size(kScriptLines)], MsgKind::Talk);
        p.Logs().Flush();
        state.PauseTiming();
        state.counters["chars"] = double(p.MainView().Length());
        b.client.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_DisplayScriptsMix)->Arg(10000)->Unit(benchmark::kMillisecond);

// The decoder's choice alone over a long line: bytes a second for UTF-8 and 8-bit text.
void BM_TextFormOf(benchmark::State& state)
{
    QByteArray text;
    while (text.size() < 4096)
        text += state.range(0) ? kScriptLines[0] + kScriptLines[2] : kScriptLines[4];
    for (auto _ : state)
        benchmark::DoNotOptimize(TextForms::FormOf(text));
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetLabel(state.range(0) ? "UTF-8" : "8-bit");
}
BENCHMARK(BM_TextFormOf)->Arg(0)->Arg(1);

void BM_InsertHtml(benchmark::State& state)
{
    const qint64 lines = state.range(0);
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        QTextCursor c(&doc);
        for (qint64 i = 0; i < lines; ++i) {
            c.insertHtml(kHtml);
            c.insertBlock();
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_InsertHtml)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_InsertTextFloor(benchmark::State& state)
{
    auto format = [](QColor color, bool bold, bool link = false) {
        QTextCharFormat f;
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(11);
        f.setForeground(color);
        if (bold)
            f.setFontWeight(QFont::Bold);
        if (link) {
            f.setFontUnderline(true);
            f.setAnchor(true);
            f.setAnchorHref(QStringLiteral("www.example.com/page"));
        }
        return f;
    };
    const QColor black(0, 0, 0);
    const std::vector<std::pair<QString, QTextCharFormat>> runs = {
        {QStringLiteral("bob"), format(QColor(0xB8, 0x27, 0x2B), true)},
        {QStringLiteral(" says, "), format(black, false)},
        {QStringLiteral("hello "), format(black, false)},
        {QStringLiteral("there"), format(black, true)},
        {QStringLiteral(" my "), format(black, false)},
        {QStringLiteral("friend"), format(QColor(0, 0, 0xFF), false)},
        {QStringLiteral(", see "), format(black, false)},
        {QStringLiteral("www.example.com/page"), format(black, false, true)},
        {QStringLiteral(" for more"), format(black, false)},
    };
    const qint64 lines = state.range(0);
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        QTextCursor c(&doc);
        for (qint64 i = 0; i < lines; ++i) {
            for (const auto& [text, f] : runs)
                c.insertText(text, f);
            c.insertBlock();
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_InsertTextFloor)->Arg(10000)->Unit(benchmark::kMillisecond);

// With the default limit of 250 lines the document stays small however long the chat runs.
void BM_LineLimitBounded(benchmark::State& state)
{
    const qint64 lines = state.range(0);
    for (auto _ : state) {
        Bench b(250);
        DisplayPipeline& p = b.client->Display();
        qsizetype maxChars = 0;
        int maxBlocks = 0;
        for (qint64 i = 0; i < lines; ++i) {
            p.DisplayText("bob", kLine, MsgKind::Talk);
            maxChars = qMax(maxChars, p.MainView().Length());
            maxBlocks = qMax(maxBlocks, p.MainView().Document().blockCount());
            if (i == lines / 10)
                state.counters["rssMbAtTenth"] = ResidentMb();
        }
        state.counters["rssMbAtEnd"] = ResidentMb();
        state.counters["maxBlocks"] = maxBlocks;
        state.counters["maxChars"] = double(maxChars);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_LineLimitBounded)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
