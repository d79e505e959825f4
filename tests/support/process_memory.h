#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>

#include <psapi.h>
#endif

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

// Starts the process's peak of resident memory (VmHWM) afresh from what is resident now, so that
// the peak read later is the peak of what ran in between; false where it cannot (not Linux).
inline bool resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// The process's resident memory now, in KiB: its working set on Windows (under Wine, what
// Linux counts as resident), VmRSS on Linux; 0 where neither can be read.
inline qint64 residentKb()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return qint64(counters.WorkingSetSize / 1024);
    return 0;
#else
    return std::max<qint64>(0, procStatusKb("VmRSS"));
#endif
}
