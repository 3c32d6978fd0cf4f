// vesperserv's state store on disk (SQLite, WAL) when it is full: a buddy add, and a waiting
// message stored and taken, with 100 000 private messages waiting for 1000 users. The messages
// are a realistic mix: plain lines, links, smileys, colour codes, avatar tags and long pastes.
// And the sign-in check, for a name with an account and for one without: the two must cost the
// same, so a wrong password tells nobody which names exist.
#include "server/Accounts.h"
#include "server/StateStore.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#ifdef VESPERSERV_PROGRAM

namespace {

constexpr int Users = 1000;
constexpr int Stored = 100000;

QByteArray MixedText(int i)
{
    static const QByteArray kinds[] = {
        "hey, anyone seen the game last night?",
        "look at this http://example.org/pictures/" + QByteArray::number(i) + ".jpg :-)",
        "\x1b[31mred\x1b[0m and \x1b[1mbold\x1b[0m words <font face=\"Arial\" size=\"12\">here</font>",
        "brb :D ;) :P",
        "<avatar=http://127.0.0.1:8081/avatar/u" + QByteArray::number(i % Users) + ".jpg> hi",
        QByteArray(900, 'x') + " (a long paste)",
    };
    return kinds[i % std::size(kinds)];
}

// One full store on disk for every benchmark of this file, made once.
StateStore& FullStore()
{
    static QTemporaryDir dir;
    static std::unique_ptr<StateStore> store = [] {
        auto s = std::make_unique<StateStore>(dir.path(),
            StoreLimits{.requestsInAll = 10 * Stored,
                .messagesPerUser = Stored / Users + 10,
                .messagesFromUser = Stored,
                .messagesInAll = 2 * Stored});
        QString error;
        if (!s->Open(&error))
            qFatal("%s", qPrintable(error));
        for (int i = 0; i < Stored; ++i)
            s->StoreMessage("u" + QByteArray::number(i % Users),
                StoredMessage{"s" + QByteArray::number(i % 97), MixedText(i), 1800000000 + i});
        return s;
    }();
    return *store;
}

void BM_BuddyAddWith100kStoredMessages(benchmark::State& state)
{
    StateStore& store = FullStore();
    qint64 i = 0;
    for (auto _ : state) {
        const QByteArray owner = "u" + QByteArray::number(i % Users);
        const QByteArray buddy = "buddy" + QByteArray::number(i);
        if (store.AddBuddy(owner, "Vovu Friends", buddy, QByteArray("hi there!"), 1800000000) != StoreAnswer::Done)
            state.SkipWithError("the add was refused");
        ++i;
    }
    state.counters["stored"] = static_cast<double>(store.MessageCount());
}
// At most 20 adds a user, well within a list's 300.
BENCHMARK(BM_BuddyAddWith100kStoredMessages)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_MessageStoredAndTakenWith100kStored(benchmark::State& state)
{
    StateStore& store = FullStore();
    qint64 i = 0;
    for (auto _ : state) {
        const QByteArray to = "away" + QByteArray::number(i++);
        store.StoreMessage(to, StoredMessage{"s1", MixedText(static_cast<int>(i)), 1800000000});
        benchmark::DoNotOptimize(store.TakeMessages(to));
    }
}
BENCHMARK(BM_MessageStoredAndTakenWith100kStored)->Unit(benchmark::kMicrosecond);

// Arg 0: a wrong password for a name with an account; 1: a name without one.
void BM_WrongPasswordKnownOrUnknownName(benchmark::State& state)
{
    static QTemporaryDir dir;
    static const std::optional<Accounts> accounts = [] {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("accounts"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write("alice:" + Accounts::Hash("right") + '\n');
        file.close();
        QString error;
        return Accounts::Load(path, 24, &error);
    }();
    const QByteArray name = state.range(0) == 0 ? "alice" : "nobody";
    for (auto _ : state)
        benchmark::DoNotOptimize(accounts->Verify(name, "wrong"));
}
BENCHMARK(BM_WrongPasswordKnownOrUnknownName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

#endif
