#include "storage/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SafeFile {

std::optional<QByteArray> Read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool Write(const QString& path, QByteArrayView data, Access access)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (access == Access::OwnerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(data.data(), data.size()) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString KeepAside(const QString& path)
{
    QString target = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable%1").arg(n);
    return QFile::rename(path, target) ? target : QString();
}

}  // namespace SafeFile
