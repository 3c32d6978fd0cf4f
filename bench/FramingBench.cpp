// Framing throughput of the two receive paths on a recorded-like stream of mixed packets, whole
// and in arrivals of 1, 7, 1460 and 65536 bytes, beside a plain memmem scan for the marker over
// the same bytes. Every packet is cut out and split into fields (the dispatcher's input); the
// dispatcher itself is not connected, so the figure is framing alone. Its "memmem" counter is
// framing's rate over the memmem scan's rate on the same bytes, measured in the same run.
//
// BM_ReceiveToView is the whole road instead: bytes in, through framing, the dispatcher and the
// display pipeline, lines in the chat view.
#include "client/VovuClient.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "ichat/IchatSession.h"
#include "session/Prompter.h"
#include "session/Receive.h"
#include "session/SecretStore.h"
#include "wire/YCHT.h"
#include "wire/YMSG.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

const QByteArray S("\xC0\x80");

QByteArray Word(qsizetype n)
{
    const char b[2] = {static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
    return QByteArray(b, 2);
}

QByteArray Text(QRandomGenerator& rng, int n)
{
    QByteArray t(n, ' ');
    for (char& c : t)
        c = static_cast<char>('a' + rng.bounded(26));
    return t;
}

// What a busy room sends: mostly talk and emotes, some entries and departures, now and then a
// user list or a long line.
QByteArray RoomBody(QRandomGenerator& rng, int i, quint8& type)
{
    const int pick = rng.bounded(100);
    const QByteArray who = "user" + QByteArray::number(rng.bounded(500));
    if (pick < 60) {
        type = 0x41;
        return "Lobby:3" + S + who + S + QByteArray::number(i) + ' ' + Text(rng, 20 + rng.bounded(180));
    }
    if (pick < 75) {
        type = 0x43;
        return "Lobby:3" + S + who + S + Text(rng, 10 + rng.bounded(60));
    }
    if (pick < 88) {
        type = 0x11;
        return "Lobby:3" + S + S + S + "0" + S + who + "\x02" + QByteArray::number(i);
    }
    if (pick < 97) {
        type = 0x12;
        return "Lobby:3" + S + who + S + QByteArray::number(i);
    }
    type = 0xC8;
    QByteArray list;
    for (int u = 0; u < 100 + rng.bounded(300); ++u)
        list += "user" + QByteArray::number(u) + "\x02" + "attrs\x01";
    return "Lobby:3" + S + QByteArray::number(i) + S + list;
}

QByteArray RoomStream(qsizetype size)
{
    QRandomGenerator rng(1);
    QByteArray stream;
    stream.reserve(size + 70000);
    for (int i = 0; stream.size() < size; ++i) {
        quint8 type = 0;
        const QByteArray body = RoomBody(rng, i, type);
        stream += QByteArray("YCHT\0\0\x01\x66\0\0\0", 11) + static_cast<char>(type) + QByteArray(2, '\0') +
            Word(body.size()) + body;
    }
    return stream;
}

QByteArray MessengerStream(qsizetype size)
{
    QRandomGenerator rng(2);
    QByteArray stream;
    stream.reserve(size + 70000);
    for (int i = 0; stream.size() < size; ++i) {
        quint8 type = 0;
        QByteArray body;
        for (const QByteArray& value : RoomBody(rng, i, type).split('\xC0'))
            body += QByteArray::number(100 + rng.bounded(40)) + S + value + S;
        stream += "YMSG" + QByteArray("\0\x0A\0\0", 4) + Word(body.size()) + '\0' + static_cast<char>(type) +
            QByteArray("\x5A\x55\xAA\x55\0\0\0\0", 8) + body;
    }
    return stream;
}

// A client on a fresh profile. With `dispatch` off nothing is behind the framing but a count.
struct Bench {
    explicit Bench(bool dispatch)
    {
        const ProfilePaths paths = ProfilePaths::ForProfile(dir.path());
        QDir().mkpath(paths.configDir);
        client = std::make_unique<VovuClient>(paths, prompter, secrets);
        if (!dispatch) {
            QObject::disconnect(&client->Context(), &SessionContext::VovuPacketReceived, nullptr, nullptr);
            QObject::disconnect(&client->Context(), &SessionContext::YmsgPacketReceived, nullptr, nullptr);
        }
        QObject::connect(&client->Context(), &SessionContext::VovuPacketReceived, [this](const VovuPacket& p) {
            ++packets;
            fields += p.fields.size();
        });
        QObject::connect(&client->Context(), &SessionContext::YmsgPacketReceived, [this](const YmsgPacket& p) {
            ++packets;
            fields += p.fields.size();
        });
    }
    QTemporaryDir dir;
    NullPrompter prompter;
    MemorySecretStore secrets;
    std::unique_ptr<VovuClient> client;
    qint64 packets = 0;
    qint64 fields = 0;
};

const QByteArray& Stream(bool messenger, qsizetype size)
{
    static QHash<qsizetype, QByteArray> room, msgr;
    QHash<qsizetype, QByteArray>& cache = messenger ? msgr : room;
    if (!cache.contains(size))
        cache.insert(size, messenger ? MessengerStream(size) : RoomStream(size));
    return cache[size];
}

qint64 MemmemScan(const QByteArray& stream, const char* marker)
{
    qint64 found = 0;
    const char* p = stream.constData();
    const char* const end = p + stream.size();
    while (const void* hit = memmem(p, static_cast<size_t>(end - p), marker, 5)) {
        ++found;
        p = static_cast<const char*>(hit) + 5;
    }
    return found;
}

// CPU seconds of this thread: the machine may be busy with other work.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds per byte of the memmem scan of the stream: the best of a few passes.
double MemmemSecondsPerByte(const QByteArray& stream, const char* marker)
{
    double best = 1e9;
    for (int pass = 0; pass < 5; ++pass) {
        const double t0 = ThreadSeconds();
        benchmark::DoNotOptimize(MemmemScan(stream, marker));
        best = std::min(best, (ThreadSeconds() - t0) / static_cast<double>(stream.size()));
    }
    return best;
}

template <class Feed> void RunFraming(benchmark::State& state, bool messenger, Feed feed)
{
    const QByteArray& stream = Stream(messenger, state.range(1) << 20);
    const qsizetype chunk = state.range(0) ? state.range(0) : stream.size();
    Bench b(false);
    VovuSession& s = b.client->Context().Session();
    s.Kind = messenger ? ProtocolKind::Ymsg : ProtocolKind::Ycht;
    const double memmem = MemmemSecondsPerByte(stream, messenger ? "YMSG" : "YCHT");
    double framing = 0;
    for (auto _ : state) {
        s.PendingFragment.clear();
        s.LastPacket.clear();
        const double t0 = ThreadSeconds();
        // As the socket hands them over: one owned buffer per arrival (the whole stream shared).
        if (chunk == stream.size()) {
            feed(*b.client, stream);
        } else {
            for (qsizetype at = 0; at < stream.size(); at += chunk)
                feed(*b.client, stream.sliced(at, std::min(chunk, stream.size() - at)));
        }
        framing += ThreadSeconds() - t0;
    }
    const double bytes = static_cast<double>(stream.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["packets"] = benchmark::Counter(static_cast<double>(b.packets) / state.iterations());
    state.counters["ns/byte"] = benchmark::Counter(bytes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["memmem"] = benchmark::Counter(memmem * bytes / framing); // framing rate / memmem rate
}

void BM_ReceiveVovuData(benchmark::State& state)
{
    RunFraming(state, false, [](VovuClient& c, QByteArray bytes) { ReceiveVovuData(c.Context(), std::move(bytes)); });
}

void BM_SplitYmsgInput(benchmark::State& state)
{
    RunFraming(state, true, [](VovuClient& c, QByteArray bytes) { SplitYmsgInput(c.Context(), std::move(bytes)); });
}

// The floor: finding every marker in the same bytes, nothing else.
void BM_MemmemScan(benchmark::State& state)
{
    const bool messenger = state.range(0) != 0;
    const QByteArray& stream = Stream(messenger, 16 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(MemmemScan(stream, messenger ? "YMSG" : "YCHT"));
    state.SetBytesProcessed(state.iterations() * stream.size());
}

// A client in "Lobby:3" of YCHT as "me", with the line limit given.
void EnterLobby(Bench& b, int limit)
{
    VovuSession& s = b.client->Context().Session();
    s.Kind = ProtocolKind::Ycht;
    s.LoginId = "me";
    s.Alias = "me";
    s.RoomName = "Lobby:3";
    b.client->Context().Settings().Write(Setting::MaxDisplayLines, QByteArray::number(limit));
}

// Everything in arrivals of 1460 bytes, as a busy socket hands it over; the lines are then in the
// view, whatever it left for later.
void Feed(VovuClient& client, const QByteArray& stream)
{
    for (qsizetype at = 0; at < stream.size(); at += 1460)
        ReceiveVovuData(client.Context(), stream.sliced(at, std::min<qsizetype>(1460, stream.size() - at)));
    benchmark::DoNotOptimize(client.Display().MainView().LineCount());
}

// The lines a stream shows: all of them stay in a view without a limit.
qint64 LinesShown(const QByteArray& stream)
{
    Bench b(true);
    EnterLobby(b, 0);
    Feed(*b.client, stream);
    return b.client->Display().MainView().LineCount();
}

// The whole inbound road of a room: bytes in whole arrivals of 1460 bytes, framing, the
// dispatcher, filters and the user list, the display pipeline, lines in the chat view, with the
// line limit given (0: none). The view is emptied between passes (untimed).
void BM_ReceiveToView(benchmark::State& state)
{
    const QByteArray& stream = Stream(false, state.range(0) << 20);
    const qint64 linesPerPass = LinesShown(stream);
    Bench b(true);
    EnterLobby(b, int(state.range(1)));
    ChatView& view = b.client->Display().MainView();
    VovuSession& s = b.client->Context().Session();
    for (auto _ : state) {
        state.PauseTiming();
        view.Clear();
        s.PendingFragment.clear();
        s.LastPacket.clear();
        state.ResumeTiming();
        Feed(*b.client, stream);
    }
    const double lines = static_cast<double>(linesPerPass) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["lines/s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
    state.counters["lines"] = benchmark::Counter(static_cast<double>(linesPerPass));
}

// A room flooded with the longest lines: 300 lines of 60 KB from 200 users, through the whole
// road into a view limited to 250 lines. A room-chat packet carries at most 32 KB, so the lines
// come the iVovu way (text lines of up to 64 KB): bytes in arrivals of 1460, the line cutter,
// the line reader, the display pipeline, the view.
void BM_LongLinesToView(benchmark::State& state)
{
    const QByteArray startUp = "<serverversion> ROOMS 4.0\r\n<b>You are on the ROOMS server</b>: Bench\r\n"
                               "<userprefs>\r\n<say-message color> green\r\n<username color> blue\r\n"
                               "<newroom>\r\n<user>anna\r\n";
    QByteArray stream;
    for (int i = 0; i < 300; ++i) {
        QByteArray text = "line " + QByteArray::number(i) + ' ';
        text += QByteArray(61440 - text.size(), 'x');
        stream += "user" + QByteArray::number(i % 200) + " says, \"\x1b[0;32m" + text + "\x1b[0;m\"\r\n";
    }
    Bench b(true);
    VovuSession& s = b.client->Context().Session();
    s.Kind = ProtocolKind::Ivovu;
    s.LoginId = s.Alias = "me";
    s.RoomCaption = "Lobby";
    b.client->Context().Settings().Write(Setting::MaxDisplayLines, "250");
    b.client->Ichat().GetValues(startUp);
    ChatView& view = b.client->Display().MainView();
    for (auto _ : state) {
        state.PauseTiming();
        view.Clear();
        state.ResumeTiming();
        for (qsizetype at = 0; at < stream.size(); at += 1460)
            b.client->Ichat().GetValues(stream.sliced(at, std::min<qsizetype>(1460, stream.size() - at)));
        benchmark::DoNotOptimize(view.LineCount());
    }
    state.counters["lines"] = view.LineCount();
    state.SetItemsProcessed(state.iterations() * 300);
}

// {arrival size (0 = whole), stream size in MiB}
void FramingArgs(benchmark::internal::Benchmark* b)
{
    for (int chunk : {0, 1, 7, 1460, 65536})
        b->Args({chunk, 16});
    b->Args({1, 1}); // per-byte cost of 1-byte arrivals at 1 MiB, to compare with 16 MiB
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_MemmemScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveVovuData)->Apply(FramingArgs);
BENCHMARK(BM_SplitYmsgInput)->Apply(FramingArgs);
BENCHMARK(BM_ReceiveToView)->Args({1, 0})->Args({1, 250})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLinesToView)->Unit(benchmark::kMillisecond);
