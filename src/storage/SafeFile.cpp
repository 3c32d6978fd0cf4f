#include "storage/SafeFile.h"

#include "common/Log.h"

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
    if (!exists)
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcVovu) << "cannot read" << path << f.errorString();
        return std::nullopt;
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        qCWarning(lcVovu) << "cannot read" << path << f.errorString();
        return std::nullopt;
    }
    return data;
}

bool Write(const QString& path, QByteArrayView data, Access access)
{
    QSaveFile f(path);
    const auto fail = [&] {
        qCWarning(lcVovu) << "cannot write" << path << f.errorString();
        f.cancelWriting();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly))
        return fail();
    if (access == Access::OwnerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail();
    if (f.write(data.data(), data.size()) != data.size())
        return fail();
    return f.commit() || fail();
}

QString KeepAside(const QString& path)
{
    QString target = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable%1").arg(n);
    if (!QFile::rename(path, target)) {
        qCWarning(lcVovu) << "cannot move the unreadable file" << path << "aside";
        return {};
    }
    qCInfo(lcVovu) << "unreadable file kept as" << target;
    return target;
}

}  // namespace SafeFile
