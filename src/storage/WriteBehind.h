#pragma once
// Files saved behind their changes. A busy room changes lists and caches (recent links, pictures)
// many times a second; writing a whole file each time would stall the lines behind it. Here a
// change only marks its file: every file marked since the last save is written once, about a
// second after the first mark, through SafeFile (the old file or the new one, never half of
// each). What is pending is written when Flush is called, when the application is about to quit
// and when the object goes, so a normal exit loses nothing; a killed process loses at most the
// last second of changes.
//
// A file's contents are taken when it is written, not when it is marked: a list that changes a
// thousand times in a second is serialized once.

#include "storage/SafeFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class WriteBehind : public QObject {
public:
    using Contents = std::function<QByteArray()>;
    // Told the outcome of each file written (path, whether it was written), for the user's notice.
    using Outcome = std::function<void(const QString& path, bool ok)>;

    explicit WriteBehind(std::chrono::milliseconds delay = std::chrono::seconds(1), QObject* parent = nullptr);
    ~WriteBehind() override;

    void SetOutcome(Outcome outcome) { outcome_ = std::move(outcome); }

    // The file at path is to hold what contents gives when it is next written; a later mark of
    // the same path replaces this one. contents must stay callable until the file is written
    // or Forget is called.
    void Mark(const QString& path, Contents contents, SafeFile::Access access = SafeFile::Access::Normal);
    // The same for bytes known now (a picture for a cache).
    void Put(const QString& path, QByteArray bytes, SafeFile::Access access = SafeFile::Access::Normal);
    // The bytes a pending Put will write, so that a reader sees a file that is not on disk yet.
    std::optional<QByteArray> PendingBytes(const QString& path) const;
    bool IsPending(const QString& path) const { return pending_.contains(path); }
    // Drops what is pending for path (its owner goes, or the file is removed).
    void Forget(const QString& path);

    // A settings store written behind too: the save QSettings makes after each change waits for
    // the next round (QSettings itself writes through a temporary file, old or new).
    void Adopt(QSettings& store);

    // Writes everything pending now. Returns false when a file could not be written.
    bool Flush();
    // Writes the file at path now if it is pending; true when nothing was pending.
    bool Flush(const QString& path);
    QStringList PendingPaths() const { return pending_.keys(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending {
        Contents contents;
        std::optional<QByteArray> bytes;
        SafeFile::Access access = SafeFile::Access::Normal;
    };
    void Schedule();
    bool Write(const QString& path, const Pending& due);

    QHash<QString, Pending> pending_;
    QList<QPointer<QSettings>> stores_; // adopted stores with changes not written yet
    QTimer timer_;
    Outcome outcome_;
};
