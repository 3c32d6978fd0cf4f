/*
 * Wraps whole-file I/O for the storage classes. Read tells a missing file from an unreadable one;
 * Write goes through QSaveFile, so the target is replaced only at commit. KeepAside renames an
 * unreadable file to a free name, and RemoveStaleTemporaries deletes copies left by interrupted
 * saves. A process-wide atomic counter records every Write call.
 */
#include "storage/SafeFile.h"

#include "common/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <atomic>

namespace {

// The six letters the temporary file of a save gets, drawn from A-Z and a-z. All lower case,
// all upper case or one capital first reads as a word somebody chose, so it is not taken.
bool IsSaveSuffix(const QString& suffix)
{
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{6}$"));
    static const QRegularExpression wordLike(QStringLiteral("^(?:[a-z]{6}|[A-Z][a-z]{5}|[A-Z]{6})$"));
    // For example, "qKzTbA" is taken, while "backup", "Backup" and "BACKUP" are not; a random draw
    // that happens to look like a word is also left in place.
    return letters.match(suffix).hasMatch() && !wordLike.match(suffix).hasMatch();
}

std::atomic<qint64> writes{0};

} // namespace

namespace SafeFile {

std::optional<QByteArray> Read(const QString& path, bool* missing)
{
    QFile f(path);
    // An existing file that cannot be opened or read fully gives nothing with *missing false, so
    // callers can treat it as unreadable rather than new.
    const bool exists = f.exists();
    if (missing)
        *missing = !exists;
    if (!exists)
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcStorage) << "cannot read" << path << f.errorString();
        return std::nullopt;
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        qCWarning(lcStorage) << "cannot read" << path << f.errorString();
        return std::nullopt;
    }
    return data;
}

qint64 WriteCount()
{
    return writes.load();
}

bool Write(const QString& path, QByteArrayView data, Access access)
{
    // The call is counted before any step can fail, so failed writes are counted too.
    ++writes;
    QSaveFile f(path);
    const auto fail = [&] {
        qCWarning(lcStorage) << "cannot write" << path << f.errorString();
        f.cancelWriting();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly))
        return fail();
    if (access == Access::OwnerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail();
    if (f.write(data.data(), data.size()) != data.size())
        return fail();
    // commit renames the temporary file over the target; when it fails, fail logs the error and
    // returns false.
    return f.commit() || fail();
}

QString KeepAside(const QString& path)
{
    QString target = path + QStringLiteral(".unreadable");
    // Tries "name.unreadable", then "name.unreadable2", "name.unreadable3" and so on until a free
    // name is found.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable%1").arg(n);
    if (!QFile::rename(path, target)) {
        qCWarning(lcStorage) << "cannot move the unreadable file" << path << "aside";
        return {};
    }
    qCInfo(lcStorage) << "unreadable file kept as" << target;
    return target;
}

QStringList RemoveStaleTemporaries(const QString& dir, const QStringList& savedPatterns, std::chrono::seconds minAge)
{
    QList<QRegularExpression> saved;
    for (const QString& pattern : savedPatterns)
        saved.append(QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minAge.count());
    QStringList removed;
    const QDir folder(dir);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString name = entry.fileName();
        // The name must end in a dot and six characters, with at least one character before the
        // dot. For "vchat.ini.qKzTbA" (16 characters), dot is 9 and the target is "vchat.ini".
        const qsizetype dot = name.size() - 7;
        if (dot < 1 || name[dot] != u'.' || !IsSaveSuffix(name.mid(dot + 1)))
            continue;
        const QString target = name.left(dot);
        const bool ours = std::any_of(
            saved.cbegin(), saved.cend(), [&](const QRegularExpression& re) { return re.match(target).hasMatch(); });
        // Only copies older than the cutoff are removed, and a name is reported only when the
        // removal succeeded.
        if (ours && entry.lastModified().toUTC() < before && QFile::remove(entry.filePath()))
            removed.append(name);
    }
    return removed;
}

} // namespace SafeFile
