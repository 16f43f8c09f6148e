#include "core/diagnostics/diagnostic_bundle.h"

#include "core/diagnostics/system_info.h"
#include "core/json_fields.h"
#include "core/logger.h"
#include "core/permissions/permission_platform.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/volume_space.h"
#include "platform/workspace.h"

#include <QCoreApplication>
#include <QVariant>

#include <cmath>

namespace tc {

namespace {

constexpr double kGiB = 1073741824.0;

const auto kSystemSnapshotFields = json::fields(json::field("cpuUsage", &SystemSnapshot::cpuUsage),
                                                json::field("memoryPressure", &SystemSnapshot::memoryPressure),
                                                json::field("storageUsedPercent", &SystemSnapshot::storageUsedPercent),
                                                json::field("storageAvailableGB", &SystemSnapshot::storageAvailableGB),
                                                json::field("runningAppCount", &SystemSnapshot::runningAppCount),
                                                json::field("topProcesses", &SystemSnapshot::topProcesses));

const auto kThresholdSnapshotFields =
    json::fields(json::field("cpuThreshold", &ThresholdSnapshot::cpuThreshold),
                 json::field("memoryThreshold", &ThresholdSnapshot::memoryThreshold),
                 json::field("storageThreshold", &ThresholdSnapshot::storageThreshold),
                 json::field("expectedAppCount", &ThresholdSnapshot::expectedAppCount));

const auto kDiagnosticBundleFields =
    json::fields(json::field("macOSVersion", &DiagnosticBundle::macOSVersion),
                 json::field("macOSBuild", &DiagnosticBundle::macOSBuild),
                 json::field("hardwareModel", &DiagnosticBundle::hardwareModel),
                 json::field("cpuType", &DiagnosticBundle::cpuType), json::field("ramGB", &DiagnosticBundle::ramGB),
                 json::field("locale", &DiagnosticBundle::locale), json::field("timezone", &DiagnosticBundle::timezone),
                 json::field("tesmirVersion", &DiagnosticBundle::tesmirVersion),
                 json::field("tesmirBuild", &DiagnosticBundle::tesmirBuild),
                 json::field("activeProfileId", &DiagnosticBundle::activeProfileId),
                 json::field("activeProfileName", &DiagnosticBundle::activeProfileName),
                 json::field("grantedPermissions", &DiagnosticBundle::grantedPermissions),
                 json::field("firstLaunchDate", &DiagnosticBundle::firstLaunchDate),
                 json::field("sessionDuration", &DiagnosticBundle::sessionDuration),
                 json::field("recentLogs", &DiagnosticBundle::recentLogs),
                 json::field("recentErrors", &DiagnosticBundle::recentErrors),
                 json::field("stateSnapshots", &DiagnosticBundle::stateSnapshots),
                 json::field("logStats", &DiagnosticBundle::logStats),
                 json::field("activeInsights", &DiagnosticBundle::activeInsights),
                 json::field("currentThresholds", &DiagnosticBundle::currentThresholds),
                 json::field("systemSnapshot", &DiagnosticBundle::systemSnapshot),
                 json::field("bundleCreatedAt", &DiagnosticBundle::bundleCreatedAt),
                 json::field("bundleVersion", &DiagnosticBundle::bundleVersion));

}  // namespace

QJsonObject SystemSnapshot::toJson() const { return json::encodeFields(*this, kSystemSnapshotFields); }

std::optional<SystemSnapshot> SystemSnapshot::fromJson(const QJsonObject& object)
{
    return json::decodeFields<SystemSnapshot>(object, kSystemSnapshotFields);
}

QJsonObject ThresholdSnapshot::toJson() const { return json::encodeFields(*this, kThresholdSnapshotFields); }

std::optional<ThresholdSnapshot> ThresholdSnapshot::fromJson(const QJsonObject& object)
{
    return json::decodeFields<ThresholdSnapshot>(object, kThresholdSnapshotFields);
}

QJsonObject DiagnosticBundle::toJson() const { return json::encodeFields(*this, kDiagnosticBundleFields); }

std::optional<DiagnosticBundle> DiagnosticBundle::fromJson(const QJsonObject& object)
{
    return json::decodeFields<DiagnosticBundle>(object, kDiagnosticBundleFields);
}

std::optional<QByteArray> DiagnosticBundle::encodeJSON() const
{
    auto bytes = json::encode(toJson(), json::Layout::pretty);
    if (!bytes) return std::nullopt;
    // A "/" can only occur inside a JSON string, so escaping every one keeps the document valid.
    bytes->replace("/", "\\/");
    return bytes;
}

std::vector<QString> DiagnosticBundle::detectGrantedPermissions(const FullDiskAccessProbe& probe)
{
    // What the probe tells on this system: that the files of the home folder can be listed (no other grant exists).
    if (probe.probe()) return {QStringLiteral("Home folder readable")};
    return {};
}

SystemSnapshot DiagnosticBundle::captureSystemSnapshot(const Sources& sources)
{
    SystemSnapshot s;
    if (const auto volume = readVolumeSpace(sources.home)) {
        s.storageUsedPercent = usedShareOf(volume->usedBytes, volume->availableBytes);  // as df's "Use%"
        s.storageAvailableGB = static_cast<double>(std::max<qint64>(0, volume->availableBytes)) / kGiB;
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

DiagnosticBundle DiagnosticBundle::collect(const DiagnosticProfile& profile, const std::vector<QString>& activeInsights,
                                           const Sources& sources)
{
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
                                               DiagnosticBundle::Sources sources)
{
    auto work = [profile = std::move(profile), insights = std::move(activeInsights), sources = std::move(sources)](
                    const CancelProbe&) { return DiagnosticBundle::collect(profile, insights, sources); };
    DiagnosticBundle bundle = co_await runOffMainCancellable(QoS::utility, std::move(work));
    co_return bundle;
}

}  // namespace tc
