#include "session/Version.h"

#include <QString>
#include <QSysInfo>

QByteArray BuildVersionString()
{
    const QByteArray major = QByteArray::number(VOVU_VERSION_MAJOR);
    const QByteArray minor = QByteArray::number(VOVU_VERSION_MINOR);
    const QByteArray revision = QByteArray::number(VOVU_VERSION_PATCH);
    return "\033[38m\033[1mVersion: \033[x1m\033[30m\033[xcmVesperVovu " + major + '.' + minor + " (Build " + major + '.'
           + minor + '.' + revision + ")." + " Free software for people who live in chat rooms." + "\r\n"
           + "\033[38m\033[1mOS: \033[x1m\033[30m\033[xcm" + QSysInfo::prettyProductName().toLatin1() + ' '
           + QSysInfo::kernelType().toLatin1() + ' ' + QSysInfo::kernelVersion().toLatin1();
}
