#include "diagnosis/dashboard/dashboard_changes.h"

#include "core/logger.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tc::dashboard {

namespace {

constexpr double kGiB = 1073741824.0;

// |a - b| > limit for 64-bit integers, without overflow.
bool integerDiffExceeds(qint64 a, qint64 b, qint64 limit)
{
    qint64 diff = 0;
    if (__builtin_sub_overflow(a, b, &diff)) return true;
    if (diff == std::numeric_limits<qint64>::min()) return true;
    return std::llabs(diff) > limit;
}

// |a - b| > limit in doubles; a NaN difference is not a change.
bool realDiffExceeds(double a, double b, double limit) { return std::fabs(a - b) > limit; }

int thermalLevelOf(const EnergyTelemetry& energy)
{
    return energy.thermalData ? ThermalTelemetry::thermalLevel(energy.thermalData->sensors) : 0;
}

bool changed(const TelemetrySnapshot& oldSnap, const TelemetrySnapshot& newSnap)
{
    if (oldSnap.index() != newSnap.index()) return true;
    switch (domainOf(oldSnap)) {
    case Domain::disk:
        return integerDiffExceeds(std::get<DiskTelemetry>(oldSnap).freeBytes,
                                  std::get<DiskTelemetry>(newSnap).freeBytes, 10'000'000);
    case Domain::memory: {
        const auto& a = std::get<MemoryTelemetry>(oldSnap);
        const auto& b = std::get<MemoryTelemetry>(newSnap);
        return integerDiffExceeds(a.freeBytes, b.freeBytes, a.totalBytes / 100) || a.pressureLevel != b.pressureLevel;
    }
    case Domain::cpu:
        return realDiffExceeds(std::get<CPUTelemetry>(oldSnap).load1, std::get<CPUTelemetry>(newSnap).load1, 0.1);
    case Domain::network: {
        const auto& a = std::get<NetworkTelemetry>(oldSnap);
        const auto& b = std::get<NetworkTelemetry>(newSnap);
        return realDiffExceeds(a.downRateBytesPerSec, b.downRateBytesPerSec, 10000.0) ||
               realDiffExceeds(a.upRateBytesPerSec, b.upRateBytesPerSec, 10000.0);
    }
    case Domain::energy:
        return thermalLevelOf(std::get<EnergyTelemetry>(oldSnap)) != thermalLevelOf(std::get<EnergyTelemetry>(newSnap));
    case Domain::battery: {
        const auto& a = std::get<BatteryTelemetry>(oldSnap);
        const auto& b = std::get<BatteryTelemetry>(newSnap);
        return a.currentCapacity != b.currentCapacity || a.isCharging != b.isCharging;
    }
    case Domain::apps:
    case Domain::startup: return true;
    }
    return true;
}

std::vector<StateSnapshot::ProcessState> firstFive(const std::vector<ProcessUsage>& processes)
{
    std::vector<StateSnapshot::ProcessState> out;
    for (size_t i = 0; i < processes.size() && i < 5; ++i) {
        StateSnapshot::ProcessState p;
        p.name = processes[i].name;
        p.pid = processes[i].pid;
        p.value = processes[i].value.value_or(0);
        out.push_back(p);
    }
    return out;
}

}  // namespace

bool snapshotsUnchanged(const SnapshotMap& oldMap, const SnapshotMap& newMap)
{
    if (oldMap.size() != newMap.size()) return false;
    for (const auto& [domain, oldSnap] : oldMap) {
        const auto found = newMap.find(domain);
        if (found == newMap.end()) return false;
        if (changed(oldSnap, found->second)) return false;
    }
    return true;
}

bool reportStatusesUnchanged(const std::vector<DomainReport>& oldReports, const std::vector<DomainReport>& newReports)
{
    if (oldReports.size() != newReports.size()) return false;
    for (size_t i = 0; i < oldReports.size(); ++i) {
        if (oldReports[i].domain != newReports[i].domain || oldReports[i].status != newReports[i].status) return false;
    }
    return true;
}

CapturedState buildCapturedState(const SnapshotMap& snapshots)
{
    CapturedState s;
    for (const auto& [domain, snapshot] : snapshots) {
        if (const auto* cpu = std::get_if<CPUTelemetry>(&snapshot)) {
            StateSnapshot::CPUState c;
            // The busy share of processor time; 0 when it was not measured (a load average is no share of time).
            c.usagePercent = cpu->busyPercent && std::isfinite(*cpu->busyPercent) ? *cpu->busyPercent : 0.0;
            c.topProcesses = firstFive(cpu->topProcesses);
            s.cpu = c;
        } else if (const auto* memory = std::get_if<MemoryTelemetry>(&snapshot)) {
            StateSnapshot::MemoryState m;
            m.usedGB = static_cast<double>(memory->usedBytes) / kGiB;
            m.totalGB = static_cast<double>(memory->totalBytes) / kGiB;
            if (memory->pressureLevel) m.pressureLevel = rawText(*memory->pressureLevel);
            m.compressedGB = static_cast<double>(memory->compressedBytes.value_or(0)) / kGiB;
            m.swapUsedGB = static_cast<double>(memory->swapUsedBytes.value_or(0)) / kGiB;
            m.topProcesses = firstFive(memory->topProcesses);
            s.memory = m;
        } else if (const auto* disk = std::get_if<DiskTelemetry>(&snapshot)) {
            StateSnapshot::DiskState d;
            d.usedGB = static_cast<double>(disk->used()) / kGiB;
            d.totalGB = static_cast<double>(disk->totalBytes) / kGiB;
            d.freeGB = static_cast<double>(disk->freeBytes) / kGiB;
            d.usedPercent = disk->totalBytes > 0 ? disk->usedShare() : 0.0;  // as df's "Use%"
            s.disk = d;
        } else if (const auto* battery = std::get_if<BatteryTelemetry>(&snapshot)) {
            StateSnapshot::BatteryState b;
            b.percentage = battery->currentCapacity.value_or(0);
            b.isCharging = battery->isCharging;
            b.isPluggedIn = battery->isPluggedIn;
            b.healthPercent = battery->healthPercentage;
            b.cycleCount = battery->cycleCount;
            s.battery = b;
        }
    }
    return s;
}

void captureState(const SnapshotMap& snapshots)
{
    CapturedState s = buildCapturedState(snapshots);
    TesmirLogger::shared().captureStateSnapshot(s.cpu, s.memory, s.disk, s.network, s.battery);
}

}  // namespace tc::dashboard
