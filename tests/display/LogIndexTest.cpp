// The search index of the chat logs: what the user types never acts as FTS5 syntax, lines logged
// through the chat log are found after the write behind them, by word, phrase, room and day, and
// the index made again from the .log files answers the same. A damaged index is made anew.

#include "support/FakeServers.h"

#include "display/ChatLog.h"
#include "display/LogIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

TEST(LogIndex, WhatIsTypedBecomesQuotedStrings)
{
    const std::pair<QString, QString> cases[] = {
        {u"hello"_s, u"\"hello\""_s},
        {u"  hello   world "_s, u"\"hello\" \"world\""_s},
        {u"\"good morning\" all"_s, u"\"good morning\" \"all\""_s},
        {u"a\" OR b*"_s, u"\"a\" \" OR b*\""_s},                      // an unclosed quote runs to the end
        {u"NEAR(a b) AND c"_s, u"\"NEAR(a\" \"b)\" \"AND\" \"c\""_s}, // operators are words
        {u"say \"x\"\"y\""_s, u"\"say\" \"x\" \"y\""_s},
        {u"it's"_s, u"\"it's\""_s},
        {u"col:\"umn\""_s, u"\"col:\" \"umn\""_s},
        {u"* - ^ ()"_s, QString()}, // no word at all
        {u"\"\""_s, QString()},
        {u"caf\u00e9"_s, u"\"caf\u00e9\""_s},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(LogIndex::MatchExpression(typed), expected) << typed.toStdString();
}

TEST(LogIndex, LinesReadAsUtf8OrWindows1252)
{
    EXPECT_EQ(LogIndex::LineText("caf\xc3\xa9"), u"caf\u00e9"_s);
    EXPECT_EQ(LogIndex::LineText("caf\xe9 \x80"), u"caf\u00e9 \u20ac"_s);
    EXPECT_EQ(LogIndex::WithoutStamp("[12:34:56] ann: hi"), "ann: hi");
    EXPECT_EQ(LogIndex::WithoutStamp("no stamp"), "no stamp");
}

LogIndex::Query Q(const QString& text, const QString& target = {}, QDate from = {}, QDate to = {})
{
    LogIndex::Query q;
    q.text = text;
    q.target = target;
    q.from = from;
    q.to = to;
    return q;
}

// Lines of two rooms and a conversation over three days, a minute apart, logged through the real
// chat log.
struct Logged {
    Logged()
    {
        log.SetLineSink(
            [this](const QString& file, qint64 offset, QByteArrayView record) { index->Add(file, offset, record); });
        const struct {
            int day;
            const char* target;
            const char* line;
        } lines[] = {
            {1, "Lobby:1", "ann: good morning everybody"},
            {1, "Lobby:1", "bob: morning ann, good to see you"},
            {1, "Music:2", "carol: anyone heard the new record?"},
            {2, "Lobby:1", "ann: the morning was good"},
            {2, "dave", "dave: psst, a secret morning plan"},
            {2, "Music:2", "bob: caf\xc3\xa9 music in the morning"},
            {3, "Lobby:1", "erin: a\" OR b* is what she typed"},
            {3, "Music:2", "fred: caf\xe9 in Windows-1252"},
        };
        int minute = 0;
        for (const auto& l : lines) {
            now = QDateTime(QDate(2026, 5, l.day), QTime(9, minute++, 0));
            EXPECT_TRUE(log.Append("VCHT", l.target, l.line));
        }
        log.Flush();
    }
    // The lines found, one a line: "<target> <day> <time> <text>".
    std::string Found(const LogIndex::Query& q)
    {
        const LogIndex::Result r = index->Search(q);
        EXPECT_EQ(r.problem.toStdString(), "") << q.text.toStdString();
        QStringList lines;
        for (const LogIndex::Hit& h : r.hits)
            lines.append(h.target + u' ' + h.day.toString(Qt::ISODate) + u' ' + h.time + u' ' + h.line);
        return lines.join(u'\n').toStdString();
    }
    // Until everything waiting is written and the index has read the files.
    bool Settle()
    {
        return fake::WaitUntil([this] {
            index->Flush();
            return !index->Rebuilding() && index->Waiting() == 0;
        });
    }
    QString IndexFile() const { return dir.filePath(u"logsearch.db"_s); }

    QTemporaryDir dir;
    QDateTime now;
    ChatLog log{dir.filePath(u"logs"_s), [this] { return now; }};
    std::unique_ptr<LogIndex> index =
        std::make_unique<LogIndex>(dir.filePath(u"logs"_s), IndexFile(), std::chrono::milliseconds(50));
};

struct Case {
    LogIndex::Query query;
    QStringList lines; // newest first
    std::string Expected() const { return lines.join(u'\n').toStdString(); }
};

const QList<Case> kCases = {
    {Q(u"morning"_s),
        {u"Music:2 2026-05-02 09:05:00 bob: caf\u00e9 music in the morning"_s,
            u"dave 2026-05-02 09:04:00 dave: psst, a secret morning plan"_s,
            u"Lobby:1 2026-05-02 09:03:00 ann: the morning was good"_s,
            u"Lobby:1 2026-05-01 09:01:00 bob: morning ann, good to see you"_s,
            u"Lobby:1 2026-05-01 09:00:00 ann: good morning everybody"_s}},
    {Q(u"\"good morning\""_s), {u"Lobby:1 2026-05-01 09:00:00 ann: good morning everybody"_s}},
    {Q(u"good morning"_s),
        {u"Lobby:1 2026-05-02 09:03:00 ann: the morning was good"_s,
            u"Lobby:1 2026-05-01 09:01:00 bob: morning ann, good to see you"_s,
            u"Lobby:1 2026-05-01 09:00:00 ann: good morning everybody"_s}},
    {Q(u"MORNING"_s, u"lobby:1"_s, QDate(2026, 5, 2), QDate(2026, 5, 2)),
        {u"Lobby:1 2026-05-02 09:03:00 ann: the morning was good"_s}},
    {Q(u"morning"_s, u"dave"_s), {u"dave 2026-05-02 09:04:00 dave: psst, a secret morning plan"_s}},
    {Q(u"morning"_s, {}, {}, QDate(2026, 5, 1)),
        {u"Lobby:1 2026-05-01 09:01:00 bob: morning ann, good to see you"_s,
            u"Lobby:1 2026-05-01 09:00:00 ann: good morning everybody"_s}},
    {Q(u"cafe"_s),
        {u"Music:2 2026-05-03 09:07:00 fred: caf\u00e9 in Windows-1252"_s,
            u"Music:2 2026-05-02 09:05:00 bob: caf\u00e9 music in the morning"_s}},
    // Quotes and operators are text: the phrase "or b" is found, nothing breaks.
    {Q(u"a\" OR b*"_s), {u"Lobby:1 2026-05-03 09:06:00 erin: a\" OR b* is what she typed"_s}},
    {Q(u"NOT morning"_s), {}},
    {Q(u"morning"_s, u"nowhere"_s), {}},
};

TEST(LogIndex, FindsLoggedLinesAfterTheWriteBehind)
{
    Logged f;
    EXPECT_EQ(f.index->Writes(), 0); // logging wrote nothing to the index yet
    EXPECT_FALSE(QFile::exists(f.IndexFile()));
    EXPECT_TRUE(fake::WaitUntil([&] { return f.index->Writes() > 0 && f.index->Waiting() == 0; }));
    for (const Case& c : kCases)
        EXPECT_EQ(f.Found(c.query), c.Expected()) << c.query.text.toStdString();
    EXPECT_EQ(f.index->Targets(), (QStringList{u"dave"_s, u"Lobby:1"_s, u"Music:2"_s}));
}

TEST(LogIndex, ABusySecondIsWrittenInTurnsThatLeaveTheWindowsAlive)
{
    Logged f;
    ASSERT_TRUE(f.Settle());
    // A busy room's second: thousands of lines wait for the write-behind.
    for (int i = 0; i < 3000; ++i)
        EXPECT_TRUE(f.log.Append("VCHT", "Lobby:1", "gus: busy line number " + QByteArray::number(i)));
    f.log.Flush();
    ASSERT_EQ(f.index->Waiting(), 3000);
    // While they are written, the event loop keeps turning: a timer due at once fires before the
    // last of them is in.
    const qint64 writesBefore = f.index->Writes();
    qsizetype waitingWhenTheLoopTurned = -1;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (f.index->Writes() > writesBefore && waitingWhenTheLoopTurned < 0)
            waitingWhenTheLoopTurned = f.index->Waiting();
    });
    turn.start();
    EXPECT_TRUE(fake::WaitUntil([&] { return f.index->Waiting() == 0; }));
    EXPECT_GT(waitingWhenTheLoopTurned, 0);
    EXPECT_EQ(f.Found(Q(u"2999"_s)), "Lobby:1 2026-05-03 09:07:00 gus: busy line number 2999");
    EXPECT_EQ(f.Found(Q(u"0"_s)), "Lobby:1 2026-05-03 09:07:00 gus: busy line number 0");
}
TEST(LogIndex, MadeAgainFromTheLogsAnswersTheSame)
{
    Logged f;
    ASSERT_TRUE(f.Settle());
    std::vector<std::string> before;
    for (const Case& c : kCases)
        before.push_back(f.Found(c.query));

    // The button: thrown away and read again from the files, with progress.
    QList<std::pair<qint64, qint64>> progress;
    QObject::connect(f.index.get(), &LogIndex::RebuildProgress, [&](qint64 done, qint64 total) {
        progress.append({done, total});
    });
    bool done = false;
    QObject::connect(f.index.get(), &LogIndex::RebuildDone, [&](bool ok) { done = ok; });
    f.index->Rebuild();
    EXPECT_TRUE(fake::WaitUntil([&] { return done; }));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().first, progress.last().second);
    for (qsizetype i = 0; i < kCases.size(); ++i)
        EXPECT_EQ(f.Found(kCases[i].query), before[i]) << kCases[i].query.text.toStdString();

    // Gone, garbage in its place, or of another schema version: made anew when next opened.
    enum Left { Gone, Garbage, OtherVersion };
    for (const Left left : {Gone, Garbage, OtherVersion}) {
        f.index.reset();
        if (left == OtherVersion) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(f.IndexFile()).constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(f.IndexFile() + QLatin1String(suffix));
        }
        if (left == Garbage) {
            QFile garbage(f.IndexFile());
            ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray("this is not a database, only some bytes").repeated(200));
        }
        f.index = std::make_unique<LogIndex>(f.dir.filePath(u"logs"_s), f.IndexFile());
        ASSERT_TRUE(f.index->Open());
        EXPECT_TRUE(f.Settle());
        for (qsizetype i = 0; i < kCases.size(); ++i)
            EXPECT_EQ(f.Found(kCases[i].query), before[i]) << kCases[i].query.text.toStdString() << " " << left;
    }
}

TEST(LogIndex, CatchesUpWithLinesItNeverSaw)
{
    Logged f;
    ASSERT_TRUE(f.Settle());
    // Lines logged while the index was not listening (killed before its write, an older version).
    f.log.SetLineSink({});
    f.now = QDateTime(QDate(2026, 5, 3), QTime(10, 0, 0));
    ASSERT_TRUE(f.log.Append("VCHT", "Lobby:1", "gina: unseen marmalade"));
    ASSERT_TRUE(f.log.Append("VCHT", "zoe", "zoe: more marmalade"));
    f.log.Flush();
    f.index = std::make_unique<LogIndex>(f.dir.filePath(u"logs"_s), f.IndexFile());
    ASSERT_TRUE(f.index->Open());
    EXPECT_TRUE(f.Settle());
    EXPECT_EQ(f.Found(Q(u"marmalade"_s)),
        "Lobby:1 2026-05-03 10:00:00 gina: unseen marmalade\n"
        "zoe 2026-05-03 10:00:00 zoe: more marmalade");
    EXPECT_EQ(f.Found(Q(u"morning"_s)), kCases[0].Expected()); // nothing twice

    // The same while running: a line after lines the index missed brings them in from the file.
    f.log.SetLineSink({});
    ASSERT_TRUE(f.log.Append("VCHT", "zoe", "zoe: missed marmalade"));
    f.log.SetLineSink(
        [&f](const QString& file, qint64 offset, QByteArrayView record) { f.index->Add(file, offset, record); });
    f.now = f.now.addSecs(1);
    ASSERT_TRUE(f.log.Append("VCHT", "zoe", "zoe: last marmalade"));
    f.log.Flush();
    EXPECT_TRUE(f.Settle());
    EXPECT_EQ(f.Found(Q(u"marmalade"_s)),
        "zoe 2026-05-03 10:00:01 zoe: last marmalade\n"
        "Lobby:1 2026-05-03 10:00:00 gina: unseen marmalade\n"
        "zoe 2026-05-03 10:00:00 zoe: missed marmalade\n"
        "zoe 2026-05-03 10:00:00 zoe: more marmalade");
}

TEST(LogIndex, SaysWhyItCannotSearch)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(u"profile"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    LogIndex index(dir.filePath(u"logs"_s), dir.filePath(u"profile/logsearch.db"_s));
    const LogIndex::Result r = index.Search(Q(u"hello"_s));
    EXPECT_TRUE(r.hits.isEmpty());
    EXPECT_TRUE(r.problem.contains(u"log index"_s)) << r.problem.toStdString();
    EXPECT_EQ(index.Search(Q(u"*"_s)).problem, u"Type a word to look for."_s);
}

} // namespace

TEST(LogIndex, AnEveningOfConversationsMixedWithTheRoomIsKeptOnceEach)
{
    Logged f;
    ASSERT_TRUE(f.Settle());
    // One second of a busy evening: the room's lines between those of many new conversations,
    // all waiting for the same write.
    constexpr int kPeople = 150;
    for (int i = 0; i < kPeople; ++i) {
        const QByteArray who = "pal" + QByteArray::number(i);
        ASSERT_TRUE(f.log.Append("VCHT", "Lobby:1", "gus: quince in the room " + QByteArray::number(i)));
        ASSERT_TRUE(f.log.Append("VCHT", who, who + ": quince for you " + QByteArray::number(i)));
    }
    f.log.Flush();
    ASSERT_TRUE(f.Settle());
    const auto quinces = [&f] {
        LogIndex::Query q = Q(u"quince"_s);
        q.limit = 1000;
        const LogIndex::Result r = f.index->Search(q);
        EXPECT_EQ(r.problem.toStdString(), "");
        QStringList lines;
        for (const LogIndex::Hit& h : r.hits)
            lines.append(h.target + u' ' + h.line);
        lines.sort();
        return lines;
    };
    QStringList expected;
    for (int i = 0; i < kPeople; ++i) {
        expected.append(u"Lobby:1 gus: quince in the room %1"_s.arg(i));
        expected.append(u"pal%1 pal%1: quince for you %1"_s.arg(i));
    }
    expected.sort();
    EXPECT_EQ(quinces(), expected);
    // What the index noted of each log is right: opened again, it reads nothing twice.
    f.index = std::make_unique<LogIndex>(f.dir.filePath(u"logs"_s), f.IndexFile());
    ASSERT_TRUE(f.index->Open());
    EXPECT_FALSE(f.index->Rebuilding());
    EXPECT_EQ(quinces(), expected);
}
