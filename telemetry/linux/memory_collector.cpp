#include "telemetry/linux/memory_collector.h"

#include "core/l10n.h"

#include <QDir>

#include <cerrno>
#include <cmath>

namespace tc {

namespace {

const LookedUpText kVmUnavailable("telemetry.memory.vmUnavailable");

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r)) return std::numeric_limits<qint64>::max();
    return r;
}

// mem_used_total (third field) of every zram device's mm_stat.
qint64 zramUsedBytes(const LinuxRoots& roots)
{
    qint64 total = 0;
    const QDir block(roots.sys + QStringLiteral("/block"));
    for (const QString& name :
         block.entryList({QStringLiteral("zram*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const auto text = readSmallRegularFile(block.filePath(name) + QStringLiteral("/mm_stat"));
        if (!text) continue;
        const QList<QByteArray> fields = text->simplified().split(' ');
        if (fields.size() < 3) continue;
        bool ok = false;
        const qint64 used = fields[2].toLongLong(&ok);
        if (ok && used > 0) total = saturatingAdd(total, used);
    }
    return total;
}

std::optional<double> pressureAvg10(const QByteArray& text, const char* kind)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(kind)) continue;
        for (const QByteArray& part : line.split(' ')) {
            if (part.startsWith("avg10=")) {
                bool ok = false;
                const double v = part.mid(6).toDouble(&ok);
                if (ok && std::isfinite(v)) return v;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::map<QString, qint64>> readMeminfo(const LinuxRoots& roots, int* errorNumber)
{
    errno = 0;
    const auto text = readSmallRegularFile(roots.proc + QStringLiteral("/meminfo"));
    if (!text) {
        if (errorNumber) *errorNumber = errno ? errno : EIO;
        return std::nullopt;
    }
    std::map<QString, qint64> fields;
    for (const QByteArray& line : text->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        qint64 v = parts.value(0).toLongLong(&ok);
        if (!ok || v < 0) continue;
        if (parts.size() > 1 && parts[1] == "kB") {
            if (v > std::numeric_limits<qint64>::max() / 1024) continue;
            v *= 1024;
        }
        fields[QString::fromLatin1(line.left(colon))] = v;
    }
    return fields;
}

std::optional<MemoryPressureLevel> memoryPressure(const std::map<QString, qint64>& meminfo, const LinuxRoots& roots)
{
    const auto total = meminfo.find(QStringLiteral("MemTotal"));
    const auto available = meminfo.find(QStringLiteral("MemAvailable"));
    if (total == meminfo.end() || available == meminfo.end() || total->second <= 0) return std::nullopt;
    const double level = double(available->second) * 100.0 / double(total->second);
    MemoryPressureLevel result = level > 19   ? MemoryPressureLevel::nominal
                                 : level < 10 ? MemoryPressureLevel::critical
                                              : MemoryPressureLevel::warn;
    if (const auto psi = readSmallRegularFile(roots.proc + QStringLiteral("/pressure/memory"))) {
        if (pressureAvg10(*psi, "full").value_or(0) > 10)
            result = MemoryPressureLevel::critical;
        else if (pressureAvg10(*psi, "some").value_or(0) > 10 && result == MemoryPressureLevel::nominal)
            result = MemoryPressureLevel::warn;
    }
    return result;
}

std::vector<ProcessUsage> topMemoryProcesses(const ProcessTable& table, const RunningApplications& apps,
                                             const LinuxSystemInfo& info, int limit)
{
    std::vector<ProcessUsage> list;
    std::vector<qint32> seen;
    auto isSeen = [&](qint32 pid) { return std::find(seen.begin(), seen.end(), pid) != seen.end(); };
    auto megabytes = [&](const ProcEntry& e) { return double(e.residentPages) * double(info.pageSize) / 1048576.0; };
    for (const auto& app : apps) {
        if (app.pid < 1 || isSeen(app.pid)) continue;
        double value = 0;
        bool measured = false;
        for (qint32 pid : app.pids.empty() ? std::vector<qint32>{app.pid} : app.pids) {
            if (isSeen(pid)) continue;
            seen.push_back(pid);
            if (const ProcEntry* entry = table.find(pid)) {
                value += megabytes(*entry);
                measured = true;
            }
        }
        if (!measured) continue;
        const QString name = app.localizedName.value_or(L10n::string(QStringLiteral("telemetry.unknownApp")));
        const ProcEntry* leader = table.find(app.pid);
        if (value > 1.0)
            list.push_back(
                makeProcessUsage(app.pid, name, value, QStringLiteral("MB"), std::nullopt,
                                 classifyProcess(name, app.pid, apps, leader ? leader->origin() : ProcessOrigin{})));
    }
    for (const auto& entry : table.processes) {
        if (entry.pid < 1 || isSeen(entry.pid)) continue;
        const double value = megabytes(entry);
        if (!(value > 1.0)) continue;
        const QString name = entry.displayName();
        list.push_back(makeProcessUsage(entry.pid, name, value, QStringLiteral("MB"), std::nullopt,
                                        classifyProcess(name, entry.pid, apps, entry.origin())));
    }
    if (list.empty()) {
        for (const auto& app : apps) {
            if (app.activationPolicy != RunningApplication::ActivationPolicy::regular) continue;
            list.push_back(makeProcessUsage(
                app.pid, app.localizedName.value_or(L10n::string(QStringLiteral("telemetry.unknownApp"))), std::nullopt,
                QStringLiteral("MB"), LookedUpText("telemetry.memory.needsPermissions"), ProcessType::userApp));
        }
    }
    sortProcessesByValue(list);
    if (limit >= 0 && list.size() > size_t(limit)) list.resize(size_t(limit));
    return list;
}

MemoryTelemetry collectMemory(const LinuxRoots& roots, const LinuxSystemInfo& info, const ProcessTable& table,
                              const RunningApplications& apps)
{
    MemoryTelemetry m;
    m.totalBytes = info.physicalMemoryBytes;
    int error = 0;
    const auto meminfo = readMeminfo(roots, &error);
    auto field = [&](const char* key) -> std::optional<qint64> {
        if (!meminfo) return std::nullopt;
        auto it = meminfo->find(QLatin1StringView(key));
        if (it == meminfo->end()) return std::nullopt;
        return it->second;
    };
    if (const auto available = field("MemAvailable")) {
        m.freeBytes = *available;
        m.usedBytes = std::max<qint64>(0, m.totalBytes - m.freeBytes);
        m.compressedBytes = saturatingAdd(field("Zswap").value_or(0), zramUsedBytes(roots));
    } else {
        m.unavailableReasons.usage = kVmUnavailable;
        m.unavailableReasons.compressed = kVmUnavailable;
    }
    const auto swapTotal = field("SwapTotal");
    const auto swapFree = field("SwapFree");
    if (swapTotal && swapFree) {
        m.swapUsedBytes = std::max<qint64>(0, *swapTotal - *swapFree);
    } else if (!meminfo) {
        m.unavailableReasons.swapUsed =
            LookedUpText("telemetry.memory.readFailed", {LookedUpText::arg(errorDescription(error))});
    } else {
        m.unavailableReasons.swapUsed = LookedUpText("telemetry.memory.swapUnavailable");
    }
    if (meminfo) m.pressureLevel = memoryPressure(*meminfo, roots);
    if (!m.pressureLevel) m.unavailableReasons.pressure = LookedUpText("telemetry.memory.pressureUnavailable");
    m.topProcesses = topMemoryProcesses(table, apps, info, 50);
    if (m.topProcesses.empty()) {
        m.unavailableReasons.perProcess = LookedUpText("telemetry.memory.processListUnavailable");
    } else if (std::none_of(m.topProcesses.begin(), m.topProcesses.end(),
                            [](const ProcessUsage& p) { return p.value.has_value(); })) {
        m.unavailableReasons.perProcess = LookedUpText("telemetry.memory.noResidentSizes");
    }
    return m;
}

}  // namespace tc
