#include "session/ProfilePaths.h"

#include <QDir>
#include <QStandardPaths>

ProfilePaths ProfilePaths::ForProfile(const QString& dir)
{
    const QString root = QDir(dir).absolutePath();
    return {root, root + QStringLiteral("/config")};
}

ProfilePaths ProfilePaths::Default()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return {data + QStringLiteral("/VesperVovu"), config + QStringLiteral("/VesperVovu")};
}
