#pragma once

// One reading of the machine's processes from /proc, taken once per collection pass and shared by
// the memory, CPU and application collectors. A process that disappears between two reads is
// simply left out.

#include "telemetry/linux/linux_system.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

struct ProcEntry {
    qint32 pid = 0;
    QString comm;              // the kernel's short name (may hold spaces and ")")
    quint64 userTicks = 0;     // utime
    quint64 systemTicks = 0;   // stime
    quint64 startTicks = 0;    // starttime, clock ticks after boot
    qint64 residentPages = 0;  // rss
    quint32 uid = 0;           // owner of /proc/<pid>
    std::optional<QString> exePath;  // readlink of exe without " (deleted)"; absent when unreadable

    // The last component of exePath, else comm.
    QString displayName() const;
};

struct ProcessTable {
    std::vector<ProcEntry> processes;  // ascending pid
    std::optional<qint64> bootTimeSeconds;  // btime of /proc/stat (Unix seconds)

    const ProcEntry* find(qint32 pid) const;
};

// Parses the text of /proc/<pid>/stat: the name is between the first "(" and the last ")",
// the numbered fields follow the last ")". nullopt when the text is malformed.
std::optional<ProcEntry> parseProcStat(const QByteArray& text);

// Reads every numeric entry of <proc>.
ProcessTable readProcessTable(const LinuxRoots& roots);

}  // namespace tc
