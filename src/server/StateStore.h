#pragma once
// What vesperserv keeps across restarts: every user's buddy list and the buddy requests not told
// yet, private messages waiting for users who were offline, and the web sign-in cookies it has
// handed out. They live in one SQLite database, "state.db" in the data folder (readable by the
// owner only), in WAL mode; every change is one transaction that touches only its own rows, so a
// change costs what it touches and a server killed at any moment leaves the store as it was before
// or after the change. Every field is a column of its own: any bytes round-trip, empty ones too.
//
// The schema, with its version number, stands in one place: the Schema table in StateStore.cpp.
// A text state file of the earlier layout ("state", "vesperserv-state 1") is imported once and
// then renamed "state.imported".
//
// Every kind of record has a quota per user and one in all; a change over a quota is refused with
// the quota it met, and expired things (cookies, old waiting messages and requests) are purged.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

struct BuddyEntry {
    QByteArray group;
    QByteArray name;     // as it was added
    bool asking = false; // the buddy was offline and has not been told of the request yet
    QByteArray request;  // the request's message, while asking
    bool operator==(const BuddyEntry&) const = default;
};

struct StoredMessage {
    QByteArray from;
    QByteArray text;
    qint64 sentAt = 0; // seconds since 1970
    bool operator==(const StoredMessage&) const = default;
};

struct StoreLimits {
    int buddiesPerUser = 300;
    int requestsPerUser = 50; // buddy requests one user has waiting for others
    int requestsInAll = 20000;
    int messagesPerUser = 100;  // waiting for one user
    int messagesFromUser = 200; // sent by one user and waiting
    int messagesInAll = 20000;
    int cookiesPerUser = 8; // a user's oldest cookie goes for a new one
    int cookiesInAll = 10000;
    qint64 cookieLifetimeS = 7 * 86400;
    qint64 keepS = 30 * 86400; // waiting messages and buddy requests older than this are dropped
};

// Whether a change was made, or which quota refused it.
enum class StoreAnswer { Done, TheirsFull, YoursFull, AllFull, Failed };

struct CookieRecord {
    QByteArray owner; // the user's key
    QByteArray mark;  // what the account's password was when it was issued
    qint64 expiresAt = 0;
};

class StateStore {
public:
    // An empty folder keeps everything in a database in memory.
    explicit StateStore(QString folder = {}, StoreLimits limits = {});
    ~StateStore();
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    // Opens the database (making or upgrading its schema) and imports a text state file of the
    // earlier layout. False, with a message, when either cannot be read: nothing is written over.
    bool Open(QString* error);
    // Reads the earlier layout's text into the store in one transaction; false, with a message
    // naming the line, when it is not such a file (nothing is kept then).
    bool ImportText(const QByteArray& text, QString* error);
    const StoreLimits& Limits() const { return limits_; }

    QList<BuddyEntry> Buddies(const QByteArray& owner) const;
    // Keys of the users whose list holds the name.
    QList<QByteArray> Watchers(const QByteArray& nameKey) const;
    bool HasBuddy(const QByteArray& owner, QByteArrayView name) const;
    // Adding a name that is there already moves it to the group. With a request, the buddy is to
    // be told of it at its next sign-in. YoursFull: the list or the owner's requests are full.
    StoreAnswer AddBuddy(const QByteArray& owner, const QByteArray& group, const QByteArray& name,
        std::optional<QByteArray> request, qint64 now);
    // Requests waiting for the name: (owner key, message) pairs.
    QList<std::pair<QByteArray, QByteArray>> WaitingRequests(const QByteArray& nameKey) const;
    void RequestTold(const QByteArray& owner, QByteArrayView name);
    bool RemoveBuddy(const QByteArray& owner, QByteArrayView name);

    // TheirsFull: the recipient's box; YoursFull: the sender's messages waiting for others.
    StoreAnswer StoreMessage(const QByteArray& to, const StoredMessage& message);
    QList<StoredMessage> TakeMessages(const QByteArray& to);
    qsizetype MessageCount() const { return messageCount_; }

    // The owner's oldest cookie goes when the owner has too many; AllFull when the server has.
    StoreAnswer AddCookie(const QByteArray& token, const QByteArray& owner, const QByteArray& mark, qint64 now);
    // Nothing for an unknown or expired cookie.
    std::optional<CookieRecord> Cookie(const QByteArray& token, qint64 now) const;
    void RemoveCookie(const QByteArray& token);

    // Drops expired cookies and waiting messages and requests older than the keeping time;
    // returns how many records went.
    qint64 Purge(qint64 now);

private:
    class Statement;
    sqlite3_stmt* Prepared(const char* sql) const;
    bool Exec(const char* sql) const;
    bool Begin();
    bool Commit();
    void Rollback();
    qint64 Count(const char* sql, const QByteArray& key = {}) const;
    bool Import(const QString& path, QString* error);

    QString folder_;
    StoreLimits limits_;
    sqlite3* db_ = nullptr;
    mutable QHash<const char*, sqlite3_stmt*> statements_; // by the address of their SQL text
    qsizetype messageCount_ = 0;
};
