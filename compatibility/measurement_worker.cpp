#include "compatibility/measurement_worker.h"

#include "core/format.h"
#include "platform/clock.h"
#include "telemetry/linux/memory_collector.h"
#include "telemetry/linux/process_table.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace tc {

MeasurementSystem::~MeasurementSystem() = default;

namespace {

constexpr double kBytesPerGB = 1073741824.0;

std::optional<qint64> readNumber(const QString& path)
{
    const auto bytes = readSmallRegularFile(path, 4096);
    if (!bytes) return std::nullopt;
    bool ok = false;
    const qint64 value = bytes->trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> readWord(const QString& path)
{
    const auto bytes = readSmallRegularFile(path, 4096);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(bytes->trimmed());
}

// The VmRSS line of a status file, in bytes.
std::optional<quint64> vmRSSBytes(const QByteArray& status)
{
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("VmRSS:")) continue;
        const QList<QByteArray> fields = line.mid(6).simplified().split(' ');
        if (fields.isEmpty()) return std::nullopt;
        bool ok = false;
        const quint64 kb = fields.front().toULongLong(&ok);
        if (!ok || kb > std::numeric_limits<quint64>::max() / 1024) return std::nullopt;
        return kb * 1024;
    }
    return std::nullopt;
}

int stateOfTrip(const QString& type)
{
    if (type == QLatin1String("critical")) return 3;
    if (type == QLatin1String("hot") || type == QLatin1String("passive")) return 2;
    if (type == QLatin1String("active")) return 1;
    return 0;
}

}  // namespace

int linuxThermalState(const LinuxRoots& roots)
{
    const QString base = roots.sys + QStringLiteral("/class/thermal");
    const QStringList zones =
        QDir(base).entryList({QStringLiteral("thermal_zone*")}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    int worst = 0;
    for (const QString& zone : zones) {
        const QString dir = base + QLatin1Char('/') + zone;
        const auto temp = readNumber(dir + QStringLiteral("/temp"));
        if (!temp) continue;
        const QStringList trips = QDir(dir).entryList({QStringLiteral("trip_point_*_temp")},
                                                      QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& trip : trips) {
            const auto tripTemp = readNumber(dir + QLatin1Char('/') + trip);
            // A trip point at 0 or below is a disabled one; it never counts as reached.
            if (!tripTemp || *tripTemp <= 0 || *temp < *tripTemp) continue;
            QString typeFile = trip;
            typeFile.replace(QStringLiteral("_temp"), QStringLiteral("_type"));
            const auto type = readWord(dir + QLatin1Char('/') + typeFile);
            if (type) worst = std::max(worst, stateOfTrip(*type));
        }
    }
    return worst;
}

QString thermalPressureText(int state)
{
    switch (state) {
    case 1: return QStringLiteral("fair");
    case 2: return QStringLiteral("serious");
    case 3: return QStringLiteral("critical");
    default: return QStringLiteral("nominal");
    }
}

// ---------------------------------------------------------------------------------------------------------------

LinuxMeasurementSystem::LinuxMeasurementSystem(LinuxRoots roots, LinuxSystemInfo info)
    : roots_(std::move(roots)), info_(info)
{}

std::optional<ProcEntry> LinuxMeasurementSystem::currentEntry(qint32 pid)
{
    const auto text = readSmallRegularFile(
        roots_.proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"), 64 * 1024);
    if (!text) return std::nullopt;
    auto entry = parseProcStat(*text);
    if (!entry) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto [it, inserted] = startTicks_.emplace(pid, entry->startTicks);
    if (!inserted && it->second != entry->startTicks) return std::nullopt;  // the pid now names another process
    return entry;
}

void LinuxMeasurementSystem::beginRun(qint32 pid)
{
    std::lock_guard lock(mutex_);
    startTicks_.erase(pid);  // a later run of the same pid may be another process: pin it afresh
}

std::optional<quint64> LinuxMeasurementSystem::physicalFootprintBytes(qint32 pid)
{
    if (!currentEntry(pid)) return std::nullopt;
    const auto status = readSmallRegularFile(
        roots_.proc + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/status"), 64 * 1024);
    if (!status) return std::nullopt;
    const auto rss = vmRSSBytes(*status);
    // Checked again: the status file must belong to the process whose start time was pinned.
    if (!rss || !currentEntry(pid)) return std::nullopt;
    return rss;
}

std::optional<quint64> LinuxMeasurementSystem::cpuTimeNanoseconds(qint32 pid)
{
    const auto entry = currentEntry(pid);
    if (!entry || info_.clockTicksPerSecond <= 0) return std::nullopt;
    const quint64 ticks = entry->userTicks + entry->systemTicks;
    if (ticks < entry->userTicks) return std::nullopt;  // overflow
    const quint64 perSecond = static_cast<quint64>(info_.clockTicksPerSecond);
    const quint64 seconds = ticks / perSecond;
    const quint64 rest = ticks % perSecond;
    if (seconds > std::numeric_limits<quint64>::max() / 1000000000ull) return std::nullopt;
    return seconds * 1000000000ull + rest * 1000000000ull / perSecond;
}

quint64 LinuxMeasurementSystem::uptimeNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint64(ts.tv_sec) * 1000000000ull + quint64(ts.tv_nsec);
}

int LinuxMeasurementSystem::thermalState() { return linuxThermalState(roots_); }

std::optional<quint64> LinuxMeasurementSystem::swapUsedBytes()
{
    const auto meminfo = readMeminfo(roots_);
    if (!meminfo) return std::nullopt;
    const auto total = meminfo->find(QStringLiteral("SwapTotal"));
    const auto free = meminfo->find(QStringLiteral("SwapFree"));
    if (total == meminfo->end() || free == meminfo->end()) return std::nullopt;
    if (total->second < free->second || free->second < 0) return 0;
    return quint64(total->second - free->second);
}

// ---------------------------------------------------------------------------------------------------------------

CompatibilityMeasurementWorker::CompatibilityMeasurementWorker(std::shared_ptr<MeasurementSystem> system, Clock& clock)
    : system_(std::move(system)), clock_(&clock)
{}

qint64 CompatibilityMeasurementWorker::sampleTarget(double durationSeconds)
{
    const std::optional<qint64> whole = fmt::truncToInt64(durationSeconds);
    if (!whole || *whole < 4) return 3;
    return *whole;
}

Task<std::optional<MeasuredRunProfile>> CompatibilityMeasurementWorker::measure(qint32 pid, QString softwareName,
                                                                                double durationSeconds)
{
    return run(system_, clock_, pid, std::move(softwareName), durationSeconds);
}

Task<std::optional<MeasuredRunProfile>> CompatibilityMeasurementWorker::run(std::shared_ptr<MeasurementSystem> system,
                                                                            Clock* clock, qint32 pid,
                                                                            QString softwareName,
                                                                            double durationSeconds)
{
    const qint64 target = sampleTarget(durationSeconds);
    std::vector<double> memorySamples;
    std::vector<double> cpuSamples;

    system->beginRun(pid);
    std::optional<quint64> baseline = system->cpuTimeNanoseconds(pid);
    quint64 previousCPU = baseline.value_or(0);
    bool previousFailed = !baseline;
    quint64 previousTime = system->uptimeNanoseconds();
    int worstThermal = 0;
    bool throttled = false;
    qint64 count = 0;

    while (true) {
        // The wait is not a cancellation point: an early end (a cancelled task) just goes on at once.
        auto wait = clock->sleep(std::chrono::seconds(1));
        const bool waited = co_await wait;
        (void)waited;

        const std::optional<quint64> footprint = system->physicalFootprintBytes(pid);
        if (!footprint) break;
        memorySamples.push_back(static_cast<double>(*footprint) / kBytesPerGB);

        const std::optional<quint64> cpu = system->cpuTimeNanoseconds(pid);
        const quint64 now = system->uptimeNanoseconds();
        if (cpu && !previousFailed && previousTime < now) {
            double sample = (static_cast<double>(*cpu) - static_cast<double>(previousCPU)) /
                            static_cast<double>(now - previousTime) * 100.0;
            if (std::isnan(sample) || sample < 0) sample = 0;
            cpuSamples.push_back(sample);
        }

        const int state = system->thermalState();
        worstThermal = std::max(worstThermal, state);
        if (state == 2 || state == 3) throttled = true;

        ++count;
        if (count == target) break;
        previousCPU = cpu.value_or(0);
        previousFailed = !cpu;
        previousTime = now;
    }

    if (memorySamples.empty()) co_return std::nullopt;

    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return sum / static_cast<double>(v.size());
    };
    MeasuredRunProfile profile;
    profile.softwareName = softwareName;
    profile.peakMemoryGB = *std::max_element(memorySamples.begin(), memorySamples.end());
    profile.avgMemoryGB = mean(memorySamples);
    profile.peakCPUPercent = cpuSamples.empty() ? 0 : *std::max_element(cpuSamples.begin(), cpuSamples.end());
    profile.avgCPUPercent = cpuSamples.empty() ? 0 : mean(cpuSamples);
    profile.thermalPressure = thermalPressureText(worstThermal);
    profile.throttled = throttled;
    profile.swapUsedGB = static_cast<double>(system->swapUsedBytes().value_or(0)) / kBytesPerGB;
    profile.sampleCount = static_cast<qint64>(memorySamples.size());
    profile.durationSeconds = static_cast<double>(memorySamples.size());
    profile.measuredAtISO = fmt::isoDate(clock->now());
    co_return profile;
}

}  // namespace tc
