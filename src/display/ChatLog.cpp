#include "display/ChatLog.h"

#include "common/Text1252.h"

#include <QDir>
#include <algorithm>

ChatLog::ChatLog(QString logsDir, Clock clock) : dir_(std::move(logsDir)), clock_(std::move(clock))
{
    flush_.setSingleShot(true);
    flush_.setInterval(0);
    QObject::connect(&flush_, &QTimer::timeout, &flush_, [this] { Flush(); });
}

ChatLog::~ChatLog()
{
    Flush();
}

void ChatLog::Flush()
{
    flush_.stop();
    for (auto& [folder, log] : open_)
        log.file->flush();
}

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

bool ChatLog::Append(QByteArrayView serverType, QByteArrayView target, QByteArrayView line)
{
    const QDateTime now = clock_();
    const QString folder = SafeComponent(serverType) + u'/' + SafeComponent(target);
    const QString path = dir_ + u'/' + folder + u'/' + now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");

    auto it = open_.find(folder);
    if (it == open_.end() || it->second.path != path) {
        // A new target, or the same one on a new day.
        if (it == open_.end()) {
            if (open_.size() >= kMaxOpen)
                open_.erase(order_.takeFirst());
            order_.append(folder);
        }
        auto file = std::make_unique<QFile>(path);
        if (!QDir().mkpath(dir_ + u'/' + folder) || !file->open(QIODevice::Append)) {
            open_.erase(folder);
            order_.removeOne(folder);
            return false;
        }
        it = open_.insert_or_assign(folder, OpenLog{path, std::move(file)}).first;
    }
    QByteArray record = '[' + now.toString(QStringLiteral("HH:mm:ss")).toLatin1() + "] " + line.toByteArray();
    // One record a line, whatever the text held.
    for (char& c : record) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    record += "\r\n";
    if (it->second.file->write(record) != record.size())
        return false;
    if (!flush_.isActive())
        flush_.start();
    return true;
}

void ChatLog::CloseAll()
{
    open_.clear();
    order_.clear();
}
