#include "ui/screens/dashboard/applications_model.h"
#include "ui/screens/common/cpu_figure.h"

#include "core/format.h"
#include "core/l10n.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace tc {

namespace {
constexpr double kBytesPerGB = 1073741824.0;
const QString& dash()
{
    static const QString text = QStringLiteral("—");
    return text;
}

const ProcessUsage* find(const std::map<qint32, ProcessUsage>& table, qint32 pid)
{
    const auto it = table.find(pid);
    return it == table.end() ? nullptr : &it->second;
}

const ProcessUsage* find(const std::map<QString, ProcessUsage>& table, const QString& name)
{
    const auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

const ProcessUsage* match(const RunningApp& app, const std::map<qint32, ProcessUsage>& byPid,
                          const std::map<QString, ProcessUsage>& byName)
{
    if (app.pid)
        if (const ProcessUsage* p = find(byPid, *app.pid)) return p;
    return find(byName, app.name);
}

// The whole megabytes of a figure: NaN gives 0, values beyond the 64-bit range saturate.
qint64 wholeMegabytes(double megabytes)
{
    if (std::isnan(megabytes)) return 0;
    if (const auto v = fmt::truncToInt64(megabytes)) return *v;
    return megabytes > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}
}  // namespace

ProcessTables ProcessTables::build(const std::vector<ProcessUsage>& memory, const std::vector<ProcessUsage>& cpu)
{
    ProcessTables t;
    for (const ProcessUsage& p : memory) {
        t.memoryByPid.emplace(p.pid, p);
        t.memoryByName.emplace(p.name, p);  // emplace keeps the first of a name
    }
    for (const ProcessUsage& p : cpu) {
        t.cpuByPid.emplace(p.pid, p);
        t.cpuByName.emplace(p.name, p);
    }
    return t;
}

QString usageText(const ProcessUsage* process)
{
    if (!process || !process->value || !std::isfinite(*process->value)) return dash();
    return fmt::fixed(*process->value, 0) + QLatin1Char(' ') + process->unit;
}

ResourceLevel levelForMegabytes(double megabytes, qint64 thresholdMB)
{
    return resourceLevel(wholeMegabytes(megabytes), thresholdMB);
}

AppUsageRow makeAppRow(const RunningApp& app, const ProcessTables& tables, const OptimizationPolicy& policy,
                       const QDateTime& now)
{
    const ProcessUsage* memory = match(app, tables.memoryByPid, tables.memoryByName);
    const ProcessUsage* cpu = match(app, tables.cpuByPid, tables.cpuByName);
    AppUsageRow row;
    row.name = app.name;
    row.bundleIdentifier = app.bundleIdentifier;
    row.pid = app.pid;
    row.memoryText = usageText(memory);
    row.cpuText = usageText(cpu);
    row.sortValue = memory && memory->value && std::isfinite(*memory->value) ? *memory->value : 0;
    row.uptime = app.uptimeText(now);
    row.resourceLevel = levelForMegabytes(row.sortValue, policy.resourceHeavyThresholdMB);
    return row;
}

ProcessUsageRow makeProcessRow(const ProcessUsage& process, const std::map<qint32, ProcessUsage>& cpuByPid)
{
    ProcessUsageRow row;
    row.name = process.name;
    row.pid = process.pid;
    row.memoryText = usageText(&process);
    row.cpuText = usageText(find(cpuByPid, process.pid));
    return row;
}

QString levelBadgeLabel(ResourceLevel level)
{
    switch (level) {
    case ResourceLevel::elevated: return L10n::string(QStringLiteral("apps.level.elevated"));
    case ResourceLevel::heavy: return L10n::string(QStringLiteral("apps.level.heavy"));
    case ResourceLevel::critical: return L10n::string(QStringLiteral("apps.level.critical"));
    case ResourceLevel::normal: break;
    }
    return QString();
}

QColor levelColor(ResourceLevel level, const DSColors& colors)
{
    switch (level) {
    case ResourceLevel::elevated: return withOpacity(colors.warning(), 0.8);
    case ResourceLevel::heavy: return colors.warning();
    case ResourceLevel::critical: return colors.error();
    case ResourceLevel::normal: break;
    }
    return colors.textSecondary();
}

QString heavyHintKey(const AppUsageRow& row)
{
    if (row.sortValue > 500.0) return QStringLiteral("apps.hintHighMemory");
    if (row.resourceLevel == ResourceLevel::critical) return QStringLiteral("apps.hintHighCPU");
    return QStringLiteral("apps.hintElevated");
}

bool canOfferQuit(const AppUsageRow& row, const OwnApplication& own)
{
    if (!row.bundleIdentifier) return false;
    if (own.bundleIdentifier && *row.bundleIdentifier == *own.bundleIdentifier) return false;
    if (row.pid && own.pid > 0 && qint64(*row.pid) == own.pid) return false;
    return true;
}

bool isIdleRow(const AppUsageRow& row, const OwnApplication& own)
{
    if (row.bundleIdentifier == own.bundleIdentifier) return false;
    if (row.pid && own.pid > 0 && qint64(*row.pid) == own.pid) return false;
    if (!row.uptime || !row.uptime->contains(QLatin1Char('h'))) return false;
    if (row.cpuText != dash()) {
        QString number = row.cpuText;
        number.remove(QStringLiteral(" %"));
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (!ok || !(value < 1.0)) return false;
    }
    return row.resourceLevel == ResourceLevel::normal;
}

std::vector<QuickWin> limitQuickWins(std::vector<QuickWin> memoryWins, const std::vector<QuickWin>& cpuWins)
{
    memoryWins.insert(memoryWins.end(), cpuWins.begin(), cpuWins.end());
    if (memoryWins.size() > 3) memoryWins.resize(3);
    return memoryWins;
}

void ApplicationsInput::dropEnded(const std::set<qint32>& pids)
{
    if (pids.empty()) return;
    const auto ended = [&pids](const std::optional<qint32>& pid) { return pid && pids.count(*pid) > 0; };
    if (runningApps) std::erase_if(*runningApps, [&ended](const RunningApp& app) { return ended(app.pid); });
    if (memory) std::erase_if(memory->topProcesses, [&ended](const ProcessUsage& p) { return ended(p.pid); });
    if (cpu) std::erase_if(cpu->topProcesses, [&ended](const ProcessUsage& p) { return ended(p.pid); });
}

ApplicationsInput ApplicationsInput::fromSnapshots(const std::map<Domain, TelemetrySnapshot>& snapshots)
{
    ApplicationsInput input;
    if (const auto it = snapshots.find(Domain::memory); it != snapshots.end())
        if (const auto* m = std::get_if<MemoryTelemetry>(&it->second)) input.memory = *m;
    if (const auto it = snapshots.find(Domain::cpu); it != snapshots.end())
        if (const auto* c = std::get_if<CPUTelemetry>(&it->second)) input.cpu = *c;
    if (const auto it = snapshots.find(Domain::apps); it != snapshots.end())
        if (const auto* a = std::get_if<AppsTelemetry>(&it->second)) input.runningApps = a->runningApps;
    return input;
}

ApplicationsModel ApplicationsModel::build(const ApplicationsInput& in)
{
    static const std::vector<ProcessUsage> none;
    ApplicationsModel m;
    const auto& memoryList = in.memory ? in.memory->topProcesses : none;
    const auto& cpuList = in.cpu ? in.cpu->topProcesses : none;
    const ProcessTables tables = ProcessTables::build(memoryList, cpuList);

    if (in.runningApps)
        for (const RunningApp& app : *in.runningApps) m.appRows.push_back(makeAppRow(app, tables, in.policy, in.now));
    std::stable_sort(m.appRows.begin(), m.appRows.end(),
                     [](const AppUsageRow& a, const AppUsageRow& b) { return a.sortValue > b.sortValue; });
    for (const AppUsageRow& row : m.appRows) {
        const bool heavy = row.resourceLevel == ResourceLevel::heavy || row.resourceLevel == ResourceLevel::critical;
        (heavy ? m.heavyAppRows : m.normalApps).push_back(row);
        if (isIdleRow(row, in.own)) m.idleAppRows.push_back(row);
    }

    // Background processes: the largest memory users whose name is no running application's name.
    std::set<QString> names;
    if (in.runningApps)
        for (const RunningApp& app : *in.runningApps) names.insert(app.name);
    for (const ProcessUsage& p : memoryList) {
        if (m.backgroundProcessRows.size() >= 5) break;
        if (!names.count(p.name)) m.backgroundProcessRows.push_back(makeProcessRow(p, tables.cpuByPid));
    }

    const qint64 count = qint64(m.appRows.size());
    switch (in.profile.appCountLevel(count)) {
    case DomainStatus::red:
        m.appCountLevel = 2;
        m.appCountTint = StatusTint::error;
        m.appCountLabel = L10n::string(QStringLiteral("apps.critical"));
        break;
    case DomainStatus::yellow:
        m.appCountLevel = 1;
        m.appCountTint = StatusTint::warning;
        m.appCountLabel = L10n::string(QStringLiteral("baseline.elevated"));
        break;
    default:
        m.appCountLevel = 0;
        m.appCountTint = StatusTint::success;
        m.appCountLabel = L10n::string(QStringLiteral("status.normal"));
        break;
    }

    if (in.memory) {
        QString pressure;
        if (in.memory->pressureLevel) {
            switch (*in.memory->pressureLevel) {
            case MemoryPressureLevel::nominal:
                pressure = L10n::string(QStringLiteral("apps.memoryPressureNormal"));
                break;
            case MemoryPressureLevel::warn:
                pressure = L10n::string(QStringLiteral("apps.memoryPressureElevated"));
                break;
            case MemoryPressureLevel::critical:
                pressure = L10n::string(QStringLiteral("apps.memoryPressureCritical"));
                break;
            }
        }
        m.runningSummaryText =
            L10n::format(QStringLiteral("apps.appsRunningWithPressure"), {L10n::arg(count), L10n::arg(pressure)});
        m.memoryValueText = fmt::fixed(double(in.memory->usedBytes) / kBytesPerGB, 1) + QStringLiteral(" GB");
        m.memoryDetailText =
            L10n::format(QStringLiteral("apps.ofTotalGB"), {L10n::arg(double(in.memory->totalBytes) / kBytesPerGB)});
        if (in.memory->totalBytes > 0) {
            const double fraction = double(in.memory->usedBytes) / double(in.memory->totalBytes);
            m.memoryFraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
        }
    } else {
        m.runningSummaryText = L10n::format(QStringLiteral("apps.appsRunningCount"), {L10n::arg(count)});
        m.memoryValueText = dash();
        m.memoryDetailText = L10n::string(QStringLiteral("status.unknown"));
    }

    m.cpuValueText = dash();
    m.cpuLoadTint = StatusTint::textSecondary;
    if (const auto x = in.cpu ? cpuUsePercent(*in.cpu) : std::nullopt) {
        m.cpuValueText = cpuUsePercentText(*x);
        m.cpuLoadTint = *x < 50 ? StatusTint::success : *x < 80 ? StatusTint::warning : StatusTint::error;
    }

    const std::size_t heavyCount = m.heavyAppRows.size();
    if (heavyCount == 0) {
        m.energyLevelText = L10n::string(QStringLiteral("baseline.low"));
        m.energyLevelTint = StatusTint::success;
    } else if (heavyCount <= 2) {
        m.energyLevelText = L10n::string(QStringLiteral("apps.moderate"));
        m.energyLevelTint = StatusTint::warning;
    } else {
        m.energyLevelText = L10n::string(QStringLiteral("baseline.high"));
        m.energyLevelTint = StatusTint::error;
    }

    double total = 0;
    for (const AppUsageRow& row : m.heavyAppRows) total += row.sortValue;
    m.heavyAppsUsageText = total > 1024 ? L10n::format(QStringLiteral("apps.usingGB"), {L10n::arg(total / 1024.0)})
                                        : L10n::format(QStringLiteral("apps.usingMB"), {L10n::arg(total)});
    return m;
}

}  // namespace tc
