#pragma once

// One reading of the machine's processes from /proc, taken once per collection pass and shared by
// the memory, CPU and application collectors. A process that disappears between two reads is
// simply left out.
//
// A ProcessTableReader keeps what does not change while a process lives (owner, executable, control
// group, first argument), keyed by pid, start time and short name, so a later pass reads only each
// process's stat file: one openat and one pread into a reused buffer.

#include "telemetry/linux/linux_system.h"
#include "telemetry/running_application.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace tc {

// What the application matcher needs of a process of the user, read once per process.
struct ProcIdentity {
    std::optional<QString> appUnit;        // the "app-..." unit of its control group, if any
    std::optional<QString> firstArgument;  // argv[0] of its command line; absent when empty or unreadable
};

struct ProcEntry {
    qint32 pid = 0;
    qint32 parentPid = 0;                  // ppid
    QString comm;                          // the kernel's short name (may hold spaces and ")")
    quint64 userTicks = 0;                 // utime
    quint64 systemTicks = 0;               // stime
    quint64 startTicks = 0;                // starttime, clock ticks after boot
    qint64 residentPages = 0;              // rss
    quint32 uid = 0;                       // owner of /proc/<pid>
    std::optional<QString> exePath;        // readlink of exe without " (deleted)"; absent when unreadable
    std::optional<ProcIdentity> identity;  // read for the processes of the reader's identity owner only
    bool kernelThread = false;             // flagged PF_KTHREAD, kthreadd, or a child of kthreadd (pid 2)
    bool systemService = false;            // its control group is in system.slice or is init.scope

    // The last component of exePath, else comm.
    QString displayName() const;
    // What classifyProcess needs besides the name.
    ProcessOrigin origin() const { return {kernelThread, systemService}; }
};

struct ProcessTable {
    std::vector<ProcEntry> processes;       // ascending pid
    std::optional<qint64> bootTimeSeconds;  // btime of /proc/stat (Unix seconds)

    const ProcEntry* find(qint32 pid) const;
};

// Parses the text of /proc/<pid>/stat: the name is between the first "(" and the last ")",
// the numbered fields follow the last ")". nullopt when the text is malformed.
std::optional<ProcEntry> parseProcStat(const QByteArray& text);

// The "app-..." unit named by the last component of a line of /proc/<pid>/cgroup.
std::optional<QString> appUnitOfCgroup(std::string_view text);
std::optional<QString> appUnitOfCgroup(const QByteArray& text);
// Whether a /proc/<pid>/cgroup text places the process among the init system's services: a path in
// "/system.slice/" or the path "/init.scope".
bool isSystemServiceCgroup(std::string_view text);

// Reads the identity of one process now (for a table read without an identity owner).
ProcIdentity readProcIdentity(const LinuxRoots& roots, qint32 pid);

// Reads every numeric entry of <proc> once (no memory of earlier reads). `identityOwner`: the owner whose
// processes get their identity read.
ProcessTable readProcessTable(const LinuxRoots& roots, std::optional<quint32> identityOwner = std::nullopt);

// Reads the process table pass after pass, remembering per process what does not change while it lives.
// Thread-safe: reads are serialised.
class ProcessTableReader {
public:
    ProcessTableReader(LinuxRoots roots, std::optional<quint32> identityOwner);
    ~ProcessTableReader();
    ProcessTableReader(const ProcessTableReader&) = delete;
    ProcessTableReader& operator=(const ProcessTableReader&) = delete;

    ProcessTable read();

    // How many processes had their owner, executable and identity read in the last pass (new ones).
    std::size_t lastNewProcesses() const;

private:
    struct Cache;
    mutable std::mutex mutex_;
    std::unique_ptr<Cache> cache_;
};

}  // namespace tc
