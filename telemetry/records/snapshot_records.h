#include "core/looked_up_text.h"
#pragma once

// The payloads of one collection pass, one record per domain, and the snapshot that carries one of
// them. Plain immutable values: a newer pass makes new records.

#include "core/looked_up_text.h"
#include "telemetry/records/domain_records.h"
#include "telemetry/records/folder_records.h"
#include "telemetry/records/process_records.h"
#include "telemetry/records/thermal_records.h"

#include <QDateTime>
#include <QJsonObject>
#include <vector>
#include <QMap>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace tc {

// One entry of the storage growth history: passed through by the disk collector, never read here.
struct StorageHistory {
    QDateTime timestamp;
    qint64 freeBytes = 0;
    QMap<QString, qint64> folderSizes;  // folder path -> size in bytes

    friend bool operator==(const StorageHistory&, const StorageHistory&) = default;
};

// A workflow found by the storage scan. Defined by the storage area; telemetry only carries shared
// references to it, so that it never depends on that area.
struct DetectedWorkflow;
using DetectedWorkflowRef = std::shared_ptr<const DetectedWorkflow>;

// The storage payload (not coded to JSON).
struct DiskTelemetry {
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;  // the space the user can still write (blocks reserved for root are not free to them)
    // The space in use as the volume counts it (its size less its free blocks, as df shows it); absent where only
    // the size and the free space are known.
    std::optional<qint64> usedBytes;
    std::vector<FolderSize> largestFolders;
    std::map<FolderCategory, std::vector<FolderSize>> categorizedFolders;
    std::optional<qint64> previousFreeBytes;
    std::optional<QDateTime> previousMeasureTime;
    std::vector<GrowthSource> growthSources;
    std::optional<StorageHistory> history7Days;
    std::optional<StorageHistory> history30Days;
    std::vector<DetectedWorkflowRef> detectedWorkflows;
    // Why the volume's sizes are 0 ("Home volume size unavailable."); absent when they were read. english() for the
    // log and reports, shown() for the screen (as every looked-up text of these records).
    std::optional<LookedUpText> unavailableReason;

    // The list kept for `category` in categorizedFolders when there is an entry (even an empty
    // one); otherwise the folders of largestFolders of that category, in order.
    std::vector<FolderSize> folders(FolderCategory category) const;
    // Sum of sizeBytes of the cache and build-artifact folders of largestFolders (saturating).
    qint64 regeneratableBytes() const;
    // usedBytes, else totalBytes - freeBytes (0 when negative or overflowing).
    qint64 used() const;
    // used() / (used() + freeBytes), as df's "Use%"; 0 when both are 0.
    double usedShare() const;
    // freeBytes / (used() + freeBytes): the share the user can still write; 0 when both are 0.
    double freeShare() const;
    // Localisation key for the free share: "storage.statusUnknown" when totalBytes <= 0;
    // "storage.statusHealthy" above 0.2; "storage.statusAdequate" above 0.1; else
    // "storage.statusAttention".
    QString statusKey() const;
    // The localised text of statusKey().
    QString statusText() const;
};

enum class MemoryPressureLevel { nominal, warn, critical };

// "nominal", "warn", "critical".
QString rawText(MemoryPressureLevel level);
std::optional<MemoryPressureLevel> memoryPressureLevelFromRawText(const QString& text);

// Why memory values are absent; each text present only when its value could not be read.
struct MemoryUnavailableReasons {
    std::optional<LookedUpText> compressed;
    std::optional<LookedUpText> swapUsed;
    std::optional<LookedUpText> pressure;
    std::optional<LookedUpText> perProcess;
    // The free/used figures could not be read (they are then 0 and mean "unknown").
    std::optional<LookedUpText> usage;

    friend bool operator==(const MemoryUnavailableReasons&, const MemoryUnavailableReasons&) = default;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<MemoryUnavailableReasons> fromJson(const QJsonObject& object);
};

struct MemoryTelemetry {
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
    qint64 usedBytes = 0;
    std::vector<ProcessUsage> topProcesses;
    std::optional<qint64> compressedBytes;
    std::optional<qint64> swapUsedBytes;
    std::optional<MemoryPressureLevel> pressureLevel;
    MemoryUnavailableReasons unavailableReasons;

    // The level the diagnosis uses: nominal/warn pass through; critical stays critical only with
    // swap in use (else warn); without a level it is judged from swap and compressed memory.
    MemoryPressureLevel effectivePressure() const;
    // First entry of topProcesses that has a value.
    std::optional<ProcessUsage> topProcess() const;
    // Sum of the present (finite) values among the first n entries (n < 0 counts as 0).
    double topCombinedValue(qint64 n) const;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<MemoryTelemetry> fromJson(const QJsonObject& object);
};

struct CPUTelemetry {
    double load1 = 0;  // load averages: runnable and waiting tasks, not a share of time
    double load5 = 0;
    double load15 = 0;
    qint64 coreCount = 0;
    // The share of processor time spent busy since the previous reading (busy / total of /proc/stat, 0...100, as
    // top and mpstat give it); absent when it could not be measured.
    std::optional<double> busyPercent;
    std::vector<ProcessUsage> topProcesses;

    std::optional<ProcessUsage> topProcess() const;
    // userApp entries, heaviest first (stable).
    std::vector<ProcessUsage> userAppProcesses() const;
    // systemDaemon and helper entries, heaviest first (stable).
    std::vector<ProcessUsage> backgroundProcesses() const;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<CPUTelemetry> fromJson(const QJsonObject& object);
};

struct NetworkTelemetry {
    double downRateBytesPerSec = 0;
    double upRateBytesPerSec = 0;
    std::optional<double> totalReceivedBytes;
    std::optional<double> totalSentBytes;
    std::optional<double> peakDownRate;
    std::optional<double> peakUpRate;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<NetworkTelemetry> fromJson(const QJsonObject& object);
};

struct AppsTelemetry {
    std::vector<RunningApp> runningApps;

    // First entry whose isActive is true.
    std::optional<RunningApp> activeApp() const;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<AppsTelemetry> fromJson(const QJsonObject& object);
};

struct EnergyTelemetry {
    bool isAvailable = false;
    std::optional<ThermalTelemetry> thermalData;
    LookedUpText detail;  // the temperatures in a sentence, or why there are none

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<EnergyTelemetry> fromJson(const QJsonObject& object);
};

struct BatteryTelemetry {
    bool isAvailable = false;
    std::optional<qint64> currentCapacity;
    std::optional<qint64> maxCapacity;
    std::optional<qint64> designCapacity;
    // The unit of maxCapacity and designCapacity as the battery reports them: "mWh" (energy) or "mAh"
    // (charge); absent when not known.
    std::optional<QString> capacityUnit;
    std::optional<qint64> cycleCount;
    std::optional<qint64> healthPercentage;
    bool isCharging = false;
    bool isPluggedIn = false;
    std::optional<qint64> timeToEmpty;
    std::optional<qint64> timeToFull;
    std::optional<LookedUpText> unavailableReason;

    // "45m remaining", "1h 5m to full" (time to full only while charging); absent without a
    // matching estimate. Negative minutes count as 0.
    std::optional<QString> timeRemainingText() const;

    // The record for a machine without a battery ("No battery detected").
    static const BatteryTelemetry& unavailable();

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<BatteryTelemetry> fromJson(const QJsonObject& object);
};

struct StartupTelemetry {
    std::vector<StartupItem> items;
    bool isAvailable = true;
    std::optional<LookedUpText> unavailableReason;

    // JSON form (see the notes at the end of this header).
    QJsonObject toJson() const;
    static std::optional<StartupTelemetry> fromJson(const QJsonObject& object);
};

// One domain's payload; the alternative's index is the domain's position (disk 0 ... startup 7).
using TelemetrySnapshot = std::variant<DiskTelemetry, MemoryTelemetry, CPUTelemetry, NetworkTelemetry, AppsTelemetry,
                                       EnergyTelemetry, BatteryTelemetry, StartupTelemetry>;

// The domain whose payload the snapshot carries.
Domain domainOf(const TelemetrySnapshot& snapshot);

// JSON forms of the coded payloads (all but DiskTelemetry): one member per field keyed by its name,
// absent optionals left out, enumerations by raw text. A non-finite double is written as given, so
// json::encode refuses the document. Decoding fails on a missing/null required member, a wrong type
// or an unknown enumeration text. MemoryUnavailableReasons is always written (an empty object
// without reasons).

}  // namespace tc
