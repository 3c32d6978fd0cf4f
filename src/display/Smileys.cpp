/*
 * Maps smiley picture names to picture groups for the view, and lists the folder's pictures for
 * the picker. Picture tries the expanded groups first, then a compressed cache file held in memory
 * or on disk. Only when neither exists does it convert the source picture through CacheImage,
 * which stores the compressed text in fileCache_ before handing it to the write-behind queue.
 * Because of that, LoadSmileyRTF can expand a picture converted in this run before its file is
 * written, and ClearCacheFolder knows which pending writes to drop.
 */
#include "display/Smileys.h"

#include "display/PictureText.h"
#include "storage/DatFile.h"
#include "storage/WriteBehind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// A cache file expands to at most this much picture text.
constexpr qsizetype kSmileyTextSize = 20480;

// Picture names come from the table; one with a folder character never reaches the disk.
bool IsPlainName(QByteArrayView name)
{
    // A leading dot is refused too, so names such as ".." never form a cache or picture path.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && !name.contains(':') &&
        !name.startsWith('.');
}

QByteArray ReadWhole(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Search order for a picture's source file: with smile.gif and smile.png both present, the .gif is
// used, here and in the picker.
constexpr const char* kPictureKinds[] = {".gif", ".png", ".bmp"};

} // namespace

QList<SmileyEntry> ParseSmileyTable(const QList<QByteArray>& lines)
{
    QList<SmileyEntry> table;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(',');
        // split always gives at least one field, so fields[0] exists even for an empty line;
        // "smile, :) ,:-)" gives rows (":)", smile) and (":-)", smile).
        const QByteArray picture = fields[0].trimmed();
        for (qsizetype i = 1; i < fields.size(); ++i)
            table.append({fields[i].trimmed(), picture});
    }
    return table;
}

QList<SmileyEntry> LoadSmileyTable(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    return ParseSmileyTable(DatFile::SimpleDATLoad(path, "\r\n"));
}

QList<SmileyPickerItem> BuildSmileyPicker(const QString& smileysDir, const QList<SmileyEntry>& table)
{
    const QDir dir(smileysDir);
    QList<SmileyPickerItem> items;
    QSet<QByteArray> seen;
    for (const char* kind : kPictureKinds) {
        const QStringList files =
            dir.entryList({QStringLiteral("*") + QLatin1String(kind)}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& file : files) {
            const QByteArray base = file.left(file.lastIndexOf(u'.')).toLocal8Bit();
            // Base names are deduplicated ignoring case, so Smile.png after smile.gif is skipped,
            // while the code lookup below compares picture names exactly.
            if (seen.contains(base.toLower()))
                continue;
            seen.insert(base.toLower());
            QByteArray code;
            for (const SmileyEntry& row : table)
                if (row.picture == base)
                    code = row.code;
            if (!code.isEmpty())
                items.append({code, base, dir.filePath(file)});
        }
    }
    return items;
}

SmileyPictures::SmileyPictures(QString smileysDir, QString cacheDir, WriteBehind& files)
    : smileysDir_(std::move(smileysDir)), cacheDir_(std::move(cacheDir)), files_(files)
{ }

QByteArray SmileyPictures::Picture(const QByteArray& name)
{
    if (const auto it = groups_.constFind(name); it != groups_.cend())
        return *it;
    if (!IsPlainName(name))
        return {};
    const QString cacheFile = cacheDir_ + u'/' + QString::fromLocal8Bit(name) + QStringLiteral(".imd");
    if (!fileCache_.contains(cacheFile) && !QFileInfo::exists(cacheFile)) {
        QString picture;
        for (const char* kind : kPictureKinds) {
            const QString path = smileysDir_ + u'/' + QString::fromLocal8Bit(name) + QLatin1String(kind);
            if (QFileInfo::exists(path)) {
                picture = path;
                break;
            }
        }
        if (picture.isEmpty() || !CacheImage(picture))
            return {};
    }
    QByteArray group = LoadSmileyRTF(cacheFile);
    // Empty groups are not kept, so a name that fails is tried again on each use.
    if (!group.isEmpty())
        groups_.insert(name, group);
    return group;
}

bool SmileyPictures::CacheImage(const QString& picturePath)
{
    // Counted before the checks, so failed conversions count too.
    ++conversions_;
    QByteArray text = PictureDocumentFromBytes(ReadWhole(picturePath));
    if (!text.contains("\\pict"))
        return false;
    text.replace(" \\par ", "");
    const QByteArray packed = ZlibCompress(text);
    if (packed.isEmpty())
        return false;
    const QFileInfo cache(cacheDir_);
    if (cache.exists() && !cache.isDir())
        QFile::remove(cacheDir_);
    if (!QDir().mkpath(cacheDir_))
        return false;
    const QString file = QFileInfo(picturePath).fileName();
    // Built from the picture file's base name, which gives the same path Picture computes from the
    // name: Smileys/wink.gif gives Cache/wink.imd.
    const QString cacheFile = cacheDir_ + u'/' + file.left(file.lastIndexOf(u'.')) + QStringLiteral(".imd");
    // Read from memory from now on; the file is for the next look at the folder.
    fileCache_.insert(cacheFile, packed);
    files_.Put(cacheFile, packed);
    return true;
}

QByteArray SmileyPictures::LoadSmileyRTF(const QString& cacheFile)
{
    auto it = fileCache_.find(cacheFile);
    if (it == fileCache_.end()) {
        if (!QFileInfo::exists(cacheFile))
            return {};
        // The file is read once; what was read, even empty, stays in fileCache_ for later calls.
        it = fileCache_.insert(cacheFile, ReadWhole(cacheFile));
    }
    const auto text = ZlibExpand(*it, kSmileyTextSize);
    return text ? PictureGroupOf(*text) : QByteArray();
}

void SmileyPictures::ClearCacheFolder()
{
    // Only cache files this object has loaded or written are forgotten; fileCache_ and groups_
    // stay filled, so pictures keep coming from memory.
    for (auto it = fileCache_.cbegin(); it != fileCache_.cend(); ++it)
        files_.Forget(it.key());
    QDir cache(cacheDir_);
    for (const QString& name : cache.entryList(QDir::Files))
        cache.remove(name);
}
