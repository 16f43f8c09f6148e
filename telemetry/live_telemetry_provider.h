#pragma once

// The provider of live telemetry on Linux: every pass reads /proc, /sys, the home volume and the
// user's desktop and autostart folders, off the main thread, and hands the eight snapshots to the
// main thread in the fixed order.

#include "platform/clock.h"
#include "telemetry/linux/application_cpu_history.h"
#include "telemetry/linux/cpu_collector.h"
#include "telemetry/linux/disk_collector.h"
#include "telemetry/linux/linux_system.h"
#include "telemetry/telemetry_providing.h"

#include <QStringList>

#include <chrono>
#include <memory>

namespace tc {

// Where and how a provider reads the machine.
struct LiveTelemetryConfig {
    LinuxRoots roots;
    LinuxSystemInfo info;
    QString home;                 // the volume of this folder is measured
    QString configHome;           // $XDG_CONFIG_HOME (autostart, systemd/user)
    QStringList configDirs;       // $XDG_CONFIG_DIRS
    QStringList dataFolders;      // $XDG_DATA_HOME then $XDG_DATA_DIRS (their "applications")
    QString systemUnitFolder;     // <etc>/systemd/user
    QStringList currentDesktops;  // $XDG_CURRENT_DESKTOP (for OnlyShowIn/NotShowIn of autostart entries)
    QString language;             // for Name[<language>] of desktop entries; empty: Name
    std::shared_ptr<StorageHistoryProviding> history = std::make_shared<NoStorageHistory>();
    std::shared_ptr<CpuSampleTable> cpuSamples;  // null: the application-wide table
    // Where each pass adds the applications' processor time; null: the application-wide history.
    std::shared_ptr<ApplicationCpuHistory> cpuHistory;
    Clock* clock = nullptr;                      // null: Clock::system()
    // The busy share of a provider's first pass is measured over this long (later passes measure from the previous
    // pass); 0: the first pass has none.
    std::chrono::milliseconds firstCpuSample{250};

    // The running machine and the current user's folders (HOME and XDG_* of the process).
    static LiveTelemetryConfig system();
};

class LiveTelemetryProvider final : public TelemetryProviding {
public:
    explicit LiveTelemetryProvider(LiveTelemetryConfig config = LiveTelemetryConfig::system());
    ~LiveTelemetryProvider() override;

    // One collection pass (see TelemetryProviding). Collectors run on the utility pool; the
    // provider's own state (previous disk reading, network sample and peaks) changes on the main
    // thread in one locked step per domain and pass. A pass still running when the provider is
    // destroyed finishes on the state it shares.
    Task<std::vector<TelemetrySnapshot>> fetchSnapshots() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A few lines describing one pass, for the interim program's output.
QString describePass(const std::vector<TelemetrySnapshot>& snapshots);

}  // namespace tc
