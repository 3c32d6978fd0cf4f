#pragma once
// Memory figures of a process from /proc/<pid>/status, for the benches' counters.

#include <QByteArrayView>
#include <QFile>
#include <QString>

// The value of a "Vm..." line in kB ("VmRSS" now, "VmHWM" the peak); -1 when it cannot be read.
// The process is "self" or a pid.
inline qint64 ProcStatusKb(const QString& process, QByteArrayView key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key) && line.size() > key.size() && line[key.size()] == ':')
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
