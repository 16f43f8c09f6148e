#include "ui/screens/dashboard/dashboard_model.h"
#include "ui/screens/common/cpu_figure.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"

#include <limits>

namespace tc {

namespace {
const DomainReport* firstWithStatus(const std::vector<DomainReport>& reports, DomainStatus status)
{
    for (const DomainReport& r : reports)
        if (r.status == status) return &r;
    return nullptr;
}

QString firstMetricValue(const DomainReport* report)
{
    return report && !report->metrics.empty() ? report->metrics.front().value : QString();
}
}  // namespace

QColor tintColor(StatusTint tint, const DSColors& colors)
{
    switch (tint) {
    case StatusTint::success: return colors.success();
    case StatusTint::warning: return colors.warning();
    case StatusTint::error: return colors.error();
    case StatusTint::textSecondary: break;
    }
    return colors.textSecondary();
}

StatusTint statusTint(std::optional<DomainStatus> status)
{
    if (!status) return StatusTint::textSecondary;
    switch (*status) {
    case DomainStatus::green: return StatusTint::success;
    case DomainStatus::yellow: return StatusTint::warning;
    case DomainStatus::red: return StatusTint::error;
    case DomainStatus::unknown: break;
    }
    return StatusTint::textSecondary;
}

QString greetingKey(int hour)
{
    hour = ((hour % 24) + 24) % 24;
    if (hour < 12) return QStringLiteral("dashboard.goodMorning");
    if (hour < 18) return QStringLiteral("dashboard.goodAfternoon");
    return QStringLiteral("dashboard.goodEvening");
}

QString greetingKeyAt(const QDateTime& now) { return greetingKey(now.toLocalTime().time().hour()); }

std::optional<QString> updateTimeText(const std::vector<DomainReport>& reports, const QLocale& locale)
{
    if (reports.empty() || !reports.front().lastUpdated.isValid()) return std::nullopt;
    const QString time = locale.toString(reports.front().lastUpdated.toLocalTime().time(), QLocale::ShortFormat);
    return L10n::format(QStringLiteral("domain.updated"), {L10n::arg(time)});
}

const DomainReport* firstReport(const std::vector<DomainReport>& reports, Domain domain)
{
    for (const DomainReport& r : reports)
        if (r.domain == domain) return &r;
    return nullptr;
}

std::optional<QString> metricValue(const DomainReport* report, const QString& titleKey)
{
    if (!report) return std::nullopt;
    const QString title = L10n::string(titleKey);
    for (const Metric& m : report->metrics)
        if (m.title == title) return m.value;
    return std::nullopt;
}

namespace {

// The CPU figure of a CPU report: the busy share of its "CPU use" metric ("CPU 57%"); without one, the one-minute
// load average, labelled as load ("Load 1.19").
std::optional<QString> cpuFigureText(const DomainReport* cpu)
{
    if (const auto use = metricValue(cpu, QStringLiteral("diag.cpu.usage")))
        return L10n::format(QStringLiteral("dashboard.cpuLoadAvg"), {L10n::arg(*use)});
    if (const auto load = metricValue(cpu, QStringLiteral("diag.cpu.loadAvg1m")))
        return L10n::format(QStringLiteral("dashboard.loadAvg"), {L10n::arg(*load)});
    return std::nullopt;
}

}  // namespace

qint64 digitsOnlyCount(const QString& value)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 result = 0;
    bool any = false;
    for (const QChar c : value) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
        any = true;
        const qint64 digit = c.unicode() - '0';
        if (result > (max - digit) / 10) return 0;
        result = result * 10 + digit;
    }
    return any ? result : 0;
}

std::optional<DomainStatus> combinedCpuMemoryStatus(std::optional<DomainStatus> cpu, std::optional<DomainStatus> memory)
{
    if (!memory) return cpu;
    switch (*memory) {
    case DomainStatus::red: return DomainStatus::red;
    case DomainStatus::yellow:
        if (cpu == DomainStatus::red) return cpu;
        return DomainStatus::yellow;
    case DomainStatus::green:
        if (!cpu || *cpu == DomainStatus::unknown) return DomainStatus::green;
        return cpu;
    case DomainStatus::unknown: break;
    }
    return cpu;
}

SidebarItem focusDestination(Domain domain)
{
    switch (domain) {
    case Domain::disk: return SidebarItem::storage;
    case Domain::memory:
    case Domain::cpu:
    case Domain::energy: return SidebarItem::performance;
    case Domain::network: return SidebarItem::network;
    case Domain::apps: return SidebarItem::applications;
    case Domain::battery: return SidebarItem::battery;
    case Domain::startup: return SidebarItem::startup;
    }
    return SidebarItem::overview;
}

QString focusIcon(Domain domain)
{
    switch (domain) {
    case Domain::disk: return QStringLiteral("externaldrive.fill");
    case Domain::memory: return QStringLiteral("memorychip");
    case Domain::cpu: return QStringLiteral("cpu");
    case Domain::network: return QStringLiteral("network");
    case Domain::apps: return QStringLiteral("square.grid.2x2.fill");
    case Domain::energy: return QStringLiteral("bolt.fill");
    case Domain::battery: return QStringLiteral("battery.25");
    case Domain::startup: return QStringLiteral("power");
    }
    return QStringLiteral("checkmark.seal.fill");
}

PrimaryFocus primaryFocus(const std::vector<DomainReport>& reports)
{
    PrimaryFocus focus;
    const DomainReport* report = firstWithStatus(reports, DomainStatus::red);
    if (!report) report = firstWithStatus(reports, DomainStatus::yellow);
    if (report) {
        focus.domain = report->domain;
        focus.tint = report->status == DomainStatus::red ? StatusTint::error : StatusTint::warning;
        focus.icon = focusIcon(report->domain);
        focus.destination = focusDestination(report->domain);
        focus.title = report->diagnostic.observation;
        if (report->diagnostic.interpretation) {
            focus.subtitle = *report->diagnostic.interpretation;
        } else {
            QStringList parts;
            for (std::size_t i = 0; i < report->metrics.size() && i < 3; ++i)
                parts << report->metrics[i].title + QStringLiteral(": ") + report->metrics[i].value;
            focus.subtitle = parts.join(QStringLiteral(" · "));
        }
        return focus;
    }
    focus.tint = StatusTint::success;
    focus.icon = QStringLiteral("checkmark.seal.fill");
    focus.title = l10n("dashboard.allGood");
    QStringList parts;
    const DomainReport* disk = firstReport(reports, Domain::disk);
    const DomainReport* cpu = firstReport(reports, Domain::cpu);
    const DomainReport* memory = firstReport(reports, Domain::memory);
    if (disk && !disk->metrics.empty()) parts << l10n("nav.storage") + QLatin1Char(' ') + firstMetricValue(disk);
    if (const auto figure = cpuFigureText(cpu)) parts << *figure;
    if (memory && !memory->metrics.empty())
        parts << L10n::format(QStringLiteral("dashboard.focus.memory"), {L10n::arg(firstMetricValue(memory))});
    focus.subtitle = parts.isEmpty() ? l10n("dashboard.allGood") : parts.join(QStringLiteral(" · "));
    return focus;
}

qint64 runningApplicationCount(const std::vector<DomainReport>& reports)
{
    const auto value = metricValue(firstReport(reports, Domain::apps), QStringLiteral("diag.apps.running"));
    return value ? digitsOnlyCount(*value) : 0;
}

std::vector<QuickAction> quickActions(const std::vector<DomainReport>& reports)
{
    const QString dash = QStringLiteral("—");
    const DomainReport* disk = firstReport(reports, Domain::disk);
    const DomainReport* cpu = firstReport(reports, Domain::cpu);
    const DomainReport* memory = firstReport(reports, Domain::memory);
    const DomainReport* apps = firstReport(reports, Domain::apps);
    const auto statusOf = [](const DomainReport* r) -> std::optional<DomainStatus> {
        return r ? std::optional(r->status) : std::nullopt;
    };

    std::vector<QuickAction> list;
    list.push_back({QStringLiteral("externaldrive"), l10n("nav.storage"),
                    metricValue(disk, QStringLiteral("diag.disk.freeSpace")).value_or(dash), statusTint(statusOf(disk)),
                    SidebarItem::storage});
    list.push_back({QStringLiteral("speedometer"), l10n("nav.performance"), cpuFigureText(cpu).value_or(dash),
                    statusTint(combinedCpuMemoryStatus(statusOf(cpu), statusOf(memory))), SidebarItem::performance});
    list.push_back(
        {QStringLiteral("square.grid.2x2"), l10n("nav.applications"),
         L10n::format(QStringLiteral("dashboard.appsRunning"), {L10n::arg(runningApplicationCount(reports))}),
         statusTint(statusOf(apps)), SidebarItem::applications});
    return list;
}

std::vector<ModuleItem> moduleItems(const std::vector<DomainReport>& reports)
{
    const auto observed = [&](Domain d, const char* fallback) {
        const DomainReport* r = firstReport(reports, d);
        return r ? r->diagnostic.observation : l10n(fallback);
    };
    const auto status = [&](Domain d) {
        const DomainReport* r = firstReport(reports, d);
        return r ? r->status : DomainStatus::unknown;
    };
    const auto unknown = DomainStatus::unknown;
    return {
        {QStringLiteral("externaldrive"), l10n("nav.storage"), observed(Domain::disk, "dashboard.checkDiskSpace"),
         l10n("dashboard.manageStorage"), status(Domain::disk), SidebarItem::storage},
        {QStringLiteral("chart.line.uptrend.xyaxis"), l10n("storageGrowth.title"), l10n("dashboard.trackDiskUsage"),
         l10n("dashboard.viewGrowthTrends"), unknown, SidebarItem::storageGrowth},
        {QStringLiteral("memorychip"), l10n("nav.performance"),
         observed(Domain::memory, "dashboard.monitorPerformance"), l10n("dashboard.viewDetails"),
         status(Domain::memory), SidebarItem::performance},
        {QStringLiteral("square.grid.2x2"), l10n("nav.applications"),
         observed(Domain::apps, "dashboard.viewRunningApps"), l10n("dashboard.manageApps"), status(Domain::apps),
         SidebarItem::applications},
        {QStringLiteral("network"), l10n("nav.network"), observed(Domain::network, "dashboard.monitorNetwork"),
         l10n("dashboard.viewTraffic"), status(Domain::network), SidebarItem::network},
        {QStringLiteral("power"), l10n("nav.startup"), l10n("dashboard.optimizeBootTime"), l10n("dashboard.configure"),
         unknown, SidebarItem::startup},
        {QStringLiteral("battery.100.bolt"), l10n("nav.battery"), l10n("dashboard.monitorEnergy"),
         l10n("dashboard.viewDetails"), unknown, SidebarItem::battery},
        {QStringLiteral("hand.raised.fill"), l10n("nav.privacy"), l10n("dashboard.reviewPermissions"),
         l10n("dashboard.auditPermissions"), unknown, SidebarItem::privacy},
        {QStringLiteral("lightbulb"), l10n("nav.insights"), l10n("dashboard.getRecommendations"),
         l10n("dashboard.viewInsights"), unknown, SidebarItem::insights},
    };
}

VerdictPill verdictPill(DomainStatus status)
{
    switch (status) {
    case DomainStatus::green:
        return {StatusTint::success, QStringLiteral("checkmark.circle.fill"), QStringLiteral("verdict.ok")};
    case DomainStatus::yellow:
        return {StatusTint::warning, QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("verdict.review")};
    case DomainStatus::red:
        return {StatusTint::error, QStringLiteral("exclamationmark.triangle.fill"),
                QStringLiteral("verdict.attention")};
    case DomainStatus::unknown: break;
    }
    return {StatusTint::textSecondary, QStringLiteral("info.circle"), QStringLiteral("verdict.info")};
}

}  // namespace tc
