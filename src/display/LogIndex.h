#pragma once
// The search index of the chat logs: an SQLite FTS5 table in the profile folder, kept behind the
// logs. The ".log" files stay the record: the index holds only the words of each line and where
// the line is (its file and its number in the file, with the byte offset of every 64th line), and
// reads the line from its file to show it. It can always be thrown away and made again from the
// files.
//
// A logged line costs nothing on the disk when it arrives: it waits in memory, and the lines of
// about a second are written in one transaction (and what is left when the index goes). When the
// index opens (at the first write or the first search) it catches up with the files: a file that
// grew while the index did not follow (a crash, an older version, logs copied in) is read from
// where the index stopped; a missing or damaged index, or one of another schema version, is made
// anew. Catching up runs in steps on the event loop, with progress, so the windows stay alive.
//
// Search text is never FTS5 syntax: MatchExpression turns what the user typed into quoted
// strings (a word each, a phrase in double quotes kept as a phrase), and every value is bound.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <limits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class LogIndex : public QObject {
    Q_OBJECT
public:
    // logsDir holds the logs ("<server type>/<room or user>/<yyyy-MM-dd>.log"); indexFile is the
    // database. Lines wait delay before they are written.
    LogIndex(QString logsDir, QString indexFile, std::chrono::milliseconds delay = std::chrono::seconds(1),
        QObject* parent = nullptr);
    ~LogIndex() override;

    // A line as the chat log wrote it: its file (relative to the logs folder), the byte offset it
    // starts at, and the record without its line end. Kept in memory until the next write.
    void Add(const QString& file, qint64 offset, QByteArrayView record);
    // Writes the waiting lines now (the first `most` of them); false (and Problem says why) when
    // they could not be written.
    bool Flush(qsizetype most = std::numeric_limits<qsizetype>::max());
    // Transactions written so far: a test shows with it that a received line writes nothing.
    qint64 Writes() const { return writes_; }
    qsizetype Waiting() const { return pending_.size(); }

    // Throws the index away and reads every log file again, in steps (RebuildProgress, then
    // RebuildDone).
    void Rebuild();
    // The index is catching up with the files (after Rebuild, or by itself on opening).
    bool Rebuilding() const { return !work_.isEmpty(); }
    // Opens the index (catching up in steps when needed); false when it cannot be opened.
    bool Open();

    struct Query {
        QString text;    // as typed: words, "a phrase"
        QString target;  // a room or a correspondent (its log folder's name); empty for all
        QDate from, to;  // days, both included; null for no limit
        int limit = 500; // the newest lines first
    };
    struct Hit {
        QString file; // relative to the logs folder
        qint64 offset = 0;
        QString kind;   // the server type's folder
        QString target; // the room's or correspondent's folder
        QDate day;
        QString time; // "HH:mm:ss" from the line's stamp
        QString line; // the text after the stamp
    };
    struct Result {
        QList<Hit> hits;
        bool more = false; // past the limit
        QString problem;   // why nothing could be searched, or why the result may be short
    };
    Result Search(const Query& query);
    // The rooms and correspondents that have logs in the index.
    QStringList Targets();
    // What failed last, in words for the user; empty when the last step went well.
    const QString& Problem() const { return problem_; }

    // The FTS5 expression for what the user typed: each word a quoted string, a phrase in double
    // quotes one quoted string; an unclosed quote runs to the end. Words without a letter or a
    // digit are left out; empty when no word is left.
    static QString MatchExpression(const QString& typed);
    // A log line's bytes as text: UTF-8 when they are valid UTF-8, Windows-1252 otherwise.
    static QString LineText(QByteArrayView bytes);
    // The text of a record after its "[HH:mm:ss] " stamp (the whole record when it has none).
    static QByteArrayView WithoutStamp(QByteArrayView record);

    // The schema version this build writes; an index of another version is made anew.
    static constexpr int kSchemaVersion = 1;

signals:
    // Bytes of log read of the total to read, while catching up.
    void RebuildProgress(qint64 done, qint64 total);
    void RebuildDone(bool ok);
    void ProblemChanged(const QString& problem);

private:
    struct Pending {
        QString file;
        qint64 offset;
        QByteArray record;
    };
    struct FileRow {
        qint64 id = 0;
        qint64 indexed = 0; // bytes of the file in the index
        qint64 lines = 0;   // lines of the file in the index
    };
    struct Work {
        QString file;
        qint64 from = 0;
        qint64 to = 0;
    };
    // Makes the tables of a new index.
    bool MakeSchema();
    bool OpenDatabase(bool fresh);
    void Close();
    bool Exec(const char* sql);
    bool Fail(const char* what);
    void SetProblem(const QString& problem);
    void StartCatchUp();
    void CatchUpStep();
    // Writes what is pending (the index open, not catching up), in the caller's transaction, up to
    // a line the index has not seen the lines before (*gap). How many were taken; -1 on failure.
    qsizetype WritePending(qsizetype most, bool* gap);
    // One turn's share of the waiting lines, the next share on the next turn.
    void WriteTurn();
    // Adds the file's next line, which starts at offset.
    bool InsertLine(FileRow& row, qint64 offset, QByteArrayView record);
    // The row of a file, made when new; nullptr on failure. It stays where it is while others are
    // added.
    FileRow* Row(const QString& file);
    bool StoreIndexed(const FileRow& row);

    QString dir_;
    QString path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insertLine_ = nullptr;
    sqlite3_stmt* insertMark_ = nullptr;
    bool damaged_ = false; // a write or a read said the database is damaged: made anew next time
    QList<Pending> pending_;
    std::unordered_map<QString, FileRow> rows_;
    QList<Work> work_;
    qint64 workDone_ = 0;
    qint64 workTotal_ = 0;
    QTimer timer_;
    QTimer more_; // the next turn's share of a busy second's lines
    QTimer step_;
    qint64 writes_ = 0;
    QString problem_;
};
