// The whole inbound road of a busy room as it really is: room-chat packets with the realistic mix
// of bench/ChatMix.h (web addresses, smileys, avatar tags, colours and fades, emotes, people coming
// and going, away notices, private messages), or plain talk only, go in arrivals of 1460 bytes
// through framing, the dispatcher, filters and the user list, the display pipeline and the chat
// log (on), into a view held to 250 lines and the private message transcripts. Each pass ends with
// the writes a second of such traffic costs: the write-behind round (the recent links, the smiley
// cache) and the log index's lines.
//
// "lines/s" counts lines somebody says (talk, emotes, private messages); "events/s" counts every
// packet of the mix.
#include "ChatMix.h"
#include "VchtBytes.h"
#include "client/VovuClient.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "display/LogIndex.h"
#include "session/Prompter.h"
#include "session/Receive.h"
#include "session/SecretStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {

const QByteArray kRoom = "Lobby:3";
constexpr int kUsers = 200;
constexpr int kGuests = 60;
constexpr int kCorrespondents = 30;
constexpr int kEvents = 20000;

struct Stream {
    QByteArray bytes;
    qint64 lines = 0;
    qint64 events = 0;
};

// A pass of kEvents packets; numbers go on from pass to pass, so links and lines stay unique.
Stream MakeStream(bool mix, qint64 first)
{
    using namespace VchtBytes;
    Stream s;
    static std::array<bool, kGuests> present{};
    static qint64 churn = 0;
    for (qint64 n = first; n < first + kEvents; ++n) {
        const QByteArray user = "user" + QByteArray::number(n % kUsers);
        const ChatMix::Kind kind = mix ? ChatMix::KindOf(n) : ChatMix::Kind::Plain;
        ++s.events;
        s.lines += ChatMix::IsLine(kind) ? 1 : 0;
        switch (kind) {
        case ChatMix::Kind::JoinLeave: {
            const int guest = int(churn++ % kGuests);
            const QByteArray name = "guest" + QByteArray::number(guest);
            present[guest] = !present[guest];
            s.bytes += present[guest] ? Packet(kJoin, {kRoom, "", "", "0", name}) : Packet(kLeave, {kRoom, name});
            break;
        }
        case ChatMix::Kind::Away: {
            const auto [status, text] = ChatMix::AwayOf(n);
            s.bytes += Packet(kAway, {user, kRoom, QByteArray::number(status), text});
            break;
        }
        case ChatMix::Kind::Private: {
            const QByteArray from = "friend" + QByteArray::number(n % kCorrespondents);
            s.bytes += Packet(kPrivate, {from, from, ChatMix::Text(kind, n)});
            break;
        }
        case ChatMix::Kind::Emote:
            s.bytes += Packet(kEmote, {kRoom, user, ChatMix::Text(kind, n)});
            break;
        default:
            s.bytes += Packet(kTalk, {kRoom, user, ChatMix::Text(kind, n)});
            break;
        }
    }
    return s;
}

void Road(benchmark::State& state, bool mix)
{
    QTemporaryDir dir;
    const ProfilePaths paths = ProfilePaths::ForProfile(dir.path());
    QDir().mkpath(paths.configDir);
    NullPrompter prompter;
    MemorySecretStore secrets;
    VovuClient client(paths, prompter, secrets);
    VovuSession& s = client.Context().Session();
    s.Kind = ProtocolKind::Vcht;
    s.LoginId = s.Alias = "me";
    s.RoomName = kRoom;
    client.Context().Settings().Write(Setting::MaxDisplayLines, "250");
    client.Context().Settings().Write(Setting::LogChats, "1");
    QByteArrayList names{"me"};
    for (int u = 0; u < kUsers; ++u)
        names += "user" + QByteArray::number(u);
    ReceiveVovuData(
        client.Context(), VchtBytes::Packet(VchtBytes::kJoin, {kRoom, "Welcome", "", "0", names.join(','), "201"}));

    // A new index first reads the logs already there, in steps between events; the lines wait until
    // it is done.
    LogIndex& index = client.LogSearch();
    index.Open();
    while (index.Rebuilding())
        QCoreApplication::processEvents();

    qint64 lines = 0;
    qint64 events = 0;
    qint64 first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Stream stream = MakeStream(mix, first);
        first += kEvents;
        state.ResumeTiming();
        for (qsizetype at = 0; at < stream.bytes.size(); at += 1460)
            ReceiveVovuData(
                client.Context(), stream.bytes.sliced(at, std::min<qsizetype>(1460, stream.bytes.size() - at)));
        client.FilesBehind().Flush();
        index.Flush();
        lines += stream.lines;
        events += stream.events;
    }
    client.Display().Logs().CloseAll();
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["events/s"] = benchmark::Counter(double(events), benchmark::Counter::kIsRate);
    state.counters["view_lines"] = client.Display().MainView().LineCount();
    state.counters["index_waiting"] = double(index.Waiting());
}

void BM_RoadMix(benchmark::State& state)
{
    Road(state, true);
}

void BM_RoadPlain(benchmark::State& state)
{
    Road(state, false);
}

} // namespace

BENCHMARK(BM_RoadMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoadPlain)->Unit(benchmark::kMillisecond);
