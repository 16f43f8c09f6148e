#pragma once

// Measured runs: sample one running process once a second for a chosen time and condense the samples into a
// MeasuredRunProfile (peak and average memory and CPU, worst thermal state, swap in use at the end).

#include "compatibility/compat_records.h"
#include "platform/async_task.h"
#include "telemetry/linux/linux_system.h"
#include "telemetry/linux/process_table.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tc {

class Clock;

// The readings a run needs, all about one process id. Implementations are used from the main thread.
class MeasurementSystem {
public:
    virtual ~MeasurementSystem();
    // Called before the first reading of a run of pid.
    virtual void beginRun(qint32 pid) { (void)pid; }
    // The process's physical footprint in bytes; none when the process is gone.
    virtual std::optional<quint64> physicalFootprintBytes(qint32 pid) = 0;
    // User plus system CPU time in nanoseconds; none when it cannot be read.
    virtual std::optional<quint64> cpuTimeNanoseconds(qint32 pid) = 0;
    // A clock that never goes backwards, in nanoseconds.
    virtual quint64 uptimeNanoseconds() = 0;
    // 0 nominal, 1 fair, 2 serious, 3 critical.
    virtual int thermalState() = 0;
    // Swap in use on the system, in bytes; none when it cannot be read.
    virtual std::optional<quint64> swapUsedBytes() = 0;
};

// Linux readings: footprint = VmRSS of <proc>/<pid>/status; CPU time = utime + stime of <proc>/<pid>/stat in
// clock ticks; uptime = CLOCK_MONOTONIC; swap = SwapTotal - SwapFree; thermal state from the thermal zones'
// trip points (critical 3, hot or passive 2, active 1; the worst zone; no zones nominal). The start time (stat
// field 22) seen at the first reading of a run is pinned: a process whose start time changes during the run counts
// as gone.
class LinuxMeasurementSystem final : public MeasurementSystem {
public:
    explicit LinuxMeasurementSystem(LinuxRoots roots = {}, LinuxSystemInfo info = LinuxSystemInfo::current());

    void beginRun(qint32 pid) override;
    std::optional<quint64> physicalFootprintBytes(qint32 pid) override;
    std::optional<quint64> cpuTimeNanoseconds(qint32 pid) override;
    quint64 uptimeNanoseconds() override;
    int thermalState() override;
    std::optional<quint64> swapUsedBytes() override;

private:
    // The stat entry of pid when its start time matches the pinned one (pinning it on first sight).
    std::optional<ProcEntry> currentEntry(qint32 pid);

    LinuxRoots roots_;
    LinuxSystemInfo info_;
    std::mutex mutex_;
    std::map<qint32, quint64> startTicks_;
};

// The thermal state of the zones below <sys>/class/thermal: per zone the highest trip point whose temperature
// the zone has reached (critical 3, hot or passive 2, active 1, else 0); the worst zone. Exposed for tests.
int linuxThermalState(const LinuxRoots& roots);

// "nominal", "fair", "serious", "critical" for 0..3 (anything else "nominal").
QString thermalPressureText(int state);

class CompatibilityMeasurementWorker {
public:
    // `clock` gives the one-second waits and the end time; both must outlive the worker.
    CompatibilityMeasurementWorker(std::shared_ptr<MeasurementSystem> system, Clock& clock);

    // Samples pid once a second: max(3, whole seconds of durationSeconds) samples (a non-finite or out-of-range
    // duration counts as 3), stopping early when the process is gone. None when not a single sample was taken.
    // Runs on the main thread; suspends during each wait (which is not a cancellation point).
    Task<std::optional<MeasuredRunProfile>> measure(qint32 pid, QString softwareName, double durationSeconds);

    // The number of samples for a duration.
    static qint64 sampleTarget(double durationSeconds);

private:
    static Task<std::optional<MeasuredRunProfile>> run(std::shared_ptr<MeasurementSystem> system, Clock* clock,
                                                       qint32 pid, QString softwareName, double durationSeconds);
    std::shared_ptr<MeasurementSystem> system_;
    Clock* clock_;
};

}  // namespace tc
