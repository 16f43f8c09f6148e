#include "storage/detected_workflow.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/saturating.h"

namespace tc {
namespace {

constexpr qint64 kLargeFolderBytes = 500'000'000;

// 1.5 x value, truncated toward zero; nullopt when the product does not fit in 64 bits.
std::optional<qint64> oneAndAHalfTimes(qint64 value) { return fmt::truncToInt64(1.5 * static_cast<double>(value)); }

qint64 thresholdBytes(TimePeriod period)
{
    switch (period) {
    case TimePeriod::sevenDays: return 10'000'000;
    case TimePeriod::thirtyDays: return 50'000'000;
    case TimePeriod::sixMonths: return 200'000'000;
    case TimePeriod::oneYear: return 500'000'000;
    }
    return 0;
}

}  // namespace

QString rawValue(TimePeriod period)
{
    switch (period) {
    case TimePeriod::sevenDays: return QStringLiteral("7 days");
    case TimePeriod::thirtyDays: return QStringLiteral("30 days");
    case TimePeriod::sixMonths: return QStringLiteral("6 months");
    case TimePeriod::oneYear: return QStringLiteral("1 year");
    }
    return {};
}

std::optional<TimePeriod> timePeriodFromRaw(const QString& raw)
{
    for (auto p : allTimePeriods()) {
        if (rawValue(p) == raw) return p;
    }
    return std::nullopt;
}

const std::vector<TimePeriod>& allTimePeriods()
{
    static const std::vector<TimePeriod>& all = *new std::vector<TimePeriod>{
        TimePeriod::sevenDays, TimePeriod::thirtyDays, TimePeriod::sixMonths, TimePeriod::oneYear};
    return all;
}

QString rawValue(WorkflowGrowthStatus status)
{
    switch (status) {
    case WorkflowGrowthStatus::expected: return QStringLiteral("Expected growth");
    case WorkflowGrowthStatus::faster: return QStringLiteral("Faster than usual");
    case WorkflowGrowthStatus::fasterThanBaseline: return QStringLiteral("Growing faster than usual");
    case WorkflowGrowthStatus::stable: return QStringLiteral("Stable");
    case WorkflowGrowthStatus::shrinking: return QStringLiteral("Shrinking");
    case WorkflowGrowthStatus::collectingBaseline: return QString::fromUtf8("Collecting baseline\u2026");
    }
    return {};
}

std::optional<WorkflowGrowthStatus> workflowGrowthStatusFromRaw(const QString& raw)
{
    for (auto s :
         {WorkflowGrowthStatus::expected, WorkflowGrowthStatus::faster, WorkflowGrowthStatus::fasterThanBaseline,
          WorkflowGrowthStatus::stable, WorkflowGrowthStatus::shrinking, WorkflowGrowthStatus::collectingBaseline}) {
        if (rawValue(s) == raw) return s;
    }
    return std::nullopt;
}

QString shortLabelKey(WorkflowGrowthStatus status)
{
    switch (status) {
    case WorkflowGrowthStatus::expected: return QStringLiteral("trend.expected.short");
    case WorkflowGrowthStatus::faster:
    case WorkflowGrowthStatus::fasterThanBaseline: return QStringLiteral("trend.faster.short");
    case WorkflowGrowthStatus::stable: return QStringLiteral("trend.stable.short");
    case WorkflowGrowthStatus::shrinking: return QStringLiteral("trend.shrinking.short");
    case WorkflowGrowthStatus::collectingBaseline: return QStringLiteral("trend.collecting.short");
    }
    return {};
}

QString descriptionKey(WorkflowGrowthStatus status)
{
    switch (status) {
    case WorkflowGrowthStatus::expected: return QStringLiteral("trend.expected.desc");
    case WorkflowGrowthStatus::faster:
    case WorkflowGrowthStatus::fasterThanBaseline: return QStringLiteral("trend.faster.desc");
    case WorkflowGrowthStatus::stable: return QStringLiteral("trend.stable.desc");
    case WorkflowGrowthStatus::shrinking: return QStringLiteral("trend.shrinking.desc");
    case WorkflowGrowthStatus::collectingBaseline: return QStringLiteral("trend.collecting.desc");
    }
    return {};
}

QString shortLabel(WorkflowGrowthStatus status) { return L10n::string(shortLabelKey(status)); }

QString statusDescription(WorkflowGrowthStatus status) { return L10n::string(descriptionKey(status)); }

std::optional<qint64> DetectedWorkflowSource::pastSize(TimePeriod period) const
{
    switch (period) {
    case TimePeriod::sevenDays: return size7DaysAgo;
    case TimePeriod::thirtyDays: return size30DaysAgo;
    case TimePeriod::sixMonths: return size6MonthsAgo;
    case TimePeriod::oneYear: return size1YearAgo;
    }
    return std::nullopt;
}

bool DetectedWorkflowSource::isGrowingFasterThanBaseline() const
{
    if (!size7DaysAgo || !averageBaseline7Days) return false;
    if (*averageBaseline7Days <= 0) return false;
    if (sizeBytes <= kLargeFolderBytes) return false;
    const auto limit = oneAndAHalfTimes(*averageBaseline7Days);
    if (!limit) return false;
    return sat::sub(sizeBytes, *size7DaysAgo) > *limit;
}

std::optional<qint64> DetectedWorkflow::delta(TimePeriod period) const
{
    std::optional<qint64> sum;
    for (const auto& s : sources) {
        const auto past = s.pastSize(period);
        if (!past) continue;
        sum = sat::add(sum.value_or(0), sat::sub(s.sizeBytes, *past));
    }
    return sum;
}

std::optional<qint64> DetectedWorkflow::baseline7Days() const
{
    std::optional<qint64> sum;
    for (const auto& s : sources) {
        if (s.averageBaseline7Days) sum = sat::add(sum.value_or(0), *s.averageBaseline7Days);
    }
    return sum;
}

qint64 DetectedWorkflow::totalSizeBytes() const
{
    qint64 total = 0;
    for (const auto& s : sources) total = sat::add(total, s.sizeBytes);
    return total;
}

bool DetectedWorkflow::isGrowingFasterThanSourceBaselines() const
{
    for (const auto& s : sources) {
        if (s.isGrowingFasterThanBaseline()) return true;
    }
    const auto d7 = delta7Days();
    const auto baseline = baseline7Days();
    if (!d7 || !baseline || sources.empty() || *baseline <= 0) return false;
    if (totalSizeBytes() <= kLargeFolderBytes) return false;
    const auto limit = oneAndAHalfTimes(*baseline);
    if (!limit) return false;
    return *d7 > *limit;
}

bool DetectedWorkflow::isGrowingFasterThanBaseline() const
{
    for (const auto& s : sources) {
        if (s.averageBaseline7Days) return isGrowingFasterThanSourceBaselines();
    }
    const auto d7 = delta7Days();
    const auto d30 = delta30Days();
    if (!d7 || !d30) return false;
    const double daily7 = static_cast<double>(*d7) / 7.0;
    const double daily30 = static_cast<double>(*d30) / 30.0;
    return daily30 > 0 && daily7 > 1.5 * daily30 && daily7 > 1'000'000.0;
}

WorkflowGrowthStatus DetectedWorkflow::growthStatus(TimePeriod period) const
{
    const auto d = delta(period);
    if (!d) return WorkflowGrowthStatus::collectingBaseline;
    if (period == TimePeriod::sevenDays && isGrowingFasterThanBaseline())
        return WorkflowGrowthStatus::fasterThanBaseline;
    const qint64 t = thresholdBytes(period);
    if (*d > t) return WorkflowGrowthStatus::expected;
    if (*d < -t) return WorkflowGrowthStatus::shrinking;
    return WorkflowGrowthStatus::stable;
}

QStringList DetectedWorkflow::guidance() const
{
    QStringList lines;
    for (const auto& key : guidanceKeys(workflow.id)) lines.append(L10n::string(key));
    return lines;
}

}  // namespace tc
