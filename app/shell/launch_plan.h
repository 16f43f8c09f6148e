#pragma once

// How a run of the executable starts: the headless decision and the windowed launch plan as data.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tc {

class Clock;

inline constexpr const char* kHeadlessRunSwitch = "--run-scheduled-jobs";

// True when one element of `arguments` (the program path included) is exactly "--run-scheduled-jobs".
bool isHeadlessRun(const QStringList& arguments);
bool isHeadlessRun(int argc, const char* const* argv);

// The steps of a windowed launch.
enum class LaunchStep {
    accessoryPolicy,     // menu-bar mode stored: no taskbar presence from the start
    applyMenuBarMode,    // AppModeManager::apply
    loadDeviceDatabase,  // device database load
    startScheduler,      // run-on-launch tasks, then the 60 s timer
    startServices,       // developer API (when enabled), volume store, profile detection
    testNotification,
    testAlert,
    testDiskScan,
    firewallActivate,
    firewallDeactivate,
};

QString stepName(LaunchStep step);

struct PlannedStep {
    std::chrono::milliseconds delay;
    LaunchStep step;
    friend bool operator==(const PlannedStep&, const PlannedStep&) = default;
};

// The windowed launch plan in the order the launch callback schedules it. `storedAppMode` is the user
// default "appMode"; menu-bar steps are planned only for exactly "menuBar" and only with a tray host.
// Test switches count only as exact arguments; "--fw-deactivate" only without "--fw-activate".
std::vector<PlannedStep> windowedLaunchPlan(const QStringList& arguments, const std::optional<QString>& storedAppMode,
                                            bool trayAvailable = true);

// True for the one step that runs inside the launch callback itself; every other step is a task on the
// main thread (FIFO), after its delay.
bool runsInline(LaunchStep step);

// Runs a plan: inline steps now, zero-delay steps as queued main-thread tasks in plan order, delayed
// steps from `clock` timers. A step without a performer is skipped.
void runLaunchPlan(const std::vector<PlannedStep>& plan, Clock& clock,
                   const std::map<LaunchStep, std::function<void()>>& performers);

}  // namespace tc
