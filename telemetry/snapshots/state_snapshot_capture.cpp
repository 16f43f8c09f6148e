#include "telemetry/snapshots/state_snapshot_capture.h"

#include "core/logger.h"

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
    const double load = cpu.coreCount >= 1 ? cpu.load1 / static_cast<double>(cpu.coreCount) : cpu.load1;
    return {load * 100.0, std::nullopt, topOf(cpu.topProcesses)};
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
    const double used =
        disk.totalBytes > 0 ? 1.0 - static_cast<double>(disk.freeBytes) / static_cast<double>(disk.totalBytes) : 0.0;
    return {gb(disk.totalBytes) - gb(disk.freeBytes), gb(disk.totalBytes), gb(disk.freeBytes), used};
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
