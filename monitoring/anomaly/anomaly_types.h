#pragma once

// The vocabulary of detected anomalies and explained insights. Plain values held in memory only (no
// encoded form).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace tc {

enum class AnomalyType { cpuHigh, memoryPressure, storageLow, networkAnomaly, highUpload };
// Raw values are the case names ("cpuHigh", ...). Conversion is exact and case-sensitive.
QString rawValue(AnomalyType type);
std::optional<AnomalyType> anomalyTypeFromRaw(const QString& raw);
const std::vector<AnomalyType>& allAnomalyTypes();

// Integer raw values 0...3, ordered by raw value.
enum class AnomalySeverity { low = 0, medium = 1, high = 2, critical = 3 };
enum class InsightPriority { low = 0, medium = 1, high = 2, critical = 3 };
std::optional<AnomalySeverity> anomalySeverityFromRaw(qint64 raw);
std::optional<InsightPriority> insightPriorityFromRaw(qint64 raw);
constexpr int rawValue(AnomalySeverity s) { return int(s); }
constexpr int rawValue(InsightPriority p) { return int(p); }

// No raw values.
enum class InsightSeverity { info, warning, error };

enum class SystemMetric {
    cpuUsage,
    memoryPressure,
    memoryUsed,
    storageUsed,
    storageGrowth,
    networkDown,
    networkUp,
    batteryLevel,
    batteryDrain,
    bootTime,
    temperature
};
// "cpu_usage", "memory_pressure", ...
QString rawValue(SystemMetric metric);
std::optional<SystemMetric> systemMetricFromRaw(const QString& raw);

enum class CausalInsightType {
    cpuHigh,
    cpuSustained,
    memoryPressure,
    memoryLeak,
    thermalThrottling,
    storageLow,
    storageCritical,
    storageGrowthFast,
    largeCaches,
    networkAnomaly,
    highUpload,
    newDevice,
    unusualDestination,
    batteryDrain,
    batteryHealth,
    highEnergyApp,
    slowBoot,
    highImpactStartup,
    unusedPermission,
    recentCameraUse
};
// "cpu_high", "memory_leak", ...
QString rawValue(CausalInsightType type);
std::optional<CausalInsightType> causalInsightTypeFromRaw(const QString& raw);
const std::vector<CausalInsightType>& allCausalInsightTypes();
// The fixed English title ("High CPU Usage", "Large Caches", ...).
QString title(CausalInsightType type);

struct SuggestedAction {
    enum class SafetyLevel { safe, requiresConfirmation, destructive };
    // What the action does; every case carries one text.
    struct ActionType {
        enum class Case { navigate, quitApp, cleanCache, openSystemSettings, custom };
        Case kind = Case::custom;
        QString text;  // to / bundleId / path / pane / id
        static ActionType navigate(QString to) { return {Case::navigate, std::move(to)}; }
        static ActionType quitApp(QString bundleId) { return {Case::quitApp, std::move(bundleId)}; }
        static ActionType cleanCache(QString path) { return {Case::cleanCache, std::move(path)}; }
        static ActionType openSystemSettings(QString pane) { return {Case::openSystemSettings, std::move(pane)}; }
        static ActionType custom(QString id) { return {Case::custom, std::move(id)}; }
        friend bool operator==(const ActionType&, const ActionType&) = default;
    };

    QString title;
    ActionType type;
    SafetyLevel safetyLevel = SafetyLevel::safe;
    friend bool operator==(const SuggestedAction&, const SuggestedAction&) = default;
};

// One out-of-range measurement. Equal when the ids are equal.
struct Anomaly {
    QUuid id;
    AnomalyType type = AnomalyType::cpuHigh;
    SystemMetric metric = SystemMetric::cpuUsage;
    double currentValue = 0;
    double threshold = 0;
    AnomalySeverity severity = AnomalySeverity::low;
    QDateTime detectedAt;
    std::optional<QString> relatedProcess;
    bool isExpectedForProfile = false;
    friend bool operator==(const Anomaly& a, const Anomaly& b) { return a.id == b.id; }
};

// One explained finding. Equal when the ids are equal.
struct CausalInsight {
    QUuid id;
    QDateTime timestamp;
    InsightPriority priority = InsightPriority::low;
    InsightSeverity severity = InsightSeverity::info;
    CausalInsightType type = CausalInsightType::cpuHigh;
    QString observation;
    QString cause;
    QString impact;
    std::optional<SuggestedAction> suggestedAction;
    SystemMetric metric = SystemMetric::cpuUsage;
    double currentValue = 0;
    double threshold = 0;
    QStringList relatedProcesses;
    std::optional<QString> profileContext;
    friend bool operator==(const CausalInsight& a, const CausalInsight& b) { return a.id == b.id; }
};

}  // namespace tc
