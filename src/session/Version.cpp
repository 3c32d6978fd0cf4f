/*
 * Builds the version texts from the build's version macros and checks whether the leading version
 * on an update page is newer than the running one.
 */
#include "session/Version.h"

#include <QList>
#include <QString>
#include <QSysInfo>

QByteArray BuildVersionString()
{
    const QByteArray major = QByteArray::number(VOVU_VERSION_MAJOR);
    const QByteArray minor = QByteArray::number(VOVU_VERSION_MINOR);
    const QByteArray revision = QByteArray::number(VOVU_VERSION_PATCH);
    // The system line takes the product name, kernel type and kernel version from QSysInfo,
    // converted to Latin-1.
    return "\033[38m\033[1mVersion: \033[x1m\033[30m\033[xcmVesperVovu " + major + '.' + minor + " (Build " + major +
        '.' + minor + '.' + revision + ")." + " Free software for people who live in chat rooms." + "\r\n" +
        "\033[38m\033[1mOS: \033[x1m\033[30m\033[xcm" + QSysInfo::prettyProductName().toLatin1() + ' ' +
        QSysInfo::kernelType().toLatin1() + ' ' + QSysInfo::kernelVersion().toLatin1();
}

QString VersionText()
{
    return QStringLiteral("VesperVovu %1.%2 (Build %1.%2.%3)")
        .arg(VOVU_VERSION_MAJOR)
        .arg(VOVU_VERSION_MINOR)
        .arg(VOVU_VERSION_PATCH);
}

std::optional<QString> NewerVersion(QByteArrayView page, std::array<int, 3> current)
{
    qsizetype end = 0;
    // Reads only the leading run of digits and dots, at most 32 bytes, so any text after the
    // version is ignored.
    while (end < page.size() && end < 32 && (QChar::isDigit(uchar(page[end])) || page[end] == '.'))
        ++end;
    const QList<QByteArray> parts = page.first(end).toByteArray().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    std::array<int, 3> offered{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        offered[i] = parts[i].toInt(&ok);
        // An empty part, as in "1..2", fails to parse and rejects the page.
        if (!ok)
            return std::nullopt;
    }
    // The arrays compare element by element: "1.4.0" against {1,3,9} gives {1,4,0}, which is
    // greater, so "1.4.0" is returned.
    if (offered <= current)
        return std::nullopt;
    return QStringLiteral("%1.%2.%3").arg(offered[0]).arg(offered[1]).arg(offered[2]);
}
