#pragma once

// The applications screen's figures and lists, worked out from the telemetry snapshots and the current
// profile: process tables, one row per running application (matched to its memory and CPU processes),
// background processes, the application-count level, the summary line, idle applications, the resource
// summary, the heavy total and the quick-win list. Pure: no I/O, no widgets.

#include "cleanup/model/quick_win.h"
#include "cleanup/policy/policy_rules.h"
#include "diagnosis/policy/optimization_policy.h"
#include "diagnosis/profiles/user_profile.h"
#include "telemetry/records/snapshot_records.h"
#include "ui/screens/common/own_application.h"
#include "ui/screens/dashboard/dashboard_model.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tc {

// One running application as its row shows it.
struct AppUsageRow {
    QUuid id = QUuid::createUuid();
    QString name;
    std::optional<QString> bundleIdentifier;
    std::optional<qint32> pid;
    QString memoryText;
    QString cpuText;
    double sortValue = 0;  // MB of the matched memory process; 0 without one
    std::optional<QString> uptime;
    ResourceLevel resourceLevel = ResourceLevel::normal;
};

// One background process as its row shows it.
struct ProcessUsageRow {
    QUuid id = QUuid::createUuid();
    QString name;
    qint32 pid = 0;
    QString memoryText;
    QString cpuText;
};

// The four lookup tables of the process lists. By name the first process of a name wins.
struct ProcessTables {
    std::map<qint32, ProcessUsage> memoryByPid;
    std::map<qint32, ProcessUsage> cpuByPid;
    std::map<QString, ProcessUsage> memoryByName;
    std::map<QString, ProcessUsage> cpuByName;

    static ProcessTables build(const std::vector<ProcessUsage>& memory, const std::vector<ProcessUsage>& cpu);
};

// "—" without a process or value (or a non-finite value); else the value written "%.0f", a blank and the unit.
QString usageText(const ProcessUsage* process);

// The level of a memory figure against the policy's threshold T (M = the figure's whole megabytes):
// >= 2T critical, >= T heavy, >= T/2 elevated, else normal. NaN counts as 0; beyond the 64-bit range saturates.
ResourceLevel levelForMegabytes(double megabytes, qint64 thresholdMB);

// The row of a running application: memory and CPU matched independently, by pid first, else by name.
AppUsageRow makeAppRow(const RunningApp& app, const ProcessTables& tables, const OptimizationPolicy& policy,
                       const QDateTime& now);
// The row of a background process; its CPU figure comes from the CPU-by-pid table only.
ProcessUsageRow makeProcessRow(const ProcessUsage& process, const std::map<qint32, ProcessUsage>& cpuByPid);

// The level badge: its fixed English label, whether it carries the warning symbol, and its colour.
QString levelBadgeLabel(ResourceLevel level);  // "" for normal
QColor levelColor(ResourceLevel level, const DSColors& colors);
// The hint line of a heavy row: "apps.hintHighMemory" above 500.0 MB, else "apps.hintHighCPU" for critical,
// else "apps.hintElevated".
QString heavyHintKey(const AppUsageRow& row);

// True when the row may offer a quit: it has a bundle identifier, and neither that identifier nor the
// row's process is this application's own.
bool canOfferQuit(const AppUsageRow& row, const OwnApplication& own);

// The memory quick wins first, then the CPU ones, at most three in all.
std::vector<QuickWin> limitQuickWins(std::vector<QuickWin> memoryWins, const std::vector<QuickWin>& cpuWins);

// What the screen is computed from.
struct ApplicationsInput {
    std::optional<MemoryTelemetry> memory;
    std::optional<CPUTelemetry> cpu;
    std::optional<std::vector<RunningApp>> runningApps;
    UserProfile profile;
    OptimizationPolicy policy;
    QDateTime now;
    OwnApplication own;

    // The three payloads taken from the snapshots (each when present and of its domain).
    static ApplicationsInput fromSnapshots(const std::map<Domain, TelemetrySnapshot>& snapshots);
    // Leaves out the applications and processes of `pids`: processes this program saw end after it asked them to
    // quit, still in snapshots taken before.
    void dropEnded(const std::set<qint32>& pids);
};

// Everything the screen shows, computed once per evaluation.
struct ApplicationsModel {
    std::vector<AppUsageRow> appRows;       // largest memory first (stable)
    std::vector<AppUsageRow> heavyAppRows;  // heavy and critical
    std::vector<AppUsageRow> normalApps;    // normal and elevated
    std::vector<AppUsageRow> idleAppRows;
    std::vector<ProcessUsageRow> backgroundProcessRows;  // at most 5

    int appCountLevel = 0;  // 0, 1, 2
    StatusTint appCountTint = StatusTint::success;
    QString appCountLabel;
    QString runningSummaryText;

    QString memoryValueText;
    QString memoryDetailText;
    QString cpuValueText;
    StatusTint cpuLoadTint = StatusTint::textSecondary;
    QString energyLevelText;
    StatusTint energyLevelTint = StatusTint::success;
    double memoryFraction = 0;  // 0...1
    QString heavyAppsUsageText;

    static ApplicationsModel build(const ApplicationsInput& input);
};

// True when the row would be quit by "quit unused": not this application, running an hour or more,
// CPU text "—" or below 1 %, level normal.
bool isIdleRow(const AppUsageRow& row, const OwnApplication& own);

}  // namespace tc
