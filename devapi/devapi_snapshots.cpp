#include "devapi/devapi_snapshots.h"

#include "core/json_coding.h"
#include "core/logger.h"
#include "core/reports.h"
#include "platform/serial_queue.h"

#include <cmath>
#include <memory>
#include <mutex>

namespace tc::DevAPISnapshots {

namespace {

QJsonObject diskSection(const DiskTelemetry& disk)
{
    // Used as the volume counts it (DiskTelemetry::used, never negative).
    return json::Writer()
        .set("totalBytes", disk.totalBytes)
        .set("freeBytes", disk.freeBytes)
        .set("usedBytes", disk.used())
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
    json::Writer w;
    w.set("load1", cpu.load1).set("load5", cpu.load5).set("load15", cpu.load15).set("coreCount", cpu.coreCount);
    if (cpu.busyPercent && std::isfinite(*cpu.busyPercent)) w.set("busyPercent", *cpu.busyPercent);
    return w.object();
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
        if (const auto* battery = std::get_if<BatteryTelemetry>(&snapshot))
            report.set("battery", batterySection(*battery));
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

QJsonObject networkReport(const NetworkReportFigures& figures, const QDateTime& capturedAt)
{
    return json::Writer()
        .set("downRateBytesPerSec", figures.downRateBytesPerSec)
        .set("upRateBytesPerSec", figures.upRateBytesPerSec)
        .set("destinationCount", figures.destinationCount)
        .set("newDestinationCount", figures.newDestinationCount)
        .set("topTalkerCount", figures.topTalkerCount)
        .set("lanDeviceCount", figures.lanDeviceCount)
        .set("localIP", figures.localIP)
        .set("gatewayIP", figures.gatewayIP)
        .set("capturedAt", capturedAt)
        .set("schemaVersion", 1)
        .object();
}

namespace {

// One serial writer per report file, made on first use and kept for the life of the process.
struct Writers {
    std::mutex mutex;
    std::map<QString, std::shared_ptr<SerialQueue>> queues;

    std::shared_ptr<SerialQueue> queueFor(const QString& path)
    {
        std::lock_guard lock(mutex);
        auto& queue = queues[path];
        if (!queue)
            queue = std::make_shared<SerialQueue>(QStringLiteral("com.tesmircontrol.devapi.writer"), QoS::utility);
        return queue;
    }
    std::vector<std::shared_ptr<SerialQueue>> all()
    {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<SerialQueue>> out;
        for (const auto& [path, queue] : queues) out.push_back(queue);
        return out;
    }
};

Writers& writers()
{
    static auto* instance = new Writers;  // outlives every caller, also at exit
    return *instance;
}

}  // namespace

void writeInOrder(const ReportsFolder& folder, const QString& name, QJsonObject root)
{
    const QString path = folder.fileURL(name);
    writers().queueFor(path)->async([folder, path, root = std::move(root)] {
        if (!folder.write(path, root)) {
            TesmirLogger::shared().error(LogCategory::app, QStringLiteral("Could not write report"),
                                         ErrorInfo{QStringLiteral("ReportWriteError"), path});
        }
    });
}

void writeNetworkReport(const ReportsFolder& folder, const NetworkReportFigures& figures, const QDateTime& capturedAt)
{
    writeInOrder(folder, QStringLiteral("network"), networkReport(figures, capturedAt));
}

void writeNetworkReport(const NetworkReportFigures& figures, const QDateTime& capturedAt)
{
    writeNetworkReport(ReportsFolder::system(), figures, capturedAt);
}

void flushWrites()
{
    for (const auto& queue : writers().all()) queue->sync([] {});
}

}  // namespace tc::DevAPISnapshots
