#include "core/diagnostics/diagnostic_bundle.h"

#include "core/diagnostics/system_info.h"
#include "core/json_coding.h"
#include "core/logger.h"
#include "core/permissions/permission_platform.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/workspace.h"

#include <QCoreApplication>
#include <QVariant>

#include <cmath>

namespace tc {

namespace {

constexpr double kGiB = 1073741824.0;

}  // namespace

QJsonObject SystemSnapshot::toJson() const {
    return json::Writer()
        .set("cpuUsage", cpuUsage)
        .set("memoryPressure", memoryPressure)
        .set("storageUsedPercent", storageUsedPercent)
        .set("storageAvailableGB", storageAvailableGB)
        .set("runningAppCount", runningAppCount)
        .set("topProcesses", topProcesses)
        .object();
}

std::optional<SystemSnapshot> SystemSnapshot::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    SystemSnapshot s{r.number("cpuUsage"),           r.number("memoryPressure"),   r.number("storageUsedPercent"),
                     r.number("storageAvailableGB"), r.int64("runningAppCount"), r.strings("topProcesses")};
    return r.finish(std::move(s));
}

QJsonObject ThresholdSnapshot::toJson() const {
    return json::Writer()
        .set("cpuThreshold", cpuThreshold)
        .set("memoryThreshold", memoryThreshold)
        .set("storageThreshold", storageThreshold)
        .set("expectedAppCount", expectedAppCount)
        .object();
}

std::optional<ThresholdSnapshot> ThresholdSnapshot::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    ThresholdSnapshot t{r.number("cpuThreshold"), r.number("memoryThreshold"), r.number("storageThreshold"),
                        r.int64("expectedAppCount")};
    return r.finish(std::move(t));
}

QJsonObject DiagnosticBundle::toJson() const {
    return json::Writer()
        .set("macOSVersion", macOSVersion)
        .set("macOSBuild", macOSBuild)
        .set("hardwareModel", hardwareModel)
        .set("cpuType", cpuType)
        .set("ramGB", ramGB)
        .set("locale", locale)
        .set("timezone", timezone)
        .set("tesmirVersion", tesmirVersion)
        .set("tesmirBuild", tesmirBuild)
        .set("activeProfileId", activeProfileId)
        .set("activeProfileName", activeProfileName)
        .set("grantedPermissions", grantedPermissions)
        .set("firstLaunchDate", firstLaunchDate)
        .set("sessionDuration", sessionDuration)
        .setRecords("recentLogs", recentLogs)
        .setRecords("recentErrors", recentErrors)
        .setRecords("stateSnapshots", stateSnapshots)
        .setRecord("logStats", logStats)
        .set("activeInsights", activeInsights)
        .setRecord("currentThresholds", currentThresholds)
        .setRecord("systemSnapshot", systemSnapshot)
        .set("bundleCreatedAt", bundleCreatedAt)
        .set("bundleVersion", bundleVersion)
        .object();
}

std::optional<DiagnosticBundle> DiagnosticBundle::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    DiagnosticBundle b;
    b.macOSVersion = r.string("macOSVersion");
    b.macOSBuild = r.string("macOSBuild");
    b.hardwareModel = r.string("hardwareModel");
    b.cpuType = r.string("cpuType");
    b.ramGB = r.int64("ramGB");
    b.locale = r.string("locale");
    b.timezone = r.string("timezone");
    b.tesmirVersion = r.string("tesmirVersion");
    b.tesmirBuild = r.string("tesmirBuild");
    b.activeProfileId = r.string("activeProfileId");
    b.activeProfileName = r.string("activeProfileName");
    b.grantedPermissions = r.strings("grantedPermissions");
    b.firstLaunchDate = r.optDate("firstLaunchDate");
    b.sessionDuration = r.number("sessionDuration");
    b.recentLogs = r.records<LogEntry>("recentLogs");
    b.recentErrors = r.records<LogEntry>("recentErrors");
    b.stateSnapshots = r.records<StateSnapshot>("stateSnapshots");
    b.logStats = r.record<LogStats>("logStats");
    b.activeInsights = r.strings("activeInsights");
    b.currentThresholds = r.record<ThresholdSnapshot>("currentThresholds");
    b.systemSnapshot = r.record<SystemSnapshot>("systemSnapshot");
    b.bundleCreatedAt = r.date("bundleCreatedAt");
    b.bundleVersion = r.string("bundleVersion");
    return r.finish(std::move(b));
}

std::optional<QByteArray> DiagnosticBundle::encodeJSON() const {
    auto bytes = json::encode(toJson(), json::Layout::pretty);
    if (!bytes) return std::nullopt;
    // A "/" can only occur inside a JSON string, so escaping every one keeps the document valid.
    bytes->replace("/", "\\/");
    return bytes;
}

std::vector<QString> DiagnosticBundle::detectGrantedPermissions(const FullDiskAccessProbe& probe) {
    if (probe.probe()) return {QStringLiteral("Full Disk Access")};
    return {};
}

SystemSnapshot DiagnosticBundle::captureSystemSnapshot(const Sources& sources) {
    SystemSnapshot s;
    if (const auto volume = volumeCapacity(sources.home)) {
        const qint64 total = std::max<qint64>(0, volume->totalBytes);
        const qint64 available = std::max<qint64>(0, volume->availableBytes);
        s.storageUsedPercent = total > 0 ? static_cast<double>(total - available) / static_cast<double>(total) : 0;
        s.storageAvailableGB = static_cast<double>(available) / kGiB;
    }
    if (sources.workspace) {
        const auto apps = sources.workspace->runningApplications();
        s.runningAppCount = static_cast<qint64>(apps.size());
        for (std::size_t i = 0; i < apps.size() && i < 5; ++i) {
            if (apps[i].localizedName) s.topProcesses.push_back(*apps[i].localizedName);
        }
    }
    s.cpuUsage = sources.cpuUsage ? sources.cpuUsage() : readCpuUsage();
    s.memoryPressure = sources.memoryPressure ? sources.memoryPressure() : readMemoryPressure();
    if (!std::isfinite(s.cpuUsage)) s.cpuUsage = 0;
    if (!std::isfinite(s.memoryPressure)) s.memoryPressure = 0;
    return s;
}

DiagnosticBundle DiagnosticBundle::collect(const DiagnosticProfile& profile,
                                           const std::vector<QString>& activeInsights, const Sources& sources) {
    DiagnosticBundle b;
    const DiagnosticSystemInfo info = sources.systemInfo ? sources.systemInfo() : readSystemInfo();
    QString version = sources.version;
    QString build = sources.build;
    if (version.isEmpty()) version = QCoreApplication::applicationVersion();
    if (build.isEmpty() && QCoreApplication::instance())
        build = QCoreApplication::instance()->property("applicationBuild").toString();
    b.tesmirVersion = version.isEmpty() ? QStringLiteral("Unknown") : version;
    b.tesmirBuild = build.isEmpty() ? QStringLiteral("Unknown") : build;

    TesmirLogger& logger = *sources.logger;
    b.recentLogs = logger.recentLogs(500);
    b.recentErrors = logger.recentErrors(50);
    b.stateSnapshots = logger.recentSnapshots(20);
    b.logStats = logger.logStats();

    b.systemSnapshot = captureSystemSnapshot(sources);

    logger.info(LogCategory::app, QStringLiteral("Diagnostic bundle created"),
                LogMetadata{{QStringLiteral("log_count"), QString::number(b.recentLogs.size())},
                            {QStringLiteral("error_count"), QString::number(b.recentErrors.size())},
                            {QStringLiteral("snapshot_count"), QString::number(b.stateSnapshots.size())}});

    b.macOSVersion = info.macOSVersion;
    b.macOSBuild = info.macOSBuild;
    b.hardwareModel = info.hardwareModel;
    b.cpuType = info.cpuType;
    b.ramGB = info.ramGB;
    b.locale = info.locale;
    b.timezone = info.timezone;
    b.activeProfileId = profile.id;
    b.activeProfileName = profile.displayName;
    if (sources.fullDiskAccessProbe) b.grantedPermissions = detectGrantedPermissions(*sources.fullDiskAccessProbe);
    if (sources.defaults) b.firstLaunchDate = sources.defaults->dateValue(QStringLiteral("firstLaunchDate"));
    const QDateTime now = sources.clock->now();
    b.sessionDuration = static_cast<double>(logger.sessionStartTime().msecsTo(now)) / 1000.0;
    b.activeInsights = activeInsights;
    b.currentThresholds = ThresholdSnapshot{profile.normalMemoryUsagePercent, profile.normalMemoryUsagePercent, 0.8,
                                            profile.expectedAppCount};
    b.bundleCreatedAt = now;
    b.bundleVersion = QStringLiteral("2.0");
    return b;
}

Task<DiagnosticBundle> collectDiagnosticBundle(DiagnosticProfile profile, std::vector<QString> activeInsights,
                                               DiagnosticBundle::Sources sources) {
    auto work = [profile = std::move(profile), insights = std::move(activeInsights),
                 sources = std::move(sources)](const CancelProbe&) {
        return DiagnosticBundle::collect(profile, insights, sources);
    };
    DiagnosticBundle bundle = co_await runOffMainCancellable(QoS::utility, std::move(work));
    co_return bundle;
}

}  // namespace tc
