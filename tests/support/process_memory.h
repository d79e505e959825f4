#pragma once

#include <QByteArray>
#include <QFile>

// A line of /proc/self/status in KiB, e.g. "VmRSS" (resident now) or "VmHWM" (the peak);
// -1 where there is no such file (not Linux) or no such line.
inline qint64 procStatusKb(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = field + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}
