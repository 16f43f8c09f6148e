#include "telemetry/snapshots/state_snapshot_capture.h"

#include "core/logger.h"

#include <cmath>

namespace tc {

namespace {

constexpr double kGiB = 1073741824.0;
constexpr std::size_t kTopCount = 5;

double gb(qint64 bytes) { return static_cast<double>(bytes) / kGiB; }

std::vector<StateSnapshot::ProcessState> topOf(const std::vector<ProcessUsage>& list)
{
    std::vector<StateSnapshot::ProcessState> out;
    for (std::size_t i = 0; i < list.size() && i < kTopCount; ++i) {
        out.push_back({list[i].name, list[i].pid, list[i].value.value_or(0.0)});
    }
    return out;
}

}  // namespace

StateSnapshot::CPUState cpuState(const CPUTelemetry& cpu)
{
    // The busy share of processor time; 0 when it was not measured (the load average is no share of time).
    const double busy = cpu.busyPercent && std::isfinite(*cpu.busyPercent) ? *cpu.busyPercent : 0.0;
    return {busy, std::nullopt, topOf(cpu.topProcesses)};
}

StateSnapshot::MemoryState memoryState(const MemoryTelemetry& memory)
{
    std::optional<QString> level;
    if (memory.pressureLevel) level = rawText(*memory.pressureLevel);
    return {gb(memory.usedBytes),
            gb(memory.totalBytes),
            level,
            gb(memory.compressedBytes.value_or(0)),
            gb(memory.swapUsedBytes.value_or(0)),
            topOf(memory.topProcesses)};
}

StateSnapshot::DiskState diskState(const DiskTelemetry& disk)
{
    const double share = disk.totalBytes > 0 ? disk.usedShare() : 0.0;  // as df's "Use%"
    return {gb(disk.used()), gb(disk.totalBytes), gb(disk.freeBytes), share};
}

StateSnapshot::BatteryState batteryState(const BatteryTelemetry& battery)
{
    return {battery.currentCapacity.value_or(0), battery.isCharging, battery.isPluggedIn, battery.healthPercentage,
            battery.cycleCount};
}

StateSnapshotParts stateSnapshotParts(const std::map<Domain, TelemetrySnapshot>& snapshots)
{
    StateSnapshotParts parts;
    for (const auto& [domain, snapshot] : snapshots) {
        (void)domain;
        if (const auto* cpu = std::get_if<CPUTelemetry>(&snapshot))
            parts.cpu = cpuState(*cpu);
        else if (const auto* memory = std::get_if<MemoryTelemetry>(&snapshot))
            parts.memory = memoryState(*memory);
        else if (const auto* disk = std::get_if<DiskTelemetry>(&snapshot))
            parts.disk = diskState(*disk);
        else if (const auto* battery = std::get_if<BatteryTelemetry>(&snapshot))
            parts.battery = batteryState(*battery);
    }
    return parts;
}

void captureStateSnapshot(TesmirLogger& logger, const std::map<Domain, TelemetrySnapshot>& snapshots)
{
    StateSnapshotParts p = stateSnapshotParts(snapshots);
    logger.captureStateSnapshot(std::move(p.cpu), std::move(p.memory), std::move(p.disk), std::move(p.network),
                                std::move(p.battery));
}

}  // namespace tc
