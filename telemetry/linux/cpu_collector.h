#pragma once

// Load averages from /proc/loadavg and per-application processor shares measured between two
// readings of /proc/<pid>/stat.

#include "telemetry/linux/process_table.h"
#include "telemetry/records/snapshot_records.h"
#include "telemetry/running_application.h"

#include <chrono>
#include <map>
#include <mutex>
#include <set>

namespace tc {

struct LoadAverages {
    double load1 = 0;
    double load5 = 0;
    double load15 = 0;
    friend bool operator==(const LoadAverages&, const LoadAverages&) = default;
};

// "0.52 0.58 0.59" -> (0.52, 0.58, 0.59). Braces are removed, the rest split at spaces, and the pieces that read
// as finite numbers kept in order; fewer than three give (0, 0, 0).
LoadAverages parseLoadAverageOutput(const QString& output);

// The last processor-time reading of every measured process. One table serves the whole
// application (CpuSampleTable::shared()); tests make their own. Thread-safe: every lookup and
// update is one locked step. A process is known by its pid and start time, so a reused pid starts
// afresh; `retainOnly` drops the processes that are gone.
class CpuSampleTable {
public:
    struct Reading {
        quint64 userNs = 0;
        quint64 systemNs = 0;
        std::chrono::nanoseconds at{0};  // steady clock
    };

    using Key = std::pair<qint32, quint64>;  // pid, start time (ticks after boot)

    static CpuSampleTable& shared();

    // The share of one core (percent) since the previous reading of the process, capped at
    // cores x 100. No previous reading: stores this one, nullopt. A previous reading at most 0.1 s
    // old: nullopt, the stored one is kept. User and system times that went down contribute 0 each.
    std::optional<double> cpuPercent(qint32 pid, quint64 startTicks, quint64 userNs, quint64 systemNs,
                                     std::chrono::nanoseconds now, qint64 cores);

    // Forgets every process not in `alive`.
    void retainOnly(const std::set<Key>& alive);

    size_t size();

private:
    std::mutex mutex_;
    std::map<Key, Reading> readings_;
};

// Three numbers of <proc>/loadavg; (0, 0, 0) when unreadable or short.
LoadAverages readLoadAverages(const LinuxRoots& roots);

// Ticks to nanoseconds with the given tick rate (saturating).
quint64 ticksToNanoseconds(quint64 ticks, qint64 ticksPerSecond);

// Shares of the running applications (the sum over all their processes; "CPU data unavailable"
// when none has a share yet), then of every other process of the table that is no kernel thread
// and used processor time since its last reading (the user's commands and scripts, services, the
// init system as a system daemon), each named by its executable (else its short name); largest
// first, at most 50. Every process is read on each pass, so a new process has its share from its
// second pass on. Readings of processes missing from a non-empty `table` are dropped from
// `samples`.
std::vector<ProcessUsage> topCPUProcesses(const ProcessTable& table, const RunningApplications& apps,
                                          CpuSampleTable& samples, std::chrono::nanoseconds now,
                                          const LinuxSystemInfo& info);

}  // namespace tc
