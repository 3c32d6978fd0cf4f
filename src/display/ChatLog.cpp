/*
 * Appends time-stamped lines to day files named "<logs>/<server type>/<target>/yyyy-MM-dd.log". At
 * most kMaxOpen files stay open; the least recently written one is closed when a new target needs
 * room. Folders and files are made owner-only, and existing logs are tightened when the object is
 * built. A zero-interval single-shot timer flushes, so a burst of lines in one event-loop pass
 * costs one flush, and the destructor flushes as well. An optional sink_ receives each record's
 * log name, byte offset and text without its line end.
 */
#include "display/ChatLog.h"

#include "common/Text1252.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Sets the permissions where they differ (a start-up over years of logs touches only what needs it).
void Restrict(const QString& path, QFile::Permissions wanted)
{
    // Qt reports the owner's bits twice (as user and as owner); only the owner's are compared.
    constexpr QFile::Permissions kUserBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // The user bits are masked out so that they do not cause a rewrite on every entry.
    if ((QFile::permissions(path) & ~kUserBits) != wanted)
        QFile::setPermissions(path, wanted);
}

} // namespace

ChatLog::ChatLog(QString logsDir, Clock clock) : dir_(std::move(logsDir)), clock_(std::move(clock))
{
    TightenExisting();
    flush_.setSingleShot(true);
    flush_.setInterval(0);
    // The timer itself is the context object, so the connection ends with the timer.
    QObject::connect(&flush_, &QTimer::timeout, &flush_, [this] { Flush(); });
}

ChatLog::~ChatLog()
{
    Flush();
}

void ChatLog::TightenExisting() const
{
    if (!QFileInfo(dir_).isDir())
        return;
    Restrict(dir_, kPrivateFolder);
    QDirIterator it(
        dir_, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        Restrict(entry.filePath(), entry.isDir() ? kPrivateFolder : kPrivateFile);
    }
}

bool ChatLog::MakePrivateFolder(const QString& folder) const
{
    if (!QDir().mkpath(dir_ + u'/' + folder))
        return false;
    // The logs folder and each level below it: "<server type>" and "<target>".
    QString path = dir_;
    Restrict(path, kPrivateFolder);
    for (const QString& level : folder.split(u'/')) {
        path += u'/' + level;
        Restrict(path, kPrivateFolder);
    }
    return true;
}

bool ChatLog::OpenIn(const QString& folder, QFile& file)
{
    // made_ remembers folders that were already made. When opening fails in one of them, for
    // instance after the folder was removed, it is dropped and made again.
    if (made_.contains(folder) && file.open(QIODevice::Append, kPrivateFile))
        return true;
    made_.remove(folder);
    if (!MakePrivateFolder(folder) || !file.open(QIODevice::Append, kPrivateFile))
        return false;
    made_.insert(folder);
    return true;
}

void ChatLog::Flush()
{
    flush_.stop();
    for (auto& [folder, log] : open_)
        log.file->flush();
}

// Leading dots are skipped, control bytes and slashes become "_", and the result is cut at 64
// bytes, so "..a/b" gives "a_b". An empty name or one made only of dots gives "_".
QString ChatLog::SafeComponent(QByteArrayView name)
{
    constexpr qsizetype kMaxLength = 64;
    QByteArray safe;
    safe.reserve(std::min(name.size(), kMaxLength));
    for (const char ch : name) {
        const quint8 c = static_cast<quint8>(ch);
        if (safe.isEmpty() && c == '.')
            continue;
        safe += (c < 0x20 || c == 0x7F || c == '/' || c == '\\') ? '_' : char(c);
        if (safe.size() == kMaxLength)
            break;
    }
    return safe.isEmpty() ? QStringLiteral("_") : Text1252::ToUnicode(safe);
}

QDateTime ChatLog::Now()
{
    // A given clock wins. Otherwise the local time is fetched again only when the epoch second
    // changes.
    if (clock_)
        return clock_();
    // The local time costs a look at the time zone; the seconds since the epoch cost nothing.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != systemSecond_) {
        systemSecond_ = second;
        systemNow_ = QDateTime::currentDateTime();
    }
    return systemNow_;
}

const QString& ChatLog::Folder(QByteArrayView serverType, QByteArrayView target)
{
    // The folder is rebuilt only when the server type or target changes.
    if (folderType_ != serverType || folderTarget_ != target || folder_.isEmpty()) {
        folderType_ = serverType.toByteArray();
        folderTarget_ = target.toByteArray();
        folder_ = SafeComponent(serverType) + u'/' + SafeComponent(target);
    }
    return folder_;
}

bool ChatLog::Append(QByteArrayView serverType, QByteArrayView target, QByteArrayView line)
{
    const QDateTime now = Now();
    const QDate day = now.date();
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    // The stamp is formatted again only when the second or the day changes.
    if (day != stampDay_ || second != stampSecond_) {
        stampDay_ = day;
        stampSecond_ = second;
        stamp_ = '[' + now.toString(QStringLiteral("HH:mm:ss")).toLatin1() + "] ";
    }
    const QString& folder = Folder(serverType, target);

    auto it = open_.find(folder);
    // A day change replaces the entry under the same folder key, which closes the previous day's
    // file.
    if (it == open_.end() || it->second.day != day) {
        // A new target, or the same one on a new day.
        if (it == open_.end() && open_.size() >= kMaxOpen)
            open_.erase(std::min_element(open_.begin(), open_.end(),
                [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
        QString name = folder + u'/' + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
        auto file = std::make_unique<QFile>(dir_ + u'/' + name);
        if (!OpenIn(folder, *file)) {
            // On failure the entry is removed as well, so a previous day's file is not kept.
            open_.erase(folder);
            return false;
        }
        it = open_.insert_or_assign(folder, OpenLog{day, std::move(file), std::move(name)}).first;
    }
    QByteArray record;
    record.reserve(stamp_.size() + line.size() + 2);
    record.append(stamp_).append(line);
    // One record a line, whatever the text held.
    record.replace('\r', ' ').replace('\n', ' ');
    record += "\r\n";
    // A counter that only grows orders the files for eviction.
    it->second.used = ++lines_;
    // The offset is taken before the write, so the sink learns where the record begins.
    const qint64 offset = it->second.file->pos();
    if (it->second.file->write(record) != record.size())
        return false;
    if (sink_)
        sink_(it->second.name, offset, QByteArrayView(record).chopped(2));
    if (!flush_.isActive())
        flush_.start();
    return true;
}

void ChatLog::CloseAll()
{
    // Clearing the entries destroys their QFile objects, which closes the files without an
    // explicit flush here.
    open_.clear();
}
