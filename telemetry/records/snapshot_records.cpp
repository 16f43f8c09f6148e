#include "telemetry/records/snapshot_records.h"

#include "core/l10n.h"
#include "platform/volume_space.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tc {

std::vector<FolderSize> DiskTelemetry::folders(FolderCategory category) const
{
    if (auto it = categorizedFolders.find(category); it != categorizedFolders.end()) return it->second;
    std::vector<FolderSize> result;
    for (const auto& folder : largestFolders) {
        if (folder.category == category) result.push_back(folder);
    }
    return result;
}

qint64 DiskTelemetry::regeneratableBytes() const
{
    qint64 sum = 0;
    for (const auto& folder : largestFolders) {
        if (folder.category != FolderCategory::cache && folder.category != FolderCategory::buildArtifact) continue;
        if (__builtin_add_overflow(sum, folder.sizeBytes, &sum))
            sum = folder.sizeBytes > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

qint64 DiskTelemetry::used() const { return usedOrTotalLessFree(usedBytes, totalBytes, freeBytes); }

double DiskTelemetry::usedShare() const { return usedShareOf(used(), freeBytes); }

double DiskTelemetry::freeShare() const
{
    // Worked out on its own rather than as 1 - usedShare(), so 100 of 1,000 is exactly 0.1.
    const double usedPart = double(used());
    const double freePart = double(std::max<qint64>(0, freeBytes));
    return usedPart + freePart > 0 ? freePart / (usedPart + freePart) : 0.0;
}

QString DiskTelemetry::statusKey() const
{
    if (totalBytes <= 0) return QStringLiteral("storage.statusUnknown");
    const double share = freeShare();
    if (share > 0.2) return QStringLiteral("storage.statusHealthy");
    if (share > 0.1) return QStringLiteral("storage.statusAdequate");
    return QStringLiteral("storage.statusAttention");
}

QString DiskTelemetry::statusText() const { return L10n::string(statusKey()); }

QString rawText(MemoryPressureLevel level)
{
    switch (level) {
    case MemoryPressureLevel::nominal: return QStringLiteral("nominal");
    case MemoryPressureLevel::warn: return QStringLiteral("warn");
    case MemoryPressureLevel::critical: break;
    }
    return QStringLiteral("critical");
}

std::optional<MemoryPressureLevel> memoryPressureLevelFromRawText(const QString& text)
{
    for (auto l : {MemoryPressureLevel::nominal, MemoryPressureLevel::warn, MemoryPressureLevel::critical}) {
        if (rawText(l) == text) return l;
    }
    return std::nullopt;
}

MemoryPressureLevel MemoryTelemetry::effectivePressure() const
{
    constexpr double gib = 1024.0 * 1024.0 * 1024.0;
    const qint64 swap = swapUsedBytes.value_or(0);
    const double compressedGiB = compressedBytes ? double(*compressedBytes) / gib : 0.0;
    if (pressureLevel) {
        if (*pressureLevel != MemoryPressureLevel::critical) return *pressureLevel;
        return swap > 0 ? MemoryPressureLevel::critical : MemoryPressureLevel::warn;
    }
    if (swap <= 0) return compressedGiB > 1.0 ? MemoryPressureLevel::warn : MemoryPressureLevel::nominal;
    return (compressedGiB > 2.0 && double(swap) / gib > 0.5) ? MemoryPressureLevel::critical
                                                             : MemoryPressureLevel::warn;
}

static std::optional<ProcessUsage> firstWithValue(const std::vector<ProcessUsage>& list)
{
    for (const auto& p : list) {
        if (p.value) return p;
    }
    return std::nullopt;
}

std::optional<ProcessUsage> MemoryTelemetry::topProcess() const { return firstWithValue(topProcesses); }

double MemoryTelemetry::topCombinedValue(qint64 n) const
{
    double sum = 0;
    qint64 index = 0;
    for (const auto& p : topProcesses) {
        if (index++ >= n) break;
        if (p.value && std::isfinite(*p.value)) sum += *p.value;
    }
    return sum;
}

std::optional<ProcessUsage> CPUTelemetry::topProcess() const { return firstWithValue(topProcesses); }

std::vector<ProcessUsage> CPUTelemetry::userAppProcesses() const
{
    std::vector<ProcessUsage> result;
    for (const auto& p : topProcesses) {
        if (p.processType == ProcessType::userApp) result.push_back(p);
    }
    sortProcessesByValue(result);
    return result;
}

std::vector<ProcessUsage> CPUTelemetry::backgroundProcesses() const
{
    std::vector<ProcessUsage> result;
    for (const auto& p : topProcesses) {
        if (p.processType == ProcessType::systemDaemon || p.processType == ProcessType::helper) result.push_back(p);
    }
    sortProcessesByValue(result);
    return result;
}

std::optional<RunningApp> AppsTelemetry::activeApp() const
{
    for (const auto& app : runningApps) {
        if (app.isActive) return app;
    }
    return std::nullopt;
}

std::optional<QString> BatteryTelemetry::timeRemainingText() const
{
    qint64 minutes = 0;
    QString suffix;
    if (isCharging && timeToFull) {
        minutes = *timeToFull;
        suffix = QStringLiteral("m to full");
    } else if (timeToEmpty) {
        minutes = *timeToEmpty;
        suffix = QStringLiteral("m remaining");
    } else {
        return std::nullopt;
    }
    if (minutes < 0) minutes = 0;
    if (minutes < 60) return QString::number(minutes) + suffix;
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + suffix;
}

const BatteryTelemetry& BatteryTelemetry::unavailable()
{
    static const BatteryTelemetry record = [] {
        BatteryTelemetry b;
        b.unavailableReason = LookedUpText("telemetry.battery.notDetected");
        return b;
    }();
    return record;
}

Domain domainOf(const TelemetrySnapshot& snapshot) { return allDomains().at(snapshot.index()); }

}  // namespace tc
