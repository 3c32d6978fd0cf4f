#include "display/LogIndex.h"

#include "common/Text1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

// Catching up reads the logs in pieces, and gives the event loop back after about a frame's worth
// of a slow machine, so the windows stay alive.
constexpr qint64 kPieceBytes = 256 << 10;
constexpr qint64 kStepMs = 40;
constexpr qsizetype kMaxPending = 200000; // lines kept while the index cannot be written
// Lines written in one turn of the event loop when the timer writes: about 10 ms of work, so a
// busy second's lines never hold the windows still for long; the rest follow on the next turns.
constexpr qsizetype kLinesPerTurn = 800;
// A line's rowid: its file's id above its number in the file. Numbers (rather than byte offsets)
// keep the steps between the rowids of a word small, and the index a fifth smaller.
constexpr int kLineBits = 24;
constexpr qint64 kLineMask = (qint64(1) << kLineBits) - 1;
// Every this many lines, the byte offset of the line is kept, to read a line without reading the
// whole file.
constexpr qint64 kMarkEvery = 64;

// One prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return s_ != nullptr; }
    void Bind(int i, qint64 v) { sqlite3_bind_int64(s_, i, v); }
    void Bind(int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(s_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return sqlite3_step(s_); }
    void Reset()
    {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    qint64 Int(int i) const { return sqlite3_column_int64(s_, i); }
    QString Text(int i) const
    {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(s_, i)), sqlite3_column_bytes(s_, i));
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

// "<server type>/<target>/<yyyy-MM-dd>.log" split up; false for any other name.
bool SplitLogName(const QString& file, QString* kind, QString* target, QDate* day)
{
    const QStringList parts = file.split(u'/');
    if (parts.size() != 3 || !parts[2].endsWith(QStringLiteral(".log")))
        return false;
    const QDate d = QDate::fromString(parts[2].chopped(4), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    *kind = parts[0];
    *target = parts[1];
    *day = d;
    return true;
}

bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.category() == QChar::Other_PrivateUse;
}

// A piece of what the user typed as an FTS5 string: in double quotes, a quote inside doubled.
QString Quoted(const QString& piece)
{
    QString q = piece;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

LogIndex::LogIndex(QString logsDir, QString indexFile, std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent), dir_(std::move(logsDir)), path_(std::move(indexFile))
{
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    connect(&timer_, &QTimer::timeout, this, &LogIndex::WriteTurn);
    more_.setSingleShot(true);
    more_.setInterval(0);
    connect(&more_, &QTimer::timeout, this, &LogIndex::WriteTurn);
    step_.setSingleShot(true);
    step_.setInterval(0);
    connect(&step_, &QTimer::timeout, this, &LogIndex::CatchUpStep);
    // What waits is written on the way out, before the event loop is gone.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { Flush(); });
}

LogIndex::~LogIndex()
{
    Flush();
    Close();
}

void LogIndex::Add(const QString& file, qint64 offset, QByteArrayView record)
{
    if (pending_.size() >= kMaxPending) {
        // The index has not been writable for a long time: the files keep the lines, and the
        // next catching up reads them from there.
        return;
    }
    pending_.append(Pending{file, offset, record.toByteArray()});
    if (!timer_.isActive() && !more_.isActive())
        timer_.start();
}

void LogIndex::SetProblem(const QString& problem)
{
    if (problem == problem_)
        return;
    problem_ = problem;
    emit ProblemChanged(problem_);
}

bool LogIndex::Fail(const char* what)
{
    const int code = db_ ? sqlite3_errcode(db_) & 0xff : SQLITE_CANTOPEN;
    const QString detail = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
    QString text;
    switch (code) {
    case SQLITE_FULL:
        text = tr("The disk is full: the log index could not be written (%1).").arg(detail);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = tr("The log index is in use by another program; try again in a moment (%1).").arg(detail);
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        damaged_ = true;
        text = tr("The log index is damaged; it is being made again from the logs.");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        text = tr("The log index %1 cannot be written (%2).").arg(QDir::toNativeSeparators(path_), detail);
        break;
    default:
        text = tr("The log index failed while %1: %2").arg(QString::fromLatin1(what), detail);
        break;
    }
    SetProblem(text);
    return false;
}

bool LogIndex::Exec(const char* sql)
{
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void LogIndex::Close()
{
    step_.stop();
    work_.clear();
    rows_.clear();
    for (sqlite3_stmt** statement : {&insertLine_, &insertMark_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

bool LogIndex::Open()
{
    if (damaged_) {
        Close();
        damaged_ = false;
        if (!OpenDatabase(true))
            return false;
        StartCatchUp();
        return true;
    }
    if (db_)
        return true;
    if (!OpenDatabase(false) && !damaged_)
        return false;
    if (damaged_) {
        damaged_ = false;
        if (!OpenDatabase(true))
            return false;
    }
    StartCatchUp();
    return true;
}

bool LogIndex::MakeSchema()
{
    // Each line's rowid is its file's id above the line's number in the file, so the rowid order
    // is the order of the files and of the lines in them.
    static_assert(kSchemaVersion == 1, "the schema made here is version 1");
    return Exec("BEGIN") &&
        Exec("CREATE TABLE files("
             " id INTEGER PRIMARY KEY,"
             " path TEXT UNIQUE NOT NULL," // relative to the logs folder
             " kind TEXT NOT NULL,"
             " target TEXT NOT NULL,"
             " day TEXT NOT NULL,"               // yyyy-MM-dd
             " indexed INTEGER NOT NULL,"        // bytes of the file read into the index
             " line_count INTEGER NOT NULL)") && // lines of the file read into the index
        Exec("CREATE TABLE marks(file INTEGER, n INTEGER, offset INTEGER NOT NULL, PRIMARY KEY(file, n))"
             " WITHOUT ROWID") && // the offset of line n * 64 of a file
        Exec("CREATE INDEX files_by_target ON files(target COLLATE NOCASE)") &&
        Exec("CREATE VIRTUAL TABLE lines USING fts5(text, content='', columnsize=0,"
             " tokenize='unicode61 remove_diacritics 2')") &&
        Exec("PRAGMA user_version = 1") && Exec("COMMIT");
}

bool LogIndex::OpenDatabase(bool fresh)
{
    Close();
    if (fresh) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path_ + QLatin1String(suffix));
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const QByteArray name = QFile::encodeName(path_);
    if (sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        Fail("opening");
        Close();
        return false;
    }
    // The index holds words of private messages: the owner's alone, as the logs are.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3_busy_timeout(db_, 200);
    int version = -1;
    {
        Statement s(db_, "PRAGMA user_version");
        if (!s.Ok() || s.Step() != SQLITE_ROW) {
            Fail("opening");
            Close();
            return false;
        }
        version = int(s.Int(0));
    }
    if (version != 0 && version != kSchemaVersion) {
        // Another version's index: made anew from the logs.
        if (!fresh)
            return OpenDatabase(true);
    }
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL")) {
        Fail("opening");
        Close();
        return false;
    }
    if (version != kSchemaVersion && !MakeSchema()) {
        Fail("making the index");
        Exec("ROLLBACK");
        Close();
        return false;
    }
    // Each write adds a segment to the word index, and a busy room writes several a second:
    // merged sixteen at a time instead of four, a line costs about a sixth less to index, and
    // searches take no longer.
    if (!Exec("INSERT INTO lines(lines, rank) VALUES('automerge', 16)")) {
        Fail("opening");
        Close();
        return false;
    }
    SetProblem({});
    return true;
}

LogIndex::FileRow* LogIndex::Row(const QString& file)
{
    if (auto it = rows_.find(file); it != rows_.end())
        return &it->second;
    {
        Statement s(db_, "SELECT id, indexed, line_count FROM files WHERE path = ?1");
        s.Bind(1, file);
        if (s.Step() == SQLITE_ROW)
            return &rows_.insert_or_assign(file, FileRow{s.Int(0), s.Int(1), s.Int(2)}).first->second;
    }
    QString kind, target;
    QDate day;
    if (!SplitLogName(file, &kind, &target, &day))
        return nullptr;
    Statement s(db_, "INSERT INTO files(path, kind, target, day, indexed, line_count) VALUES(?1, ?2, ?3, ?4, 0, 0)");
    s.Bind(1, file);
    s.Bind(2, kind);
    s.Bind(3, target);
    s.Bind(4, day.toString(Qt::ISODate));
    if (s.Step() != SQLITE_DONE) {
        Fail("adding a log file");
        return nullptr;
    }
    return &rows_.insert_or_assign(file, FileRow{sqlite3_last_insert_rowid(db_), 0, 0}).first->second;
}

bool LogIndex::StoreIndexed(const FileRow& row)
{
    Statement s(db_, "UPDATE files SET indexed = ?1, line_count = ?2 WHERE id = ?3");
    s.Bind(1, row.indexed);
    s.Bind(2, row.lines);
    s.Bind(3, row.id);
    if (s.Step() != SQLITE_DONE)
        return Fail("noting how far a log is read");
    return true;
}

bool LogIndex::InsertLine(FileRow& row, qint64 offset, QByteArrayView record)
{
    const qint64 line = row.lines++;
    if (line > kLineMask)
        return true; // past 16 million lines in a day's log: not searchable, still in the file
    // The statements lines take are made once for the connection.
    const auto prepared = [this](sqlite3_stmt** statement, const char* sql) {
        return *statement ||
            sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK;
    };
    if (line % kMarkEvery == 0) {
        if (!prepared(&insertMark_, "INSERT OR REPLACE INTO marks(file, n, offset) VALUES(?1, ?2, ?3)"))
            return Fail("adding a line");
        sqlite3_bind_int64(insertMark_, 1, row.id);
        sqlite3_bind_int64(insertMark_, 2, line / kMarkEvery);
        sqlite3_bind_int64(insertMark_, 3, offset);
        const int marked = sqlite3_step(insertMark_);
        sqlite3_reset(insertMark_);
        if (marked != SQLITE_DONE)
            return Fail("adding a line");
    }
    const QString text = LineText(WithoutStamp(record));
    if (text.isEmpty())
        return true;
    if (!prepared(&insertLine_, "INSERT INTO lines(rowid, text) VALUES(?1, ?2)"))
        return Fail("adding a line");
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_int64(insertLine_, 1, (row.id << kLineBits) | line);
    sqlite3_bind_text(insertLine_, 2, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    const int done = sqlite3_step(insertLine_);
    sqlite3_reset(insertLine_);
    if (done != SQLITE_DONE)
        return Fail("adding a line");
    return true;
}

qsizetype LogIndex::WritePending(qsizetype most, bool* gap)
{
    *gap = false;
    struct Take {
        FileRow* row;
        const Pending* line;
    };
    std::vector<Take> take;
    qsizetype done = 0;
    for (const qsizetype end = qMin(most, pending_.size()); done < end; ++done) {
        const Pending& p = pending_[done];
        FileRow* row = Row(p.file);
        if (!row) {
            if (db_ == nullptr || !problem_.isEmpty())
                return -1;
            continue; // a name that is not a log's: nothing to index
        }
        if (p.offset < row->indexed)
            continue; // already read from the file while catching up
        if (p.offset > row->indexed) {
            // Lines the index did not see (logged while it could not be written): the file has
            // them, and catching up reads them; what waits is written after.
            *gap = true;
            break;
        }
        row->indexed = p.offset + p.record.size() + 2;
        take.push_back({row, &p});
    }
    // File by file, each file's lines in their order: the word index takes ascending rowids in one
    // stride, but a rowid below the one before makes it write out what it holds as a segment of
    // its own, and a room's lines come between those of its conversations.
    std::stable_sort(take.begin(), take.end(), [](const Take& a, const Take& b) { return a.row->id < b.row->id; });
    for (auto it = take.cbegin(); it != take.cend(); ++it) {
        if (!InsertLine(*it->row, it->line->offset, it->line->record))
            return -1;
        if ((it + 1 == take.cend() || (it + 1)->row != it->row) && !StoreIndexed(*it->row))
            return -1;
    }
    return done;
}

void LogIndex::WriteTurn()
{
    if (Flush(kLinesPerTurn) && !pending_.isEmpty() && !Rebuilding())
        more_.start();
}

bool LogIndex::Flush(qsizetype most)
{
    timer_.stop();
    more_.stop();
    if (pending_.isEmpty())
        return true;
    if (!Open())
        return false;
    if (Rebuilding())
        return true; // written when catching up ends
    if (!Exec("BEGIN"))
        return Fail("writing");
    bool gap = false;
    const qsizetype done = WritePending(most, &gap);
    if (done < 0 || !Exec("COMMIT")) {
        if (done >= 0)
            Fail("writing");
        Exec("ROLLBACK");
        rows_.clear(); // their counts may be ahead of what was written
        if (!damaged_ && !problem_.isEmpty())
            timer_.start(); // tried again in a moment: the disk may have room by then
        else if (damaged_)
            pending_.clear(); // the files hold them; the index is made anew from them
        return false;
    }
    ++writes_;
    pending_.remove(0, done);
    SetProblem({});
    if (gap)
        StartCatchUp();
    return true;
}

void LogIndex::Rebuild()
{
    Close();
    if (!OpenDatabase(true)) {
        emit RebuildDone(false);
        return;
    }
    StartCatchUp();
    if (!Rebuilding())
        emit RebuildDone(true);
}

void LogIndex::StartCatchUp()
{
    work_.clear();
    workDone_ = 0;
    workTotal_ = 0;
    QHash<QString, qint64> indexed;
    {
        Statement s(db_, "SELECT path, indexed FROM files");
        while (s.Step() == SQLITE_ROW)
            indexed.insert(s.Text(0), s.Int(1));
    }
    // Oldest days first, so that the files' ids (and the lines' rowids) follow time.
    QList<std::pair<QString, QString>> files; // day, path
    QDirIterator it(dir_, {QStringLiteral("*.log")}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    const QDir root(dir_);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString file = root.relativeFilePath(info.filePath());
        QString kind, target;
        QDate day;
        if (!SplitLogName(file, &kind, &target, &day))
            continue;
        const qint64 from = indexed.value(file, 0);
        if (info.size() > from)
            files.append({day.toString(Qt::ISODate) + u'/' + file, file});
    }
    std::sort(files.begin(), files.end());
    for (const auto& [key, file] : files) {
        const qint64 from = indexed.value(file, 0);
        const qint64 to = QFileInfo(dir_ + u'/' + file).size();
        work_.append(Work{file, from, to});
        workTotal_ += to - from;
    }
    if (!work_.isEmpty()) {
        emit RebuildProgress(0, workTotal_);
        step_.start();
    }
}

void LogIndex::CatchUpStep()
{
    if (work_.isEmpty() || !db_)
        return;
    const auto finish = [this](bool ok) {
        work_.clear();
        if (ok && !pending_.isEmpty())
            ok = Flush();
        emit RebuildDone(ok);
    };
    if (!Exec("BEGIN")) {
        Fail("reading the logs");
        return finish(false);
    }
    QElapsedTimer spent;
    spent.start();
    while (!work_.isEmpty() && spent.elapsed() < kStepMs) {
        Work& w = work_.first();
        FileRow* row = Row(w.file);
        QFile file(dir_ + u'/' + w.file);
        if (!row || !file.open(QIODevice::ReadOnly) || !file.seek(w.from)) {
            if (!row) {
                Exec("ROLLBACK");
                rows_.clear();
                return finish(false);
            }
            workDone_ += w.to - w.from;
            work_.removeFirst(); // gone or unreadable since the listing: nothing to read
            continue;
        }
        const QByteArray chunk = file.read(std::min(w.to - w.from, kPieceBytes));
        // Only whole lines: a line still being written is read the next time.
        const qsizetype end = chunk.lastIndexOf('\n') + 1;
        qsizetype at = 0;
        while (at < end) {
            const qsizetype nl = chunk.indexOf('\n', at);
            QByteArrayView record(chunk.constData() + at, nl - at);
            if (record.endsWith('\r'))
                record.chop(1);
            if (!InsertLine(*row, w.from + at, record)) {
                Exec("ROLLBACK");
                rows_.clear();
                return finish(false);
            }
            at = nl + 1;
        }
        qint64 read = end;
        if (end == 0) {
            read = chunk.size(); // a line longer than a piece is not searchable
            ++row->lines;
        }
        row->indexed = w.from + read;
        if (!StoreIndexed(*row)) {
            Exec("ROLLBACK");
            rows_.clear();
            return finish(false);
        }
        workDone_ += read;
        w.from += read;
        if (w.from >= w.to || read == 0)
            work_.removeFirst();
    }
    if (!Exec("COMMIT")) {
        Fail("reading the logs");
        Exec("ROLLBACK");
        rows_.clear();
        return finish(false);
    }
    ++writes_;
    emit RebuildProgress(workDone_, workTotal_);
    if (!work_.isEmpty()) {
        step_.start();
        return;
    }
    // Fewer, larger segments answer faster.
    Exec("INSERT INTO lines(lines) VALUES('optimize')");
    SetProblem({});
    finish(true);
}

QString LogIndex::MatchExpression(const QString& typed)
{
    QStringList parts;
    const auto add = [&parts](const QString& piece) {
        if (std::any_of(piece.cbegin(), piece.cend(), IsWordCharacter))
            parts.append(Quoted(piece));
    };
    qsizetype i = 0;
    while (i < typed.size()) {
        if (typed[i].isSpace()) {
            ++i;
            continue;
        }
        if (typed[i] == u'"') {
            qsizetype close = typed.indexOf(u'"', i + 1);
            if (close < 0)
                close = typed.size();
            add(typed.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        qsizetype end = i;
        while (end < typed.size() && !typed[end].isSpace() && typed[end] != u'"')
            ++end;
        add(typed.mid(i, end - i));
        i = end;
    }
    return parts.join(u' ');
}

QString LogIndex::LineText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return Text1252::ToUnicode(bytes);
}

QByteArrayView LogIndex::WithoutStamp(QByteArrayView record)
{
    // "[HH:mm:ss] "
    if (record.size() >= 11 && record[0] == '[' && record[3] == ':' && record[6] == ':' && record[9] == ']' &&
        record[10] == ' ')
        return record.sliced(11);
    return record;
}

QStringList LogIndex::Targets()
{
    QStringList targets;
    if (!Open())
        return targets;
    Statement s(db_, "SELECT DISTINCT target FROM files ORDER BY target COLLATE NOCASE");
    while (s.Step() == SQLITE_ROW)
        targets.append(s.Text(0));
    return targets;
}

LogIndex::Result LogIndex::Search(const Query& query)
{
    Result result;
    const QString match = MatchExpression(query.text);
    if (match.isEmpty()) {
        result.problem = tr("Type a word to look for.");
        return result;
    }
    // What was logged a moment ago is found too.
    Flush();
    if (!Open()) {
        result.problem = problem_;
        return result;
    }
    // With a room or days, the logs that qualify are asked one by one, the newest first, each for
    // its own range of rowids: a common word is never followed through every log to find the few
    // lines of one room or one day. Without, one question over all of them.
    const bool filtered = !query.target.trimmed().isEmpty() || query.from.isValid() || query.to.isValid();
    Statement files(db_,
        filtered ? "SELECT id, path, kind, target, day FROM files"
                   " WHERE (?1 = '' OR target = ?1 COLLATE NOCASE)"
                   " AND (?2 = '' OR day >= ?2) AND (?3 = '' OR day <= ?3)"
                   " ORDER BY day DESC, id DESC"
                 : "SELECT id, path, kind, target, day FROM files WHERE id = ?1");
    Statement lines(db_,
        filtered ? "SELECT rowid FROM lines WHERE lines MATCH ?1 AND rowid BETWEEN ?2 AND ?3"
                   " ORDER BY rowid DESC LIMIT ?4"
                 : "SELECT rowid FROM lines WHERE lines MATCH ?1 ORDER BY rowid DESC LIMIT ?4");
    Statement mark(db_, "SELECT offset FROM marks WHERE file = ?1 AND n = ?2");
    if (!files.Ok() || !lines.Ok() || !mark.Ok()) {
        Fail("searching");
        result.problem = problem_;
        return result;
    }
    struct LogFile {
        qint64 id = -1;
        QString path, kind, target;
        QDate day;
    };
    LogFile log;
    QFile file;
    const auto readRow = [&](const Statement& row) {
        log.id = row.Int(0);
        log.path = row.Text(1);
        log.kind = row.Text(2);
        log.target = row.Text(3);
        log.day = QDate::fromString(row.Text(4), Qt::ISODate);
        file.close();
        file.setFileName(dir_ + u'/' + log.path);
        if (!file.open(QIODevice::ReadOnly))
            log.path.clear(); // the log was removed since: its lines are gone
    };
    // The line itself comes from its log, which is the record: from the mark before it, line by
    // line to it.
    const auto addHit = [&](qint64 rowid) {
        const qint64 line = rowid & kLineMask;
        mark.Reset();
        mark.Bind(1, log.id);
        mark.Bind(2, line / kMarkEvery);
        if (log.path.isEmpty() || mark.Step() != SQLITE_ROW || !file.seek(mark.Int(0)))
            return;
        for (qint64 skip = line % kMarkEvery; skip > 0 && !file.atEnd(); --skip)
            file.readLine();
        Hit hit;
        hit.file = log.path;
        hit.kind = log.kind;
        hit.target = log.target;
        hit.day = log.day;
        hit.offset = file.pos();
        QByteArray record = file.readLine(64 * 1024);
        while (record.endsWith('\n') || record.endsWith('\r'))
            record.chop(1);
        const QByteArrayView text = WithoutStamp(record);
        if (text.size() != record.size())
            hit.time = QString::fromLatin1(record.mid(1, 8));
        hit.line = LineText(text);
        result.hits.append(hit);
    };

    int code = SQLITE_DONE;
    if (filtered) {
        files.Bind(1, query.target.trimmed());
        files.Bind(2, query.from.isValid() ? query.from.toString(Qt::ISODate) : QString());
        files.Bind(3, query.to.isValid() ? query.to.toString(Qt::ISODate) : QString());
        while (!result.more && (code = files.Step()) == SQLITE_ROW) {
            readRow(files);
            lines.Reset();
            lines.Bind(1, match);
            lines.Bind(2, log.id << kLineBits);
            lines.Bind(3, (log.id << kLineBits) | kLineMask);
            lines.Bind(4, qint64(query.limit) - result.hits.size() + 1);
            while ((code = lines.Step()) == SQLITE_ROW) {
                if (result.hits.size() == query.limit) {
                    result.more = true;
                    break;
                }
                addHit(lines.Int(0));
            }
            if (code != SQLITE_ROW && code != SQLITE_DONE)
                break;
        }
    } else {
        lines.Bind(1, match);
        lines.Bind(4, qint64(query.limit) + 1);
        while ((code = lines.Step()) == SQLITE_ROW) {
            if (result.hits.size() == query.limit) {
                result.more = true;
                break;
            }
            const qint64 rowid = lines.Int(0);
            if ((rowid >> kLineBits) != log.id) {
                files.Reset();
                files.Bind(1, rowid >> kLineBits);
                if (files.Step() != SQLITE_ROW)
                    continue;
                readRow(files);
            }
            addHit(rowid);
        }
    }
    // The newest first. Files have ids in the order the index met them, which is the order of
    // their days but not of the lines of one day in different rooms.
    std::sort(result.hits.begin(), result.hits.end(), [](const Hit& a, const Hit& b) {
        if (a.day != b.day)
            return a.day > b.day;
        if (a.time != b.time)
            return a.time > b.time;
        if (a.file != b.file)
            return a.file < b.file;
        return a.offset > b.offset;
    });
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        Fail("searching");
        result.problem = problem_;
        if (damaged_)
            Open(); // made anew from the logs, with progress
    } else if (Rebuilding()) {
        result.problem = tr("The index is still reading the logs: more lines may be found in a moment.");
    }
    return result;
}
