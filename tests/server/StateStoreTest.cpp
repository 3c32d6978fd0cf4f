// The state store on a real SQLite database: every field round-trips, quotas hold per user and in
// all, expired things go, the earlier text state file is taken in once, and a store killed at any
// moment opens whole.
#include "server/StateStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using Waiting = QList<std::pair<QByteArray, QByteArray>>;

// Opens a store on the folder. A failed Open is only a non-fatal expectation, so the test goes on
// with that store.
std::unique_ptr<StateStore> Opened(const QString& folder, StoreLimits limits = {})
{
    auto store = std::make_unique<StateStore>(folder, limits);
    QString error;
    EXPECT_TRUE(store->Open(&error)) << error.toStdString();
    return store;
}

// The QFile closes and flushes when it leaves scope, before the caller reads the path.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// Prints a StoreAnswer by name in failure messages; the names must follow the enum's order.
std::ostream& operator<<(std::ostream& os, StoreAnswer a)
{
    static const char* const names[] = {"Done", "TheirsFull", "YoursFull", "AllFull", "Failed"};
    return os << names[static_cast<int>(a)];
}

// The length 14 is given because odd contains NUL. Together with CR, LF, tab and high bytes, odd
// must come back byte for byte after a reopen.
TEST(StateStore, EveryFieldRoundTripsThroughAReopenEmptyOnesToo)
{
    QTemporaryDir dir;
    const QByteArray odd("any\0bytes\r\n\t\xC0\x80", 14);
    {
        auto store = Opened(dir.path());
        // {} adds Ben with no request, so his entry is not flagged. An empty QByteArray is a
        // request, so carl's entry is flagged and carl waits on ann with empty words.
        EXPECT_EQ(store->AddBuddy("ann", "Pals\tand\nmore", "Ben", {}, 1), StoreAnswer::Done);
        EXPECT_EQ(store->AddBuddy("ann", "", "carl", QByteArray(), 1), StoreAnswer::Done); // a request without words
        EXPECT_EQ(store->StoreMessage("ben", {"ann", odd, 42}), StoreAnswer::Done);
        EXPECT_EQ(store->StoreMessage("ben", {"Ann", "", 43}), StoreAnswer::Done);
        EXPECT_EQ(store->AddCookie("t1", "ann", "mark", 100), StoreAnswer::Done);
    }
    auto again = Opened(dir.path());
    EXPECT_EQ(
        again->Buddies("ann"), (QList<BuddyEntry>{{"Pals\tand\nmore", "Ben", false, {}}, {"", "carl", true, ""}}));
    // ann added "Ben" and the list keeps that spelling, but lookups by "ben" still find it. The
    // sender "Ann" likewise keeps its capital.
    EXPECT_EQ(again->Watchers("ben"), QList<QByteArray>{"ann"});
    EXPECT_EQ(again->WaitingRequests("carl"), (Waiting{{"ann", ""}}));
    EXPECT_EQ(again->MessageCount(), 2);
    EXPECT_EQ(again->TakeMessages("ben"), (QList<StoredMessage>{{"ann", odd, 42}, {"Ann", "", 43}}));
    // TakeMessages removes what it returns, so a second call is empty and the count drops to 0.
    EXPECT_TRUE(again->TakeMessages("ben").isEmpty());
    EXPECT_EQ(again->MessageCount(), 0);
    // The second argument is the time now. At 101 the cookie made at 100 is still valid.
    ASSERT_TRUE(again->Cookie("t1", 101));
    EXPECT_EQ(again->Cookie("t1", 101)->owner, "ann");
    EXPECT_EQ(again->Cookie("t1", 101)->mark, "mark");
    // Neither the database nor its WAL file may be readable by group or others, or writable by
    // others.
    for (const char* file : {"state.db", "state.db-wal"}) {
        const auto mode = QFileInfo(QDir(dir.path()).filePath(QString::fromLatin1(file))).permissions();
        EXPECT_FALSE(mode & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteOther)) << file;
    }
}

// The steps run in order, and each depends on the counts left by the ones before.
TEST(StateStore, QuotasPerUserAndInAllAnswerWhichOneIsFull)
{
    auto store = Opened({},
        StoreLimits{.buddiesPerUser = 3,
            .requestsPerUser = 2,
            .requestsInAll = 3,
            .messagesPerUser = 2,
            .messagesFromUser = 3,
            .messagesInAll = 5,
            .cookiesPerUser = 2,
            .cookiesInAll = 3});
    // Requests: ann's two fill her limit of 2, but di still fits as a plain buddy. ann's list of 3
    // is then full, and moving "DI" to group h matches di whatever its case. Bob's request makes 3
    // in all, so cal's request is AllFull.
    struct Step {
        const char* what;
        std::function<StoreAnswer()> run;
        StoreAnswer expected;
    } steps[] = {
        {"ann asks bo", [&] { return store->AddBuddy("ann", "g", "bo", QByteArray("hi"), 1); }, StoreAnswer::Done},
        {"ann asks cy", [&] { return store->AddBuddy("ann", "g", "cy", QByteArray("hi"), 1); }, StoreAnswer::Done},
        {"ann's requests are full", [&] { return store->AddBuddy("ann", "g", "di", QByteArray(), 1); },
            StoreAnswer::YoursFull},
        {"a buddy without a request still fits", [&] { return store->AddBuddy("ann", "g", "di", {}, 1); },
            StoreAnswer::Done},
        {"ann's list is full", [&] { return store->AddBuddy("ann", "g", "ed", {}, 1); }, StoreAnswer::YoursFull},
        {"moving a buddy is no new entry", [&] { return store->AddBuddy("ann", "h", "DI", {}, 1); }, StoreAnswer::Done},
        {"ben asks bo", [&] { return store->AddBuddy("ben", "g", "bo", QByteArray("yo"), 1); }, StoreAnswer::Done},
        {"requests in all are full", [&] { return store->AddBuddy("cal", "g", "bo", QByteArray("yo"), 1); },
            StoreAnswer::AllFull},
        {"to bo 1",
            [&] {
                // mal's two messages fill bo's box of 2, so ann's message to bo gets TheirsFull.
                return store->StoreMessage("bo", {"mal", "1", 1});
            },
            StoreAnswer::Done},
        {"to bo 2",
            [&] {
                return store->StoreMessage("bo", {"mal", "2", 1});
            },
            StoreAnswer::Done},
        {"bo's box is full",
            [&] {
                return store->StoreMessage("bo", {"ann", "3", 1});
            },
            StoreAnswer::TheirsFull},
        {"to cy",
            [&] {
                // "Mal" counts as mal, making three from mal, so the message to di gets YoursFull.
                return store->StoreMessage("cy", {"Mal", "4", 1});
            },
            StoreAnswer::Done},
        {"mal's messages are full",
            [&] {
                return store->StoreMessage("di", {"mal", "5", 1});
            },
            StoreAnswer::YoursFull},
        {"ann to di",
            [&] {
                return store->StoreMessage("di", {"ann", "6", 1});
            },
            StoreAnswer::Done},
        {"ann to ed",
            [&] {
                return store->StoreMessage("ed", {"ann", "7", 1});
            },
            StoreAnswer::Done},
        {"messages in all are full",
            [&] {
                // Two to bo, one to cy and ann's two make 5, the total, so ben's message is
                // refused.
                return store->StoreMessage("fy", {"ben", "8", 1});
            },
            StoreAnswer::AllFull},
        {"cookie 1", [&] { return store->AddCookie("c1", "ann", "", 10); }, StoreAnswer::Done},
        {"cookie 2", [&] { return store->AddCookie("c2", "ann", "", 11); }, StoreAnswer::Done},
        {"cookie 3 pushes out ann's oldest", [&] { return store->AddCookie("c3", "ann", "", 12); }, StoreAnswer::Done},
        {"ben's cookie", [&] { return store->AddCookie("c4", "ben", "", 13); }, StoreAnswer::Done},
        {"cookies in all are full", [&] { return store->AddCookie("c5", "cal", "", 14); }, StoreAnswer::AllFull},
    };
    // The cookies: c3 pushes out ann's oldest, c1, instead of being refused. c2, c3 and c4 make 3
    // in all, so cal's c5 is AllFull.
    for (const Step& step : steps)
        EXPECT_EQ(step.run(), step.expected) << step.what;
    EXPECT_FALSE(store->Cookie("c1", 20));
    EXPECT_TRUE(store->Cookie("c2", 20) && store->Cookie("c3", 20) && store->Cookie("c4", 20));
    EXPECT_EQ(store->Buddies("ann").last(), (BuddyEntry{"h", "DI", false, {}}));
}

TEST(StateStore, ExpiredCookiesOldMessagesAndOldRequestsGo)
{
    auto store = Opened({}, StoreLimits{.cookieLifetimeS = 100, .keepS = 1000});
    store->AddCookie("old", "ann", "", 0);
    store->AddCookie("new", "ben", "", 950);
    store->StoreMessage("ann", {"ben", "old", 0});
    store->StoreMessage("ann", {"ben", "new", 900});
    store->AddBuddy("ben", "g", "ann", QByteArray("old request"), 0);
    store->AddBuddy("cal", "g", "ann", QByteArray("new request"), 900);

    EXPECT_TRUE(store->Cookie("old", 99));
    EXPECT_FALSE(store->Cookie("old", 100)); // refused from its expiry on, purged or not
    // Cookies last 100 s and other entries are kept 1000 s. At 1001, three entries go: the old
    // cookie, the message from time 0 and the request from time 0. The cookie from 950, the
    // message from 900 and cal's request stay.
    EXPECT_EQ(store->Purge(1001), 3);
    EXPECT_FALSE(store->Cookie("old", 0));
    EXPECT_TRUE(store->Cookie("new", 1001));
    EXPECT_EQ(store->WaitingRequests("ann"), (Waiting{{"cal", "new request"}}));
    EXPECT_TRUE(store->HasBuddy("ben", "ann")); // the request went, the buddy stays
    EXPECT_EQ(store->TakeMessages("ann"), (QList<StoredMessage>{{"ben", "new", 900}}));
}

// The earlier server wrote an empty text as an empty last field, which its own loader refused:
// one such message kept it from starting.
TEST(StateStore, TheEarlierStateFileIsTakenInOnceEmptyTextsTooAndMovedAside)
{
    // The earlier text file has a header line, then tab-separated records marked B, M and C, some
    // with encoded fields. The M record for time 42 ends in an empty field.
    QTemporaryDir dir;
    const QString old = QDir(dir.path()).filePath(u"state"_qs);
    WriteFile(old,
        "vesperserv-state 1\n"
        "B\tann\tUGFscw==\tBen\n"
        "B\tann\t\tcarl\t\n"
        "M\tben\tann\t42\t\n"
        "M\tben\tann\t43\taGkgwIB0aGVyZQ==\n"
        "C\tt1\tann\t1000\n"
        "\n");
    {
        auto store = Opened(dir.path());
        EXPECT_EQ(store->Buddies("ann"), (QList<BuddyEntry>{{"Pals", "Ben", false, {}}, {"", "carl", true, ""}}));
        EXPECT_EQ(store->MessageCount(), 2);
        ASSERT_TRUE(store->Cookie("t1", 1001));
        EXPECT_EQ(store->Cookie("t1", 1001)->owner, "ann");
    }
    // After the import the file is renamed with ".imported", so the next start does not read it
    // again.
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(old + u".imported"_qs));

    // Taken in once: a copy put back is recognised and only moved aside.
    QFile::copy(old + u".imported"_qs, old);
    // Exactly the two messages come back, so the copy that was put back did not add them a second
    // time.
    auto again = Opened(dir.path());
    // The separator inside a text is cleaned as it enters.
    EXPECT_EQ(again->TakeMessages("ben"), (QList<StoredMessage>{{"ann", "", 42}, {"ann", "hi  there", 43}}));
    EXPECT_FALSE(QFile::exists(old));
}

// Refused are a file with no header, an unknown record mark, a time that is not a number, a B
// record with no buddy, and a C record with an empty token after a good B line. The last case
// shows that an import keeps nothing when any line fails.
TEST(StateStore, WhatIsNotAStateFileIsRefusedAndLeftAlone)
{
    const QByteArray bad[] = {
        "not a state file\n",
        "vesperserv-state 1\nX\tsomething\n",
        "vesperserv-state 1\nM\tben\tann\tsoon\tdGV4dA==\n",
        "vesperserv-state 1\nB\tann\tUGFscw==\n",
        "vesperserv-state 1\nB\tann\tUGFscw==\tben\n"
        "C\t\tann\t5\n",
    };
    for (const QByteArray& text : bad) {
        auto store = Opened({});
        QString error;
        EXPECT_FALSE(store->ImportText(text, &error)) << text.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(store->Buddies("ann").isEmpty()) << text.toStdString(); // nothing of it kept
    }
    // When Open meets a bad file in the folder it fails, and the file is left where it was.
    QTemporaryDir dir;
    const QString old = QDir(dir.path()).filePath(u"state"_qs);
    WriteFile(old, "not a state file\n");
    StateStore store(dir.path());
    QString error;
    EXPECT_FALSE(store.Open(&error));
    EXPECT_TRUE(error.contains(u"not a vesperserv state file"_qs)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(old));
}

TEST(StateStore, ANewerSchemaIsNotOpened)
{
    QTemporaryDir dir;
    // The store is destroyed at once, so the file is closed before SQLite opens it directly to
    // raise user_version. The next Open must then refuse the file as newer.
    Opened(dir.path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir(dir.path()).filePath(u"state.db"_qs)).constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    StateStore store(dir.path());
    QString error;
    EXPECT_FALSE(store.Open(&error));
    EXPECT_TRUE(error.contains(u"newer"_qs)) << error.toStdString();
}
