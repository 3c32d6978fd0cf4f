/*
 * Keeps buddy lists, waiting private messages, web sign-in cookies and a record of imported state
 * files in an SQLite database: state.db in the store's folder, or an in-memory database when the
 * folder is empty. Open must run first: it creates the file owner-only, switches it to WAL, brings
 * the schema up to date step by step, counts the messages, and takes in an old text state file
 * once. Every query goes through Statement, which borrows a cached prepared statement from
 * Prepared and resets it when it goes out of scope. Limits from StoreLimits are checked by
 * counting rows before an insert, and messageCount_ tracks the messages table so the store-wide
 * message limit needs no count. Changes made of several statements run between BEGIN IMMEDIATE and
 * COMMIT and are rolled back on failure.
 */
#include "server/StateStore.h"

#include "server/FieldText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <iterator>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The schema: step N brings a store of version N to version N + 1 (PRAGMA user_version). Keys
// are lower-case user names; every other text is stored as its bytes.
constexpr const char* Schema[] = {
    R"(CREATE TABLE buddies(
           owner BLOB NOT NULL,
           name_key BLOB NOT NULL,
           name BLOB NOT NULL,         -- as it was added
           grp BLOB NOT NULL,
           asking INTEGER NOT NULL,    -- 1: the buddy has not been told of the request yet
           request BLOB NOT NULL,      -- the request's message
           added_at INTEGER NOT NULL,  -- seconds since 1970
           PRIMARY KEY (owner, name_key));
       CREATE INDEX buddies_by_name ON buddies(name_key);
       CREATE INDEX requests_by_owner ON buddies(owner) WHERE asking = 1;
       CREATE TABLE messages(
           id INTEGER PRIMARY KEY,     -- the order they were sent in
           recipient BLOB NOT NULL,
           sender_key BLOB NOT NULL,
           sender BLOB NOT NULL,       -- the name as the sender signed in
           text BLOB NOT NULL,
           sent_at INTEGER NOT NULL);
       CREATE INDEX messages_by_recipient ON messages(recipient);
       CREATE INDEX messages_by_sender ON messages(sender_key);
       CREATE TABLE cookies(
           token BLOB PRIMARY KEY,
           owner BLOB NOT NULL,
           mark BLOB NOT NULL,         -- from the account's password hash when issued
           issued_at INTEGER NOT NULL,
           expires_at INTEGER NOT NULL);
       CREATE INDEX cookies_by_owner ON cookies(owner);
       CREATE TABLE imports(
           digest BLOB PRIMARY KEY,    -- SHA-256 of a text state file taken in
           at INTEGER NOT NULL);)",
};
// The expected schema version is the number of steps, so adding a step raises it, and Open runs
// only the steps a store has not had yet. With one step, a new store goes from user_version 0 to
// 1.
constexpr int SchemaVersion = static_cast<int>(std::size(Schema));

// The first line an old text state file must have; ImportText compares it after trimming.
constexpr QByteArrayView OldHeader = "vesperserv-state 1";

// System-clock seconds, used for import stamps, the added_at of imported buddies and the rename
// suffix of an imported file.
qint64 Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

// One use of a prepared statement: binds in order, steps, and leaves it reset for the next use.
class StateStore::Statement {
public:
    // The statement comes from the store's cache and is null when preparing failed; Bind then does
    // nothing, and Next and Run return false.
    Statement(const StateStore& store, const char* sql) : st_(store.Prepared(sql)) { }
    // Resetting and clearing the bindings returns the cached statement to a clean state. Without
    // this, the next Statement on the same SQL would continue from where this one stopped and
    // would keep the old values.
    ~Statement()
    {
        if (st_) {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1 in call order, so Bind calls must follow the order of the ?
    // placeholders. A null QByteArray is bound as a zero-length blob rather than SQL NULL, which
    // the NOT NULL columns would refuse. SQLITE_TRANSIENT makes SQLite copy the bytes.
    Statement& Bind(const QByteArray& value)
    {
        if (st_)
            sqlite3_bind_blob64(st_, ++bound_, value.isNull() ? "" : value.constData(),
                static_cast<sqlite3_uint64>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(qint64 value)
    {
        if (st_)
            sqlite3_bind_int64(st_, ++bound_, value);
        return *this;
    }
    // True for a row.
    bool Next() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
    // True when the statement ran to its end.
    bool Run() { return st_ && sqlite3_step(st_) == SQLITE_DONE; }
    // SQLite returns a null pointer both for NULL and for a zero-length blob, so both come back as
    // an empty, non-null QByteArray.
    QByteArray Bytes(int column) const
    {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(st_, column));
        return data ? QByteArray(data, sqlite3_column_bytes(st_, column)) : QByteArray("");
    }
    qint64 Int(int column) const { return sqlite3_column_int64(st_, column); }

private:
    sqlite3_stmt* st_;
    int bound_ = 0;
};

StateStore::StateStore(QString folder, StoreLimits limits) : folder_(std::move(folder)), limits_(limits)
{ }

// Every cached statement is finalized before the connection is closed, because sqlite3_close
// refuses to close one that still has unfinalized statements.
StateStore::~StateStore()
{
    for (sqlite3_stmt* st : std::as_const(statements_))
        sqlite3_finalize(st);
    sqlite3_close(db_);
}

// The cache is keyed by the SQL pointer, not by its text, so each call site's literal gets its own
// prepared statement. A failed prepare is not cached, and the next call with that SQL tries again.
sqlite3_stmt* StateStore::Prepared(const char* sql) const
{
    if (sqlite3_stmt* st = statements_.value(sql))
        return st;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        return nullptr;
    statements_.insert(sql, st);
    return st;
}

bool StateStore::Exec(const char* sql) const
{
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// IMMEDIATE takes the write lock at once, so when another writer holds the database the
// transaction fails at BEGIN rather than partway through.
bool StateStore::Begin()
{
    return Exec("BEGIN IMMEDIATE");
}

// A failed commit is rolled back so that the connection is not left inside an open transaction.
bool StateStore::Commit()
{
    if (Exec("COMMIT"))
        return true;
    Rollback();
    return false;
}

// ROLLBACK is issued only while a transaction is open, so a Rollback that follows a failed Commit,
// which has already rolled back, does nothing.
void StateStore::Rollback()
{
    if (!sqlite3_get_autocommit(db_))
        Exec("ROLLBACK");
}

qint64 StateStore::Count(const char* sql, const QByteArray& key) const
{
    Statement s(*this, sql);
    if (!key.isNull())
        s.Bind(key);
    return s.Next() ? s.Int(0) : 0;
}

bool StateStore::Open(QString* error)
{
    const QString path = folder_.isEmpty() ? u":memory:"_s : QDir(folder_).filePath(u"state.db"_s);
    const auto fail = [&](const QString& why) {
        *error = path + u": "_s + why;
        return false;
    };
    if (!folder_.isEmpty()) {
        // Made owner-only before SQLite opens it; its WAL and index files take the same mode.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail(u"cannot be made"_s);
        ::close(fd);
    }
    // Opened without SQLite's per-connection mutex; errors are read from db_, which
    // sqlite3_open_v2 sets even when the open fails.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(db_)));
    {
        Statement mode(*this, "PRAGMA journal_mode=WAL");
        if (!mode.Next() || (mode.Bytes(0) != "wal" && !folder_.isEmpty()))
            return fail(u"is not an SQLite database or cannot be written"_s);
    }
    // In WAL mode a commit that is not synced yet can be lost to a power cut, never half-made.
    Exec("PRAGMA synchronous=NORMAL");
    // A fresh file reports user_version 0, so every schema step runs on it.
    qint64 version = Count("PRAGMA user_version");
    if (version > SchemaVersion)
        return fail(u"was made by a newer vesperserv (schema %1)"_s.arg(version));
    for (; version < SchemaVersion; ++version) {
        const QByteArray step = QByteArray(Schema[version]) + ";PRAGMA user_version=" + QByteArray::number(version + 1);
        if (!Begin() || !Exec(step.constData()) || !Commit())
            return fail(u"cannot be set up: "_s + QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    // messageCount_ starts from the table and afterwards changes only with this store's own
    // inserts, deletes and purges.
    messageCount_ = Count("SELECT count(*) FROM messages");
    // Only a store with a folder looks for the old file, named "state" beside state.db.
    return folder_.isEmpty() || Import(QDir(folder_).filePath(u"state"_s), error);
}

// The earlier server's state file is taken in once: the import records the file's digest in
// the same transaction, so an import cut short by a kill is made again, a finished one never.
bool StateStore::Import(const QString& path, QString* error)
{
    // A missing file is not an error: there is nothing to take in.
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + u": cannot be read"_s;
        return false;
    }
    const QByteArray text = file.readAll();
    // When the digest is already recorded, ImportText is skipped but the file is still moved
    // aside. A file whose rename failed after a finished import is therefore moved on the next
    // start without being imported twice.
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    if (Count("SELECT count(*) FROM imports WHERE digest = ?", digest) == 0 && !ImportText(text, error))
        return false;
    // An earlier "state.imported" is kept by adding "-" and the current seconds to the new name,
    // since the rename fails when its target exists.
    QString aside = path + u".imported"_s;
    if (QFile::exists(aside))
        aside += u"-"_s + QString::number(Now());
    if (!QFile::rename(path, aside)) {
        *error = path + u": taken in, but cannot be renamed to "_s + aside;
        return false;
    }
    return true;
}

bool StateStore::ImportText(const QByteArray& text, QString* error)
{
    QList<QByteArray> lines = text.split('\n');
    if (lines.value(0).trimmed() != OldHeader) {
        *error = u"not a vesperserv state file"_s;
        return false;
    }
    if (!Begin()) {
        *error = u"the store cannot be written"_s;
        return false;
    }
    const auto number = [](const QByteArray& f, bool* ok) { return f.toLongLong(ok); };
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    qint64 messages = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray& line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Fields are split as written: an empty last field (an empty text) is a field too. Texts
        // are cleaned of field separators as they enter, like every text the service relays.
        const QList<QByteArray> f = line.split('\t');
        const QByteArray& kind = f[0];
        // Every kind of record needs a non-empty second field; otherwise the line fails as not a
        // record.
        bool ok = !f.value(1).isEmpty();
        bool stored = false;
        // B: owner, base64 group, name, and optionally a base64 request. A fifth field marks a
        // request still waiting, even when it is empty. The owner and the key are lowercased, the
        // name is kept as written, and added_at is the import time, so an imported request ages
        // from the import.
        if (ok && kind == "B" && (f.size() == 4 || f.size() == 5) && !f[3].isEmpty()) {
            stored = Statement(*this, "INSERT OR REPLACE INTO buddies VALUES (?, ?, ?, ?, ?, ?, ?)")
                         .Bind(f[1].toLower())
                         .Bind(f[3].toLower())
                         .Bind(f[3])
                         .Bind(CleanText(QByteArray::fromBase64(f[2])))
                         .Bind(qint64(f.size() == 5))
                         .Bind(CleanText(QByteArray::fromBase64(f.value(4))))
                         .Bind(Now())
                         .Run();
        } else if (ok && kind == "M" && f.size() == 5) {
            // M: recipient, sender, seconds sent, base64 text. A sent time that is not a number
            // fails the line; stored adds 1 to messages only for a row actually inserted.
            const qint64 sentAt = number(f[3], &ok);
            stored = ok &&
                Statement(
                    *this, "INSERT INTO messages(recipient, sender_key, sender, text, sent_at) VALUES (?, ?, ?, ?, ?)")
                    .Bind(f[1].toLower())
                    .Bind(f[2].toLower())
                    .Bind(f[2])
                    .Bind(CleanText(QByteArray::fromBase64(f[4])))
                    .Bind(sentAt)
                    .Run();
            messages += stored;
        } else if (ok && kind == "C" && f.size() == 4) {
            // The earlier server kept no password mark: with accounts such a cookie no longer signs in.
            const qint64 issuedAt = number(f[3], &ok);
            // C: token, owner, seconds issued. The expiry is the issue time plus cookieLifetimeS,
            // so with 7 days a cookie issued at 1000 expires at 605800. A cookie already past its
            // expiry is stored anyway and is removed by the next Purge.
            stored = ok &&
                Statement(*this, "INSERT OR REPLACE INTO cookies VALUES (?, ?, '', ?, ?)")
                    .Bind(f[1])
                    .Bind(f[2].toLower())
                    .Bind(issuedAt)
                    .Bind(issuedAt + limits_.cookieLifetimeS)
                    .Run();
        }
        // A line of unknown kind, with the wrong field count or failing to insert, rolls back
        // every line taken so far: the import is all or nothing.
        if (!stored) {
            Rollback();
            *error = u"line %1: not a state record"_s.arg(i + 1);
            return false;
        }
    }
    // The digest is recorded in the same transaction as the records, so the two are committed
    // together or not at all.
    if (!Statement(*this, "INSERT INTO imports VALUES (?, ?)").Bind(digest).Bind(Now()).Run() || !Commit()) {
        Rollback();
        *error = u"the store cannot be written"_s;
        return false;
    }
    // The counter is raised only after the commit, so a failed import leaves it matching the
    // table.
    messageCount_ += messages;
    return true;
}

QList<BuddyEntry> StateStore::Buddies(const QByteArray& owner) const
{
    QList<BuddyEntry> list;
    // rowid order is the order rows were inserted, and INSERT OR REPLACE gives a replaced row a
    // new place at the end. The request text is returned only while asking is set; otherwise it is
    // a null QByteArray.
    Statement s(*this, "SELECT grp, name, asking, request FROM buddies WHERE owner = ? ORDER BY rowid");
    s.Bind(owner);
    while (s.Next())
        list.append(BuddyEntry{s.Bytes(0), s.Bytes(1), s.Int(2) != 0, s.Int(2) ? s.Bytes(3) : QByteArray()});
    return list;
}

// nameKey is bound as given, so it must already be lowercase to match name_key.
QList<QByteArray> StateStore::Watchers(const QByteArray& nameKey) const
{
    QList<QByteArray> owners;
    Statement s(*this, "SELECT owner FROM buddies WHERE name_key = ?");
    s.Bind(nameKey);
    while (s.Next())
        owners.append(s.Bytes(0));
    return owners;
}

// Only the name is lowercased here; the owner must already be the stored lowercase key.
bool StateStore::HasBuddy(const QByteArray& owner, QByteArrayView name) const
{
    Statement s(*this, "SELECT 1 FROM buddies WHERE owner = ? AND name_key = ?");
    s.Bind(owner).Bind(name.toByteArray().toLower());
    return s.Next();
}

// Only a name not yet on the list counts against buddiesPerUser. With a limit of 100 and 100 rows,
// re-adding an existing buddy into another group still passes, and adding a new one returns
// YoursFull. The request limits are checked only when a request is given, the owner's before the
// store-wide one.
StoreAnswer StateStore::AddBuddy(const QByteArray& owner, const QByteArray& group, const QByteArray& name,
    std::optional<QByteArray> request, qint64 now)
{
    const bool known = HasBuddy(owner, name);
    if (!known && Count("SELECT count(*) FROM buddies WHERE owner = ?", owner) >= limits_.buddiesPerUser)
        return StoreAnswer::YoursFull;
    if (request) {
        if (Count("SELECT count(*) FROM buddies WHERE owner = ? AND asking = 1", owner) >= limits_.requestsPerUser)
            return StoreAnswer::YoursFull;
        if (Count("SELECT count(*) FROM buddies WHERE asking = 1") >= limits_.requestsInAll)
            return StoreAnswer::AllFull;
    }
    // Replacing the row moves the buddy to the end of the list, into the new group.
    const bool done = Statement(*this, "INSERT OR REPLACE INTO buddies VALUES (?, ?, ?, ?, ?, ?, ?)")
                          .Bind(owner)
                          .Bind(name.toLower())
                          .Bind(name)
                          .Bind(group)
                          .Bind(qint64(request.has_value()))
                          .Bind(request.value_or(QByteArray("")))
                          .Bind(now)
                          .Run();
    // Failed means the insert itself did not run; the limits were all within bounds.
    return done ? StoreAnswer::Done : StoreAnswer::Failed;
}

// Returns owner and request text for every request still waiting on nameKey, oldest first.
QList<std::pair<QByteArray, QByteArray>> StateStore::WaitingRequests(const QByteArray& nameKey) const
{
    QList<std::pair<QByteArray, QByteArray>> waiting;
    Statement s(*this, "SELECT owner, request FROM buddies WHERE name_key = ? AND asking = 1 ORDER BY rowid");
    s.Bind(nameKey);
    while (s.Next())
        waiting.append({s.Bytes(0), s.Bytes(1)});
    return waiting;
}

// The buddy stays on the list; only the waiting flag and the request text are cleared.
void StateStore::RequestTold(const QByteArray& owner, QByteArrayView name)
{
    Statement(*this, "UPDATE buddies SET asking = 0, request = '' WHERE owner = ? AND name_key = ?")
        .Bind(owner)
        .Bind(name.toByteArray().toLower())
        .Run();
}

// True only when a row was deleted; sqlite3_changes counts the rows changed by the connection's
// last statement.
bool StateStore::RemoveBuddy(const QByteArray& owner, QByteArrayView name)
{
    Statement s(*this, "DELETE FROM buddies WHERE owner = ? AND name_key = ?");
    return s.Bind(owner).Bind(name.toByteArray().toLower()).Run() && sqlite3_changes(db_) > 0;
}

// The checks run from the widest to the narrowest: the whole store (from the counter), then the
// recipient's box, then what this sender has waiting anywhere. The first one full decides the
// answer.
StoreAnswer StateStore::StoreMessage(const QByteArray& to, const StoredMessage& message)
{
    // The sender is counted by lowercase key so that every casing of one name shares the
    // per-sender limit; to is used as given.
    const QByteArray senderKey = message.from.toLower();
    if (messageCount_ >= limits_.messagesInAll)
        return StoreAnswer::AllFull;
    if (Count("SELECT count(*) FROM messages WHERE recipient = ?", to) >= limits_.messagesPerUser)
        return StoreAnswer::TheirsFull;
    if (Count("SELECT count(*) FROM messages WHERE sender_key = ?", senderKey) >= limits_.messagesFromUser)
        return StoreAnswer::YoursFull;
    const bool done =
        Statement(*this, "INSERT INTO messages(recipient, sender_key, sender, text, sent_at) VALUES (?, ?, ?, ?, ?)")
            .Bind(to)
            .Bind(senderKey)
            .Bind(message.from)
            .Bind(message.text)
            .Bind(message.sentAt)
            .Run();
    if (!done)
        return StoreAnswer::Failed;
    ++messageCount_;
    return StoreAnswer::Done;
}

QList<StoredMessage> StateStore::TakeMessages(const QByteArray& to)
{
    QList<StoredMessage> box;
    // When the transaction cannot start, nothing is read and the box comes back empty.
    if (!Begin())
        return box;
    {
        Statement s(*this, "SELECT sender, text, sent_at FROM messages WHERE recipient = ? ORDER BY id");
        s.Bind(to);
        while (s.Next())
            box.append(StoredMessage{s.Bytes(0), s.Bytes(1), s.Int(2)});
    }
    // Handed out only when the store has let them go, so none is delivered twice.
    if (!Statement(*this, "DELETE FROM messages WHERE recipient = ?").Bind(to).Run() || !Commit()) {
        Rollback();
        return {};
    }
    // The counter drops by the number handed out, which equals the rows deleted inside the same
    // transaction.
    messageCount_ -= box.size();
    return box;
}

// The store-wide limit is checked before the transaction starts. The delete then keeps only the
// owner's cookiesPerUser - 1 newest cookies, so the insert brings the owner to at most
// cookiesPerUser. With 5 allowed and 5 stored, OFFSET 4 deletes the oldest one. LIMIT -1 means no
// limit, and std::max keeps the offset at 0 when cookiesPerUser is 0.
StoreAnswer StateStore::AddCookie(const QByteArray& token, const QByteArray& owner, const QByteArray& mark, qint64 now)
{
    if (Count("SELECT count(*) FROM cookies") >= limits_.cookiesInAll)
        return StoreAnswer::AllFull;
    if (!Begin())
        return StoreAnswer::Failed;
    const bool done = Statement(*this,
                          "DELETE FROM cookies WHERE token IN (SELECT token FROM cookies WHERE owner = ? "
                          "ORDER BY issued_at DESC, rowid DESC LIMIT -1 OFFSET ?)")
                          .Bind(owner)
                          .Bind(qint64(std::max(0, limits_.cookiesPerUser - 1)))
                          .Run() &&
        Statement(*this, "INSERT OR REPLACE INTO cookies VALUES (?, ?, ?, ?, ?)")
            .Bind(token)
            .Bind(owner)
            .Bind(mark)
            .Bind(now)
            .Bind(now + limits_.cookieLifetimeS)
            .Run();
    if (!done) {
        Rollback();
        return StoreAnswer::Failed;
    }
    return Commit() ? StoreAnswer::Done : StoreAnswer::Failed;
}

// A cookie whose expiry equals now is already refused, matching Purge, which deletes at expires_at
// <= now.
std::optional<CookieRecord> StateStore::Cookie(const QByteArray& token, qint64 now) const
{
    Statement s(*this, "SELECT owner, mark, expires_at FROM cookies WHERE token = ? AND expires_at > ?");
    s.Bind(token).Bind(now);
    if (!s.Next())
        return std::nullopt;
    return CookieRecord{s.Bytes(0), s.Bytes(1), s.Int(2)};
}

void StateStore::RemoveCookie(const QByteArray& token)
{
    Statement(*this, "DELETE FROM cookies WHERE token = ?").Bind(token).Run();
}

// Cookies go at their own expiry, while messages and requests go once older than keepS. The result
// counts every row deleted or updated, and it is 0 when BEGIN or COMMIT fails.
qint64 StateStore::Purge(qint64 now)
{
    if (!Begin())
        return 0;
    qint64 gone = 0;
    const qint64 before = now - limits_.keepS;
    // A failed statement adds nothing, but the ones after it still run inside the same
    // transaction.
    const auto run = [&](const char* sql, qint64 at) {
        if (Statement(*this, sql).Bind(at).Run())
            gone += sqlite3_changes(db_);
    };
    run("DELETE FROM cookies WHERE expires_at <= ?", now);
    run("DELETE FROM messages WHERE sent_at < ?", before);
    // An old request is forgotten; the buddy stays on the list.
    run("UPDATE buddies SET asking = 0, request = '' WHERE asking = 1 AND added_at < ?", before);
    if (!Commit())
        return 0;
    // Recounted because deleted messages were not subtracted one by one.
    messageCount_ = Count("SELECT count(*) FROM messages");
    return gone;
}
