#pragma once
// Chat logs: every room line and private message shown, appended as plain text with a time stamp
// to "logs/<server type>/<room or user>/<YYYY-MM-DD>.log" in the program folder. Names come from
// the network, so each path component is made safe before it meets the file system. Logs hold
// private messages: files are the owner's alone (0600) in folders only the owner can enter (0700),
// and logs left more open by an earlier version are tightened when the log starts.
//
// Writes are buffered: a busy room costs one write for each burst of lines handled together, not
// one a line. The buffers go to the files as soon as the event loop is free again (well within a
// second), when a file closes, and when the log ends, so a normal exit loses nothing and a crash
// at most the burst being handled.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class ChatLog {
public:
    using Clock = std::function<QDateTime()>;
    // logsDir is the "logs" folder; the clock is the local time (tests set their own). Without
    // one, the local time is read from the system once a second: a line's stamp shows seconds.
    // Existing logs under logsDir are made owner-only here, at start-up.
    explicit ChatLog(QString logsDir, Clock clock = {});
    ~ChatLog();

    // Appends "[HH:mm:ss] line" with CR LF; the line is UTF-8 (lines an older version wrote in
    // Windows-1252 stay as they are). False when the file cannot be opened.
    bool Append(QByteArrayView serverType, QByteArrayView target, QByteArrayView line);
    // Writes what the open files hold back to the disk.
    void Flush();
    // Closes every open file (the logging setting was turned off, or the client ends).
    void CloseAll();

    // Told of each line written: its file (relative to the logs folder), the byte offset it starts
    // at and the record without its line end. The search index listens here; it must not write.
    using LineSink = std::function<void(const QString& file, qint64 offset, QByteArrayView record)>;
    void SetLineSink(LineSink sink) { sink_ = std::move(sink); }

    // One path component made from a name from the network: no "/", "\" or control characters
    // (each becomes "_"), no leading dots, at most 64 bytes; an empty result reads "_".
    static QString SafeComponent(QByteArrayView name);

private:
    struct OpenLog {
        QDate day;
        std::unique_ptr<QFile> file;
        QString name;     // relative to the logs folder
        quint64 used = 0; // when a line last went to it, counted in lines
    };
    QDateTime Now();
    // Makes "<logs>/<folder>" with every level owner-only; false when it cannot be made.
    bool MakePrivateFolder(const QString& folder) const;
    // Opens a log for appending in its folder, made the first time (and again when it went
    // away): a log closed to keep few open and opened again touches no folder.
    bool OpenIn(const QString& folder, QFile& file);
    // Every folder under the logs folder 0700 and every file 0600.
    void TightenExisting() const;
    // The folder "<server type>/<target>" of a line, made safe.
    const QString& Folder(QByteArrayView serverType, QByteArrayView target);
    // Room and PM logs stay open between lines; past this many, the one unused longest closes. A
    // room and the twenty conversation windows' logs fit, so a busy evening closes none.
    static constexpr int kMaxOpen = 32;

    QString dir_;
    Clock clock_;
    std::map<QString, OpenLog> open_; // by "<server type>/<target>" folder
    quint64 lines_ = 0;               // lines appended in this run
    QSet<QString> made_;              // folders made (and made owner-only) in this run
    QTimer flush_;
    LineSink sink_;

    // A busy room logs many lines a second to one target: what they share is made once.
    qint64 systemSecond_ = -1; // the second since the epoch systemNow_ was read in
    QDateTime systemNow_;
    QDate stampDay_;
    int stampSecond_ = -1;  // of the day
    QByteArray stamp_;      // "[HH:mm:ss] "
    QByteArray folderType_; // the server type and target folder_ was made for
    QByteArray folderTarget_;
    QString folder_;
};
