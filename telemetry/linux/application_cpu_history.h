#pragma once

// How much processor time each of the user's applications used over the last hours, from the process tables the
// telemetry passes read anyway. Each pass adds, per application, the processor time its processes gained since the
// previous pass (a process first seen after the first pass counts with all of its time: it started since then) to a
// bucket of ten minutes of wall-clock time; buckets older than a day are dropped and a bucket holds at most 64
// applications, so the history stays small. Nothing is written to disk: the history starts with the program.

#include "telemetry/linux/process_table.h"
#include "telemetry/running_application.h"

#include <QDateTime>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace tc {

// The processor time of one application over a window.
struct ApplicationCpuUse {
    QString id;  // the desktop-entry id, else the name
    QString name;
    std::optional<QString> bundleIdentifier;
    double cpuSeconds = 0;
    friend bool operator==(const ApplicationCpuUse&, const ApplicationCpuUse&) = default;
};

// The applications' processor time over a window, largest first (ties by name, then id), and how many seconds of that
// window the history has watched (the window, or less when the program started later).
struct ApplicationCpuWindow {
    std::vector<ApplicationCpuUse> applications;
    double watchedSeconds = 0;
    friend bool operator==(const ApplicationCpuWindow&, const ApplicationCpuWindow&) = default;
};

class ApplicationCpuHistory {
public:
    static constexpr std::chrono::seconds kBucket{600};
    static constexpr std::chrono::seconds kKept{24 * 3600};
    static constexpr std::size_t kMaxApplicationsPerBucket = 64;

    // The history the telemetry passes of this program feed.
    static ApplicationCpuHistory& shared();

    // One pass at wall-clock time `now`: the regular applications of `apps` and their processes in `table`.
    void record(const ProcessTable& table, const RunningApplications& apps, const QDateTime& now,
                qint64 clockTicksPerSecond);

    // The totals of the buckets that reach into the `window` before `now` (so up to ten minutes more than the
    // window); applications without processor time are left out.
    ApplicationCpuWindow usage(std::chrono::seconds window, const QDateTime& now) const;

private:
    struct Entry {
        QString name;
        std::optional<QString> bundleIdentifier;
        double cpuSeconds = 0;
    };
    struct Bucket {
        qint64 index = 0;  // seconds since the epoch / kBucket
        std::map<QString, Entry> applications;
    };

    mutable std::mutex mutex_;
    std::optional<qint64> firstSecond_;                    // the first pass (seconds since the epoch)
    std::map<std::pair<qint32, quint64>, quint64> ticks_;  // (pid, start ticks) -> user + system ticks, last pass
    std::deque<Bucket> buckets_;                           // oldest first
};

}  // namespace tc
