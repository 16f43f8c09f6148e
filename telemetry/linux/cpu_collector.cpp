#include "telemetry/linux/cpu_collector.h"

#include "core/l10n.h"

#include <cmath>
#include <optional>
#include <set>

namespace tc {

CpuSampleTable& CpuSampleTable::shared()
{
    static CpuSampleTable table;
    return table;
}

std::optional<double> CpuSampleTable::cpuPercent(qint32 pid, quint64 startTicks, quint64 userNs, quint64 systemNs,
                                                 std::chrono::nanoseconds now, qint64 cores)
{
    std::lock_guard lock(mutex_);
    const Key key{pid, startTicks};
    auto it = readings_.find(key);
    if (it == readings_.end()) {
        readings_.emplace(key, Reading{userNs, systemNs, now});
        return std::nullopt;
    }
    const double elapsed = std::chrono::duration<double>(now - it->second.at).count();
    if (!(elapsed > 0.1)) return std::nullopt;
    const quint64 user = userNs > it->second.userNs ? userNs - it->second.userNs : 0;
    const quint64 system = systemNs > it->second.systemNs ? systemNs - it->second.systemNs : 0;
    const double share = (double(user) + double(system)) / 1e9 / elapsed * 100.0;
    it->second = Reading{userNs, systemNs, now};
    const double cap = double(std::max<qint64>(cores, 0)) * 100.0;
    return std::min(share, cap);
}

void CpuSampleTable::retainOnly(const std::set<Key>& alive)
{
    std::lock_guard lock(mutex_);
    std::erase_if(readings_, [&](const auto& item) { return !alive.count(item.first); });
}

size_t CpuSampleTable::size()
{
    std::lock_guard lock(mutex_);
    return readings_.size();
}

namespace {

std::optional<double> finiteLoad(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

LoadAverages parseLoadAverageOutput(const QString& output)
{
    QString text = output;
    text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    std::vector<double> numbers;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (auto v = finiteLoad(piece)) numbers.push_back(*v);
    }
    if (numbers.size() < 3) return {};
    return {numbers[0], numbers[1], numbers[2]};
}

LoadAverages readLoadAverages(const LinuxRoots& roots)
{
    const auto text = readSmallRegularFile(roots.proc + QStringLiteral("/loadavg"));
    if (!text) return {};
    // "0.52 0.58 0.59 1/467 12345": the first three pieces.
    const QStringList pieces = QString::fromLatin1(*text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parseLoadAverageOutput(pieces.mid(0, 3).join(QLatin1Char(' ')));
}

quint64 ticksToNanoseconds(quint64 ticks, qint64 ticksPerSecond)
{
    if (ticksPerSecond <= 0) return 0;
    const quint64 perTick = 1'000'000'000ull / quint64(ticksPerSecond);
    quint64 result = 0;
    if (__builtin_mul_overflow(ticks, perTick, &result)) return std::numeric_limits<quint64>::max();
    return result;
}

std::vector<ProcessUsage> topCPUProcesses(const ProcessTable& table, const RunningApplications& apps,
                                          CpuSampleTable& samples, std::chrono::nanoseconds now,
                                          const LinuxSystemInfo& info)
{
    std::vector<ProcessUsage> list;
    std::set<qint32> seen;
    auto share = [&](const ProcEntry& e) {
        return samples.cpuPercent(e.pid, e.startTicks, ticksToNanoseconds(e.userTicks, info.clockTicksPerSecond),
                                  ticksToNanoseconds(e.systemTicks, info.clockTicksPerSecond), now, info.onlineCores);
    };
    for (const auto& app : apps) {
        if (!seen.insert(app.pid).second) continue;
        const QString name = app.localizedName
                                 ? *app.localizedName
                                 : app.bundleIdentifier.value_or(L10n::string(QStringLiteral("telemetry.unknownApp")));
        const ProcEntry* leader = table.find(app.pid);
        ProcessUsage usage =
            makeProcessUsage(app.pid, name, std::nullopt, QStringLiteral("%"), std::nullopt,
                             classifyProcess(name, app.pid, apps, leader ? leader->origin() : ProcessOrigin{}));
        std::optional<double> sum;
        for (qint32 pid : app.pids.empty() ? std::vector<qint32>{app.pid} : app.pids) {
            seen.insert(pid);
            const ProcEntry* entry = table.find(pid);
            if (const auto value = entry ? share(*entry) : std::nullopt) sum = sum.value_or(0.0) + *value;
        }
        if (sum) sum = std::min(*sum, double(std::max<qint64>(info.onlineCores, 0)) * 100.0);
        usage.value = sum;
        if (!usage.value) usage.unavailableReason = LookedUpText("telemetry.cpu.dataUnavailable");
        list.push_back(std::move(usage));
    }
    // Every other process of the user and of the system, under the name of its executable; kernel threads are the
    // kernel's own work, not a program's. A process that used no processor time since the last pass is left out.
    for (const ProcEntry& entry : table.processes) {
        if (entry.pid < 1 || entry.kernelThread || !seen.insert(entry.pid).second) continue;
        const auto value = share(entry);
        if (!value || !(*value > 0.0)) continue;
        const QString name = entry.displayName();
        const ProcessType type =
            entry.pid == 1 ? ProcessType::systemDaemon : classifyProcess(name, entry.pid, apps, entry.origin());
        list.push_back(makeProcessUsage(entry.pid, name, value, QStringLiteral("%"), std::nullopt, type));
    }
    if (!table.processes.empty()) {
        std::set<CpuSampleTable::Key> alive;
        for (const ProcEntry& e : table.processes) alive.emplace(e.pid, e.startTicks);
        samples.retainOnly(alive);
    }
    sortProcessesByValue(list);
    if (list.size() > 50) list.resize(50);
    return list;
}

}  // namespace tc
