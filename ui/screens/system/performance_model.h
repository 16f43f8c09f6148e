#pragma once

// The performance screen's model: the states derived from the snapshots, the banner, the four signal
// cards, the action hints, the quick-win list, the process lists with their behaviour tags and
// memory/disk cross signals, the quit decision, the background services and the startup rows. Pure.

#include "cleanup/model/quick_win.h"
#include "cleanup/performance/performance_signals.h"
#include "diagnosis/dashboard/dashboard_changes.h"
#include "platform/workspace.h"
#include "telemetry/records/snapshot_records.h"
#include "ui/screens/common/own_application.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

class QuickWinEngine;
struct UserProfile;

struct PerformanceInputs {
    std::optional<MemoryTelemetry> memory;
    std::optional<CPUTelemetry> cpu;
    std::optional<StartupTelemetry> startup;
    std::optional<std::vector<RunningApp>> runningApps;
    std::optional<DiskTelemetry> disk;
    static PerformanceInputs from(const dashboard::SnapshotMap& snapshots);
};

// Per-core load: load1 / coreCount (coreCount > 0), else load1.
double perCoreLoad(const CPUTelemetry& cpu);
CPUStateLevel cpuStateOf(const std::optional<CPUTelemetry>& cpu);  // > 1.0 elevated, >= 0.7 active
MemoryStateLevel memoryStateOf(const std::optional<MemoryTelemetry>& memory);
double backgroundCPUPercent(const std::optional<CPUTelemetry>& cpu);
BackgroundLoadLevel backgroundStateOf(double percent);  // > 30 busy, >= 10 active
// The performance screen's bands: > 10 heavy, > 4 moderate.
StartupLoadLevel performanceStartupLoad(const std::optional<StartupTelemetry>& startup);

struct PerformanceStates {
    CPUStateLevel cpu = CPUStateLevel::normal;
    MemoryStateLevel memory = MemoryStateLevel::normal;
    double backgroundPercent = 0;
    BackgroundLoadLevel background = BackgroundLoadLevel::quiet;
    StartupLoadLevel startup = StartupLoadLevel::light;
    PerformanceState state;
};
PerformanceStates performanceStates(const PerformanceInputs& in);

enum class BannerLevelKind { monitoring, attention, normal };
struct BannerModel {
    BannerLevelKind level = BannerLevelKind::normal;
    QString title;
    QString subtitle;
    bool useRedStyling = false;
};
BannerModel bannerModel(const PerformanceState& state);

enum class SignalCardKind { cpu, memory, background, startup };
enum class CardLevel { normal, active, elevated, constrained, quiet, busy, light, moderate, heavy };
struct SignalCardModel {
    SignalCardKind kind;
    QString icon;
    QString title;
    QString stateLabel;
    CardLevel level;
    QString metric;
    QString description;
    bool emphasized = false;
};
std::vector<SignalCardModel> signalCards(const PerformanceInputs& in, const PerformanceStates& s);

enum class HintAction { topConsumers, backgroundServices, startupItems, activityMonitor };
struct HintModel {
    QString title;
    QString subtitle;
    QString icon;
    HintAction action;
};
// At most three. The system-monitor hint only while `monitorAvailable`.
std::vector<HintModel> actionHints(const PerformanceStates& s, bool monitorAvailable);

// Memory, CPU and startup quick wins of the engine, at most five.
std::vector<QuickWin> performanceQuickWins(const PerformanceInputs& in, const QuickWinEngine& engine,
                                           const UserProfile& profile);

std::optional<ProcessBehavior> processBehavior(const ProcessUsage& process);

struct MemoryDiskCrossSignal {
    QString name;
    double memoryMB = 0;
    QString diskSize;
    QString hint;
};
std::vector<MemoryDiskCrossSignal> memoryDiskCrossSignals(const PerformanceInputs& in);
bool crossSignalMatches(const MemoryDiskCrossSignal& signal, const ProcessUsage& process);

// The quit of a process row: the running application with the row's pid (never this application), as a
// quit-app quick win for the pre-flight sheet; none when the row may not be quit. `fromMemoryList`: the
// row's value is megabytes (else a CPU share, and no memory figure is claimed).
std::optional<QuickWin> quitQuickWin(const ProcessUsage& process, bool fromMemoryList,
                                     const std::vector<WorkspaceApplication>& running, const OwnApplication& own,
                                     const QDateTime& now);

struct BackgroundServices {
    enum class Kind { unavailable, none, list } kind = Kind::unavailable;
    std::vector<RunningApp> rows;  // at most five
    qint64 more = 0;
};
// Linux has no active application, so every running application counts as not active.
BackgroundServices backgroundServices(const std::optional<std::vector<RunningApp>>& apps);

QString startupImpactWord(StartupItem::StartupSource source);  // "Medium", "Low", "High" in the interface language
// Essential: an item of the desktop session itself (its desktop-entry id or unit, or a program of the system's own
// such as the sound server); else optional for autostart entries and user services, uncommon for the rest.
ProcessClassification startupItemClassification(const StartupItem& item);

}  // namespace tc
