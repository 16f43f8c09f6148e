#include "devapi/devapi_snapshots.h"

#include "core/json_coding.h"
#include "core/reports.h"

namespace tc::DevAPISnapshots {

namespace {

QJsonObject diskSection(const DiskTelemetry& disk)
{
    // The difference is computed without overflow: a negative or overflowing result reads as 0.
    qint64 used = 0;
    if (qint64 diff = 0; !__builtin_sub_overflow(disk.totalBytes, disk.freeBytes, &diff) && diff > 0) used = diff;
    return json::Writer()
        .set("totalBytes", disk.totalBytes)
        .set("freeBytes", disk.freeBytes)
        .set("usedBytes", used)
        .object();
}

QJsonObject memorySection(const MemoryTelemetry& memory)
{
    json::Writer w;
    w.set("totalBytes", memory.totalBytes).set("freeBytes", memory.freeBytes).set("usedBytes", memory.usedBytes);
    if (memory.pressureLevel) w.set("pressure", rawText(*memory.pressureLevel));
    return w.object();
}

QJsonObject cpuSection(const CPUTelemetry& cpu)
{
    return json::Writer()
        .set("load1", cpu.load1)
        .set("load5", cpu.load5)
        .set("load15", cpu.load15)
        .set("coreCount", cpu.coreCount)
        .object();
}

QJsonObject batterySection(const BatteryTelemetry& battery)
{
    return json::Writer()
        .set("available", battery.isAvailable)
        .set("capacityPercent", battery.currentCapacity)
        .set("healthPercent", battery.healthPercentage)
        .set("cycleCount", battery.cycleCount)
        .set("isCharging", battery.isCharging)
        .set("isPluggedIn", battery.isPluggedIn)
        .object();
}

}  // namespace

QJsonObject telemetryReport(const std::map<Domain, TelemetrySnapshot>& snapshots, const QDateTime& capturedAt)
{
    json::Writer report;
    for (const auto& [domain, snapshot] : snapshots) {
        if (domainOf(snapshot) != domain) continue;
        if (const auto* disk = std::get_if<DiskTelemetry>(&snapshot)) report.set("disk", diskSection(*disk));
        if (const auto* memory = std::get_if<MemoryTelemetry>(&snapshot)) report.set("memory", memorySection(*memory));
        if (const auto* cpu = std::get_if<CPUTelemetry>(&snapshot)) report.set("cpu", cpuSection(*cpu));
        if (const auto* battery = std::get_if<BatteryTelemetry>(&snapshot)) report.set("battery", batterySection(*battery));
    }
    report.set("capturedAt", capturedAt).set("schemaVersion", 1);
    return report.object();
}

void writeTelemetryReport(const ReportsFolder& folder, const std::map<Domain, TelemetrySnapshot>& snapshots,
                          const QDateTime& capturedAt)
{
    folder.write(folder.fileURL(QStringLiteral("telemetry")), telemetryReport(snapshots, capturedAt));
}

void writeTelemetryReport(const std::map<Domain, TelemetrySnapshot>& snapshots, const QDateTime& capturedAt)
{
    writeTelemetryReport(ReportsFolder::system(), snapshots, capturedAt);
}

}  // namespace tc::DevAPISnapshots
