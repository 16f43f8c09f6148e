#include "telemetry/live_telemetry_provider.h"

#include "platform/cpu_times.h"
#include "platform/paths.h"
#include "telemetry/empty_telemetry_pass.h"
#include "telemetry/linux/apps_collector.h"
#include "telemetry/linux/memory_collector.h"
#include "telemetry/linux/network_collector.h"
#include "telemetry/linux/power_supply.h"
#include "telemetry/linux/startup_collector.h"
#include "telemetry/linux/thermal_sensors.h"

#include <QLocale>

#include <array>
#include <mutex>
#include <thread>

namespace tc {

namespace {

QStringList environmentFolders(const char* name, const QString& fallback)
{
    QStringList folders;
    for (const QString& f : qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (f.startsWith(QLatin1Char('/'))) folders.append(f);
    }
    return folders.isEmpty() ? fallback.split(QLatin1Char(':')) : folders;
}

}  // namespace

LiveTelemetryConfig LiveTelemetryConfig::system()
{
    const Paths& paths = Paths::system();
    LiveTelemetryConfig c;
    c.info = LinuxSystemInfo::current();
    c.home = paths.home();
    c.configHome = paths.configHome();
    c.configDirs = environmentFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    c.dataFolders = QStringList{paths.dataHome()} +
                    environmentFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    c.systemUnitFolder = c.roots.etc + QStringLiteral("/systemd/user");
    c.currentDesktops =
        QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    c.language = QLocale::system().name();
    return c;
}

// Everything a pass needs, shared by the provider and its running passes.
struct LiveTelemetryProvider::State {
    explicit State(LiveTelemetryConfig c)
        : config(std::move(c)), catalogue(config.dataFolders), processes(config.roots, config.info.uid)
    {
        if (!config.history) config.history = std::make_shared<NoStorageHistory>();
    }

    CpuSampleTable& cpuSamples() { return config.cpuSamples ? *config.cpuSamples : CpuSampleTable::shared(); }
    ApplicationCpuHistory& cpuHistory()
    {
        return config.cpuHistory ? *config.cpuHistory : ApplicationCpuHistory::shared();
    }
    Clock& clock() { return config.clock ? *config.clock : Clock::system(); }

    // The sensors are discovered once, on first use (off the main thread).
    const LinuxThermalMonitor& thermal()
    {
        std::call_once(thermalOnce, [this] {
            thermalMonitor = std::make_unique<LinuxThermalMonitor>(config.roots, config.info.onlineCores);
        });
        return *thermalMonitor;
    }

    LiveTelemetryConfig config;
    DesktopEntryCatalogue catalogue;
    ProcessTableReader processes;  // remembers each process's identity between passes
    std::once_flag thermalOnce;
    std::unique_ptr<LinuxThermalMonitor> thermalMonitor;

    std::mutex mutex;  // guards the fields below
    NetworkRateState network;
    std::optional<CpuTimes> lastCpuTimes;  // the previous pass's /proc/stat reading
    std::optional<qint64> previousDiskFreeBytes;
    std::optional<QDateTime> previousDiskMeasureTime;
    std::vector<DetectedWorkflowRef> cachedWorkflows;
};

namespace {

using StatePtr = std::shared_ptr<LiveTelemetryProvider::State>;
using Pieces = std::vector<TelemetrySnapshot>;

struct DiskReading {
    std::optional<VolumeSpace> volume;
    std::optional<StorageHistory> history7;
    std::optional<StorageHistory> history30;
};

Task<Pieces> diskChild(StatePtr s)
{
    // Awaiters are named locals: g++ 12 may destroy temporaries of a co_await full-expression twice.
    auto reading = runOffMain(QoS::utility, [s] {
        DiskReading result;
        result.volume = readVolumeSpace(s->config.home);
        result.history7 = s->config.history->historyEntry(7);
        result.history30 = s->config.history->historyEntry(30);
        return result;
    });
    DiskReading r = co_await reading;
    DiskTelemetry d;
    setVolumeFigures(d, r.volume);
    d.history7Days = std::move(r.history7);
    d.history30Days = std::move(r.history30);
    {
        std::lock_guard lock(s->mutex);
        d.previousFreeBytes = s->previousDiskFreeBytes;
        d.previousMeasureTime = s->previousDiskMeasureTime;
        if (r.volume) {  // an unreadable volume keeps the previous reading
            s->previousDiskFreeBytes = d.freeBytes;
            s->previousDiskMeasureTime = s->clock().now();
        }
        d.detectedWorkflows = s->cachedWorkflows;
    }
    Pieces pieces;
    pieces.push_back(std::move(d));
    co_return pieces;
}

// The busy share of the processors since the previous pass (top's and mpstat's figure over the refresh interval);
// a first pass measures over the configured short interval.
std::optional<double> busyShareSincePrevious(LiveTelemetryProvider::State& s)
{
    const QString path = s.config.roots.proc + QStringLiteral("/stat");
    std::optional<CpuTimes> before;
    {
        std::lock_guard lock(s.mutex);
        before = s.lastCpuTimes;
    }
    if (!before && s.config.firstCpuSample.count() > 0) {
        before = readCpuTimes(path);
        if (before) std::this_thread::sleep_for(s.config.firstCpuSample);
    }
    const std::optional<CpuTimes> now = readCpuTimes(path);
    std::lock_guard lock(s.mutex);
    if (now) s.lastCpuTimes = now;
    if (!before || !now) return std::nullopt;
    return busyPercentBetween(*before, *now);
}

Task<Pieces> processChild(StatePtr s, QDateTime now, std::chrono::nanoseconds monotonicNow)
{
    auto work = runOffMain(QoS::utility, [s, now, monotonicNow] {
        const auto& c = s->config;
        const ProcessTable table = s->processes.read();
        const RunningApplications apps =
            matchRunningApplications(table, s->catalogue.entries(), c.roots, c.info, c.language);
        MemoryTelemetry memory = collectMemory(c.roots, c.info, table, apps);
        const LoadAverages loads = readLoadAverages(c.roots);
        CPUTelemetry cpu;
        cpu.load1 = loads.load1;
        cpu.load5 = loads.load5;
        cpu.load15 = loads.load15;
        cpu.coreCount = c.info.onlineCores;
        cpu.busyPercent = busyShareSincePrevious(*s);
        cpu.topProcesses = topCPUProcesses(table, apps, s->cpuSamples(), monotonicNow, c.info);
        s->cpuHistory().record(table, apps, now, c.info.clockTicksPerSecond);
        AppsTelemetry appsPayload{collectRunningApps(apps, now)};
        return Pieces{std::move(memory), std::move(cpu), std::move(appsPayload)};
    });
    Pieces pieces = co_await work;
    co_return pieces;
}

Task<Pieces> networkChild(StatePtr s)
{
    auto reading = runOffMain(QoS::utility, [s] { return readInterfaceTotals(s->config.roots); });
    const auto totals = co_await reading;
    Pieces pieces;
    {
        std::lock_guard lock(s->mutex);
        pieces.push_back(networkRateStep(s->network, totals, s->clock().now(), s->clock().monotonic()));
    }
    co_return pieces;
}

Task<Pieces> deviceChild(StatePtr s)
{
    auto work = runOffMain(QoS::utility, [s] {
        const auto& c = s->config;
        return Pieces{
            energyFromThermal(s->thermal().readTelemetry()), collectBattery(c.roots),
            collectStartupItems({c.configHome, c.configDirs, c.systemUnitFolder, c.currentDesktops, c.language})};
    });
    Pieces pieces = co_await work;
    co_return pieces;
}

Task<std::vector<TelemetrySnapshot>> runPass(StatePtr s)
{
    std::vector<Task<Pieces>> children;
    children.push_back(diskChild(s));
    children.push_back(processChild(s, s->clock().now(), s->clock().monotonic()));
    children.push_back(networkChild(s));
    children.push_back(deviceChild(s));
    auto all = whenAll(std::move(children));
    std::vector<Pieces> parts = co_await all;

    // Every domain has its slot, whichever child produced it.
    std::array<std::optional<TelemetrySnapshot>, 8> byDomain;
    for (auto& part : parts) {
        for (auto& snapshot : part) {
            const size_t index = snapshot.index();
            byDomain[index] = std::move(snapshot);
        }
    }
    std::vector<TelemetrySnapshot> result;
    result.reserve(8);
    for (size_t i = 0; i < byDomain.size(); ++i) {
        if (byDomain[i])
            result.push_back(std::move(*byDomain[i]));
        else
            result.push_back(emptyTelemetryPass()[i]);
    }
    co_return result;
}

}  // namespace

LiveTelemetryProvider::LiveTelemetryProvider(LiveTelemetryConfig config)
    : state_(std::make_shared<State>(std::move(config)))
{}

LiveTelemetryProvider::~LiveTelemetryProvider() = default;

Task<std::vector<TelemetrySnapshot>> LiveTelemetryProvider::fetchSnapshots() { return runPass(state_); }

}  // namespace tc
