#include "telemetry/linux/application_cpu_history.h"

#include <algorithm>

namespace tc {

ApplicationCpuHistory& ApplicationCpuHistory::shared()
{
    static ApplicationCpuHistory history;
    return history;
}

void ApplicationCpuHistory::record(const ProcessTable& table, const RunningApplications& apps, const QDateTime& now,
                                   qint64 clockTicksPerSecond)
{
    if (!now.isValid() || clockTicksPerSecond <= 0 || table.processes.empty()) return;
    const qint64 second = now.toSecsSinceEpoch();
    const qint64 index = second / kBucket.count();

    std::lock_guard lock(mutex_);
    const bool firstPass = !firstSecond_;
    if (firstPass) firstSecond_ = second;
    std::map<std::pair<qint32, quint64>, quint64> ticks;
    for (const ProcEntry& e : table.processes) ticks[{e.pid, e.startTicks}] = e.userTicks + e.systemTicks;

    // A clock set back keeps adding to the newest bucket rather than opening one before it.
    if (buckets_.empty() || buckets_.back().index < index) buckets_.push_back(Bucket{index, {}});
    Bucket& bucket = buckets_.back();
    for (const RunningApplication& app : apps) {
        if (app.activationPolicy != RunningApplication::ActivationPolicy::regular || !app.localizedName) continue;
        quint64 gained = 0;
        for (qint32 pid : app.pids.empty() ? std::vector<qint32>{app.pid} : app.pids) {
            const ProcEntry* entry = table.find(pid);
            if (!entry) continue;
            const quint64 current = entry->userTicks + entry->systemTicks;
            const auto before = ticks_.find({entry->pid, entry->startTicks});
            if (before != ticks_.end()) {
                gained += current > before->second ? current - before->second : 0;
            } else if (!firstPass) {
                gained += current;  // started since the previous pass
            }
        }
        if (gained == 0) continue;
        const QString id = app.bundleIdentifier.value_or(*app.localizedName);
        auto it = bucket.applications.find(id);
        if (it == bucket.applications.end()) {
            if (bucket.applications.size() >= kMaxApplicationsPerBucket) continue;
            it = bucket.applications.emplace(id, Entry{}).first;
        }
        it->second.name = *app.localizedName;
        it->second.bundleIdentifier = app.bundleIdentifier;
        it->second.cpuSeconds += double(gained) / double(clockTicksPerSecond);
    }
    ticks_ = std::move(ticks);
    const qint64 oldest = index - kKept.count() / kBucket.count();
    while (!buckets_.empty() && buckets_.front().index < oldest) buckets_.pop_front();
}

ApplicationCpuWindow ApplicationCpuHistory::usage(std::chrono::seconds window, const QDateTime& now) const
{
    ApplicationCpuWindow result;
    if (!now.isValid()) return result;
    const qint64 second = now.toSecsSinceEpoch();
    const qint64 from = second - window.count();
    std::lock_guard lock(mutex_);
    if (!firstSecond_) return result;
    result.watchedSeconds = double(std::clamp<qint64>(second - std::max(from, *firstSecond_), 0, window.count()));
    std::map<QString, ApplicationCpuUse> totals;
    for (const Bucket& bucket : buckets_) {
        if ((bucket.index + 1) * kBucket.count() <= from) continue;  // ended before the window
        for (const auto& [id, entry] : bucket.applications) {
            ApplicationCpuUse& use = totals[id];
            use.id = id;
            use.name = entry.name;
            use.bundleIdentifier = entry.bundleIdentifier;
            use.cpuSeconds += entry.cpuSeconds;
        }
    }
    for (auto& [id, use] : totals) result.applications.push_back(std::move(use));
    std::stable_sort(result.applications.begin(), result.applications.end(),
                     [](const ApplicationCpuUse& a, const ApplicationCpuUse& b) {
                         if (a.cpuSeconds != b.cpuSeconds) return a.cpuSeconds > b.cpuSeconds;
                         if (a.name != b.name) return a.name < b.name;
                         return a.id < b.id;
                     });
    return result;
}

}  // namespace tc
