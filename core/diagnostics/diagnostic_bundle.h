#pragma once

// The diagnostic bundle: what support needs to understand a problem (system, application version, profile, recent
// log, statistics, state snapshots, thresholds, storage and running applications), its JSON form, its plain-text
// report and its zip archive.
//
// Collection reads only what it is given: the profile and the insight titles are copied on the main thread by the
// caller (they are main-thread state); the rest comes from the injected logger, workspace, probe, defaults, clock
// and system readers. Collection and export block while they read and run zip: run them off the main thread
// (collectDiagnosticBundle / exportDiagnosticBundle do).

#include "core/log_entry.h"
#include "core/state_snapshot.h"
#include "platform/async.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

class Clock;
class CommandRunning;
class FullDiskAccessProbe;
class TesmirLogger;
class UserDefaults;
class Workspace;

struct SystemSnapshot {
    double cpuUsage = 0;            // fraction of 1
    double memoryPressure = 0;      // fraction of 1
    double storageUsedPercent = 0;  // fraction of 1 despite its name
    double storageAvailableGB = 0;
    qint64 runningAppCount = 0;
    std::vector<QString> topProcesses;

    friend bool operator==(const SystemSnapshot&, const SystemSnapshot&) = default;
    QJsonObject toJson() const;
    static std::optional<SystemSnapshot> fromJson(const QJsonObject& object);
};

struct ThresholdSnapshot {
    double cpuThreshold = 0;
    double memoryThreshold = 0;
    double storageThreshold = 0.8;
    qint64 expectedAppCount = 0;

    friend bool operator==(const ThresholdSnapshot&, const ThresholdSnapshot&) = default;
    QJsonObject toJson() const;
    static std::optional<ThresholdSnapshot> fromJson(const QJsonObject& object);
};

// The current profile as collection needs it, copied by the caller on the main thread.
struct DiagnosticProfile {
    QString id;
    QString displayName;
    qint64 expectedAppCount = 0;
    double normalMemoryUsagePercent = 0;
};

// Facts about the running system (Linux sources; see system_info.h).
struct DiagnosticSystemInfo {
    QString macOSVersion;   // PRETTY_NAME of os-release
    QString macOSBuild;     // kernel release
    QString hardwareModel;  // DMI product name, else the device tree's model; "" when neither is readable
    QString cpuType;        // the processor's name ("AMD Ryzen 7 5800X 8-Core Processor", "ARM Cortex-A72")
    qint64 ramGB = 0;
    QString locale;
    QString timezone;
};

struct DiagnosticBundle {
    QString macOSVersion;
    QString macOSBuild;
    QString hardwareModel;
    QString cpuType;
    qint64 ramGB = 0;
    QString locale;
    QString timezone;
    QString tesmirVersion;
    QString tesmirBuild;
    QString activeProfileId;
    QString activeProfileName;
    std::vector<QString> grantedPermissions;
    std::optional<QDateTime> firstLaunchDate;
    double sessionDuration = 0;
    std::vector<LogEntry> recentLogs;
    std::vector<LogEntry> recentErrors;
    std::vector<StateSnapshot> stateSnapshots;
    LogStats logStats;
    std::vector<QString> activeInsights;
    ThresholdSnapshot currentThresholds;
    SystemSnapshot systemSnapshot;
    QDateTime bundleCreatedAt;
    QString bundleVersion = QStringLiteral("2.0");

    // What collection reads besides the caller's copies. Everything must outlive the call.
    struct Sources {
        TesmirLogger* logger = nullptr;
        const Workspace* workspace = nullptr;
        const FullDiskAccessProbe* fullDiskAccessProbe = nullptr;
        UserDefaults* defaults = nullptr;
        const Clock* clock = nullptr;
        QString home;                                      // its volume is measured
        std::function<DiagnosticSystemInfo()> systemInfo;  // default: readSystemInfo()
        std::function<double()> cpuUsage;                  // default: busy share of /proc/stat (readCpuUsage)
        std::function<double()> memoryPressure;            // default: 1 - MemAvailable/MemTotal from /proc
        // Empty: QCoreApplication::applicationVersion() and the application's "applicationBuild" property (both
        // set by the application at launch); "Unknown" when those are empty too.
        QString version;
        QString build;
    };

    // Gathers a bundle. Blocks for four reads on the logger's queue: never call it on that queue. Logs "Diagnostic
    // bundle created" (INFO, APP) afterwards, so the entry is never inside this bundle. Cannot fail.
    static DiagnosticBundle collect(const DiagnosticProfile& profile, const std::vector<QString>& activeInsights,
                                    const Sources& sources);

    // Storage of the home volume and the running applications (count, first five names in workspace order,
    // nameless ones skipped). cpuUsage and memoryPressure come from the sources' readers.
    static SystemSnapshot captureSystemSnapshot(const Sources& sources);
    // ["Full Disk Access"] when the probe grants it, else empty.
    static std::vector<QString> detectGrantedPermissions(const FullDiskAccessProbe& probe);

    QJsonObject toJson() const;
    static std::optional<DiagnosticBundle> fromJson(const QJsonObject& object);

    // UTF-8 JSON: pretty-printed, keys sorted at every level, dates ISO 8601, "/" written as "\/". None when
    // encoding fails (a non-finite number).
    std::optional<QByteArray> encodeJSON() const;

    // The text of summary.txt (lines joined by "\n", no final line feed except after an empty snapshot section).
    QString textReport() const;
    // The block of one snapshot in the report.
    static QString snapshotSummary(const StateSnapshot& snapshot);

    // Writes diagnostic.json and summary.txt into "TesmirDiagnostic_<seconds>" inside `tempDir` and zips them into
    // "TesmirDiagnostic_<seconds>.zip" beside it with /usr/bin/zip (stdin /dev/null, own process group, 120 s
    // time-out), then moves the archive into `keepDir` (made 0700 when missing), which outlives the temporary
    // folder. Returns the kept archive's path; none when encoding fails (nothing created, nothing logged) or when
    // a step fails, zip exits non-zero or leaves no archive, or the archive cannot be moved ("Failed to create
    // diagnostic zip" logged, ERROR, APP). The working folder is removed after a success.
    std::optional<QString> exportZip(const QString& tempDir, const QString& keepDir, CommandRunning& runner,
                                     const Clock& clock, TesmirLogger& logger) const;
};

// Duration text of the report: "42m", "2h 5m".
QString diagnosticDurationText(double seconds);

// collect() on the utility pool; the awaiting task resumes on the main thread with the bundle.
Task<DiagnosticBundle> collectDiagnosticBundle(DiagnosticProfile profile, std::vector<QString> activeInsights,
                                               DiagnosticBundle::Sources sources);

// exportZip() on the utility pool; resumes on the main thread with the archive path or none.
Task<std::optional<QString>> exportDiagnosticBundle(std::shared_ptr<const DiagnosticBundle> bundle, QString tempDir,
                                                    QString keepDir, CommandRunning* runner, const Clock* clock,
                                                    TesmirLogger* logger);

}  // namespace tc
