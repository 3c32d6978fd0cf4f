/*
 * Queues whole-file writes by path and writes each queued file once per round, when a single-shot
 * timer fires, when the application is about to quit, when Flush is called, or when the object is
 * destroyed. Mark and Put replace any earlier entry for the same path and start the timer only if
 * it is idle, so a burst of changes makes one write. Adopted QSettings objects have their save
 * requests held back, and they are synced in the same round. Flush empties both queues before it
 * writes, so the outcome callback may queue new work for the next round.
 */
#include "storage/WriteBehind.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

WriteBehind::WriteBehind(std::chrono::milliseconds delay, QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    connect(&timer_, &QTimer::timeout, this, [this] { Flush(); });
    // The quit hook is connected only if an application object exists at construction; without
    // one, only the timer, an explicit Flush and the destructor write pending files.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { Flush(); });
}

WriteBehind::~WriteBehind()
{
    Flush();
}

void WriteBehind::Mark(const QString& path, Contents contents, SafeFile::Access access)
{
    // QHash::insert overwrites an existing entry for the path, so only the latest Mark or Put
    // survives; an empty bytes field makes Write call contents at write time.
    pending_.insert(path, Pending{std::move(contents), std::nullopt, access});
    Schedule();
}

void WriteBehind::Put(const QString& path, QByteArray bytes, SafeFile::Access access)
{
    pending_.insert(path, Pending{{}, std::move(bytes), access});
    Schedule();
}

std::optional<QByteArray> WriteBehind::PendingBytes(const QString& path) const
{
    const auto it = pending_.constFind(path);
    if (it == pending_.cend())
        return std::nullopt;
    // For a Mark entry the contents function is called here, so the result reflects the current
    // state rather than the state at the time of the mark.
    return it->bytes ? *it->bytes : it->contents();
}

void WriteBehind::Forget(const QString& path)
{
    pending_.remove(path);
}

void WriteBehind::Adopt(QSettings& store)
{
    store.installEventFilter(this);
}

bool WriteBehind::eventFilter(QObject* watched, QEvent* event)
{
    // QSettings posts itself this event after a change and writes its file when it arrives.
    auto* store = qobject_cast<QSettings*>(watched);
    if (!store || event->type() != QEvent::UpdateRequest)
        return false;
    if (!stores_.contains(store))
        stores_.append(store);
    Schedule();
    // Returning true consumes the event, so QSettings does not save now; the store is synced in
    // the next Flush.
    return true;
}

void WriteBehind::Schedule()
{
    // The first change of a quiet spell starts the clock; later ones ride along.
    if (!timer_.isActive())
        timer_.start();
}

bool WriteBehind::Flush()
{
    timer_.stop();
    // Taken out first: an outcome handler may mark files again, for the next round.
    const QHash<QString, Pending> due = std::exchange(pending_, {});
    bool all = true;
    for (auto it = due.cbegin(); it != due.cend(); ++it)
        all = Write(it.key(), it.value()) && all;
    for (const QPointer<QSettings>& store : std::exchange(stores_, {})) {
        if (!store)
            continue; // it wrote itself as it went
        store->sync();
        const bool ok = store->status() == QSettings::NoError;
        all = ok && all;
        if (outcome_)
            outcome_(store->fileName(), ok);
    }
    return all;
}

bool WriteBehind::Flush(const QString& path)
{
    const auto it = pending_.constFind(path);
    if (it == pending_.cend())
        return true;
    const Pending due = *it;
    pending_.erase(it);
    // The timer keeps running while other files or stores are still waiting.
    if (pending_.isEmpty() && stores_.isEmpty())
        timer_.stop();
    return Write(path, due);
}

bool WriteBehind::Write(const QString& path, const Pending& due)
{
    // Bytes from Put take precedence over a contents function.
    const bool ok = SafeFile::Write(path, due.bytes ? *due.bytes : due.contents(), due.access);
    if (outcome_)
        outcome_(path, ok);
    return ok;
}
