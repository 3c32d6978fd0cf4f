// The search index of the chat logs over one million logged lines: 25 rooms and private
// conversations over 40 days, each line as the chat log writes it ("[HH:mm:ss] name says, ..."),
// with the text a busy room logs (talk, web addresses, smileys as their codes, emotes, private
// messages) and words of everyday chat drawn unevenly, as people use them. The index is made once
// from the .log files (its time and both sizes are reported), then queries are timed: a rare
// word, a common one, a phrase, one room, a range of days.
#include "ChatMix.h"
#include "display/LogIndex.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr qint64 kLines = 1000000;
constexpr int kTargets = 25;
constexpr int kDays = 40;

const char* const kWords[] = {"the", "you", "and", "lol", "what", "is", "it", "hi", "no", "yes", "that", "so", "me",
    "my", "are", "do", "have", "was", "just", "know", "like", "how", "good", "all", "but", "here", "there", "back",
    "brb", "well", "now", "see", "music", "song", "game", "night", "morning", "work", "home", "food", "pizza", "coffee",
    "weather", "rain", "sunny", "movie", "friend", "party", "tomorrow", "weekend", "guitar", "drums", "marmalade",
    "volcano", "penguin", "saxophone", "quantum", "origami", "zeppelin", "kaleidoscope"};
constexpr int kWordCount = int(std::size(kWords));

const char* const kNames[] = {"ann", "bob", "carol", "dave", "erin", "fred", "gina", "hugo", "ivy", "jack"};

// A word, the first ones far more often than the last (about as Zipf has it).
const char* Word(quint64& seed)
{
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double u = double(seed >> 11) / double(1ULL << 53);
    return kWords[std::min(kWordCount - 1, int(kWordCount * u * u * u))];
}

// The text a line's markup leaves in the log.
QByteArray Plain(QByteArray markup)
{
    QByteArray out;
    bool inTag = false;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const char c = markup[i];
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (c == '\x1b') {
            const qsizetype m = markup.indexOf('m', i);
            i = m < 0 ? markup.size() : m;
        } else if (!inTag)
            out += c;
    }
    return out;
}

struct Corpus {
    // numbered: every said line starts "line N", as the mix numbers them for the flood runs; people's
    // lines carry no such number, and a unique word a line weighs on an index.
    explicit Corpus(bool numbered)
    {
        const QString logs = dir.filePath(QStringLiteral("logs"));
        quint64 seed = 42;
        const qint64 perFile = kLines / (kTargets * kDays);
        qint64 n = 0;
        for (int day = 0; day < kDays; ++day) {
            const QDate date = QDate(2026, 1, 1).addDays(day);
            for (int t = 0; t < kTargets; ++t) {
                const QString target = t < 15 ? QStringLiteral("Room:%1").arg(t) : QString::fromLatin1(kNames[t - 15]);
                const QString folder = logs + QStringLiteral("/VCHT/") + target;
                QDir().mkpath(folder);
                QFile f(folder + u'/' + date.toString(Qt::ISODate) + QStringLiteral(".log"));
                if (!f.open(QIODevice::WriteOnly))
                    return;
                QByteArray bytes;
                for (qint64 i = 0; i < perFile; ++i, ++n) {
                    ChatMix::Kind kind = ChatMix::KindOf(n);
                    if (!ChatMix::IsLine(kind))
                        kind = ChatMix::Kind::Plain;
                    const int second = int(i * 86399 / perFile);
                    QByteArray text = Plain(ChatMix::Text(kind, n));
                    if (!numbered)
                        text.replace("line " + QByteArray::number(n) + ' ', "");
                    QByteArray line = '[' +
                        QTime(0, 0).addSecs(second).toString(QStringLiteral("HH:mm:ss")).toLatin1() + "] " +
                        kNames[n % 10] + (kind == ChatMix::Kind::Emote ? " " : " says, ") + text;
                    for (int w = int(n % 7); w > 0; --w)
                        line += QByteArray(" ") + Word(seed);
                    bytes += line + "\r\n";
                }
                f.write(bytes);
                logBytes += bytes.size();
            }
        }
        index = std::make_unique<LogIndex>(logs, dir.filePath(QStringLiteral("logsearch.db")));
        QElapsedTimer timer;
        timer.start();
        index->Rebuild();
        while (index->Rebuilding())
            QCoreApplication::processEvents();
        buildMs = timer.elapsed();
        // The index's size as it stays on disk: closed, its write-ahead log folded in.
        index.reset();
        QDirIterator it(dir.path(), {QStringLiteral("logsearch.db*")}, QDir::Files);
        while (it.hasNext())
            indexBytes += QFileInfo(it.next()).size();
        index = std::make_unique<LogIndex>(logs, dir.filePath(QStringLiteral("logsearch.db")));
        index->Open();
    }
    QTemporaryDir dir;
    std::unique_ptr<LogIndex> index;
    qint64 logBytes = 0;
    qint64 indexBytes = 0;
    qint64 buildMs = 0;
};

Corpus& TheCorpus(bool numbered)
{
    if (numbered) {
        static Corpus corpus(true);
        return corpus;
    }
    static Corpus corpus(false);
    return corpus;
}

struct Case {
    const char* name;
    const char* text;
    const char* target;
    int fromDay = -1; // days from the first, both included
    int toDay = -1;
};
const Case kCases[] = {
    {"rare word", "kaleidoscope", ""},
    {"common word", "the", ""},
    {"two common words", "you good", ""},
    {"phrase", "\"have a look\"", ""},
    {"unique line", "\"line 777777\"", ""},
    {"word in one room", "pizza", "Room:3"},
    {"word in one conversation", "coffee", "carol"},
    {"common word in a week", "music", "", 20, 26},
    {"nothing", "xylophone", ""},
    // The filters narrow what a common word finds to a few lines: the worst case of the join.
    {"common word, one room, one day", "the", "Room:3", 20, 20},
    {"common word, first day", "the", "", 0, 0},
};

void BM_LogSearch(benchmark::State& state)
{
    Corpus& corpus = TheCorpus(state.range(1) != 0);
    const Case& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    LogIndex::Query query;
    query.text = QString::fromLatin1(c.text);
    query.target = QString::fromLatin1(c.target);
    if (c.fromDay >= 0) {
        query.from = QDate(2026, 1, 1).addDays(c.fromDay);
        query.to = QDate(2026, 1, 1).addDays(c.toDay);
    }
    qsizetype hits = 0;
    bool more = false;
    for (auto _ : state) {
        const LogIndex::Result r = corpus.index->Search(query);
        hits = r.hits.size();
        more = r.more;
        if (!r.problem.isEmpty())
            state.SkipWithError(r.problem.toStdString().c_str());
    }
    state.counters["hits"] = double(hits);
    state.counters["more"] = more ? 1 : 0;
    state.counters["lines"] = double(kLines);
    state.counters["log_MB"] = double(corpus.logBytes) / 1e6;
    state.counters["index_MB"] = double(corpus.indexBytes) / 1e6;
    state.counters["build_s"] = double(corpus.buildMs) / 1000.0;
}
BENCHMARK(BM_LogSearch)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kCases)) - 1, 1), {1, 0}})
    ->ArgNames({"case", "numbered"})
    ->Unit(benchmark::kMillisecond);

} // namespace
