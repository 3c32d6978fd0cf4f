#include "storage/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SafeFile {

std::optional<QByteArray> Read(const QString& path, bool* missing)
{
    QFile f(path);
    const bool exists = f.exists();
    if (missing)
        *missing = !exists;
    if (!exists || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

bool Write(const QString& path, QByteArrayView data, Access access)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (access == Access::OwnerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return false;
    }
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
