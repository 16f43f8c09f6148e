#include "ui/screens/dashboard/insights_model.h"

#include "core/format.h"
#include "core/l10n.h"
#include "platform/defaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tc {

InsightsState InsightsState::load(const UserDefaults& defaults)
{
    return {readInsightsDismissed(defaults), readInsightsHistory(defaults)};
}

void InsightsState::store(UserDefaults& defaults) const
{
    QJsonObject map;
    for (const auto& [domain, status] : dismissed) map.insert(domain, status);
    defaults.setObject(QString::fromLatin1(kInsightsDismissedKey), map);
    QJsonArray list;
    for (const InsightsHistoryEntry& entry : history) {
        QJsonObject object;
        for (const auto& [key, value] : entry) object.insert(key, value);
        list.append(object);
    }
    defaults.setArray(QString::fromLatin1(kInsightsHistoryKey), list);
}

bool isInsightDismissed(const InsightsDismissals& dismissed, const DomainReport& report)
{
    const auto it = dismissed.find(rawText(report.domain));
    return it != dismissed.end() && it->second == rawText(report.status);
}

std::vector<const DomainReport*> insightCardReports(const std::vector<DomainReport>& reports,
                                                    const InsightsDismissals& dismissed)
{
    std::vector<const DomainReport*> cards;
    for (const DomainReport& r : reports)
        if (!isInsightDismissed(dismissed, r)) cards.push_back(&r);
    return cards;
}

QString insightSummaryText(const std::vector<DomainReport>& reports)
{
    qint64 red = 0;
    qint64 yellow = 0;
    for (const DomainReport& r : reports) {
        red += r.status == DomainStatus::red;
        yellow += r.status == DomainStatus::yellow;
    }
    if (red > 0) return L10n::format(QStringLiteral("insights.issuesRequireAttention"), {L10n::arg(red)});
    if (yellow == 0) return L10n::string(QStringLiteral("insights.allSystemsNormal"));
    return L10n::format(QStringLiteral("insights.itemsToReview"), {L10n::arg(yellow)});
}

QString thresholdsNoteText(const UserProfile& profile)
{
    const qint64 cache = fmt::truncToInt64(profile.expectedCacheSizeGB).value_or(0);
    const qint64 memory = fmt::truncToInt64(profile.normalMemoryUsagePercent * 100).value_or(0);
    return L10n::format(
        QStringLiteral("insights.thresholdsAdjusted"),
        {L10n::arg(profile.displayName()), L10n::arg(cache), L10n::arg(profile.expectedAppCount), L10n::arg(memory)});
}

namespace {
void removeDomainEntries(InsightsHistory& history, const QString& domain)
{
    history.erase(std::remove_if(history.begin(), history.end(),
                                 [&](const InsightsHistoryEntry& e) {
                                     const auto it = e.find(QStringLiteral("domain"));
                                     return it != e.end() && it->second == domain;
                                 }),
                  history.end());
}
}  // namespace

void dismissInsight(InsightsState& state, const DomainReport& report, const QDateTime& now)
{
    const QString key = rawText(report.domain);
    state.dismissed[key] = rawText(report.status);
    removeDomainEntries(state.history, key);
    const double epoch = double(now.toMSecsSinceEpoch()) / 1000.0;
    state.history.insert(state.history.begin(),
                         InsightsHistoryEntry{{QStringLiteral("domain"), key},
                                              {QStringLiteral("title"), localizedLabel(report.domain)},
                                              {QStringLiteral("epoch"), epochText(epoch)}});
    if (state.history.size() > kInsightsHistoryLimit) state.history.resize(kInsightsHistoryLimit);
}

void restoreInsight(InsightsState& state, const QString& domain)
{
    state.dismissed.erase(domain);
    removeDomainEntries(state.history, domain);
}

QString epochText(double seconds)
{
    if (!std::isfinite(seconds)) return QStringLiteral("0.0");
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (result.ec != std::errc()) return QStringLiteral("0.0");
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

std::optional<double> parseEpoch(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || text.size() != bytes.size() || QString::fromLatin1(bytes) != text) return std::nullopt;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (*begin == '+') {
        ++begin;  // accepted like the C library's reader
        if (begin == end || *begin == '-') return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<QDateTime> historyEntryDate(const InsightsHistoryEntry& entry)
{
    const auto it = entry.find(QStringLiteral("epoch"));
    if (it == entry.end()) return std::nullopt;
    const auto seconds = parseEpoch(it->second);
    if (!seconds) return std::nullopt;
    const auto ms = fmt::roundToInt64(*seconds * 1000.0);
    if (!ms) return std::nullopt;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString historyEntryTitle(const InsightsHistoryEntry& entry)
{
    const auto it = entry.find(QStringLiteral("title"));
    return it == entry.end() ? QStringLiteral("—") : it->second;
}

StatusTint insightStatusTint(DomainStatus status) { return statusTint(status); }

SidebarItem insightDetailTarget(Domain domain) { return focusDestination(domain); }

CertaintyInfo certaintyInfo(DiagnosticCertainty certainty)
{
    switch (certainty) {
    case DiagnosticCertainty::high:
        return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("insights.certaintyHigh"),
                QColor(0x34, 0xC7, 0x59)};
    case DiagnosticCertainty::medium:
        return {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("insights.certaintyMedium"),
                QColor(0xFF, 0xCC, 0x00)};
    case DiagnosticCertainty::low:
        return {QStringLiteral("questionmark.circle.fill"), QStringLiteral("insights.certaintyLow"),
                QColor(0xFF, 0x95, 0x00)};
    case DiagnosticCertainty::none: break;
    }
    return {QStringLiteral("xmark.circle.fill"), QStringLiteral("insights.certaintyUnknown"), QColor(0x8E, 0x8E, 0x93)};
}

QString freedSpaceText(double gigabytes)
{
    return L10n::format(QStringLiteral("insights.freedSpaceGB"), {L10n::arg(fmt::fixed(gigabytes, 1))});
}

QString freedMemoryText(double gigabytes)
{
    return L10n::format(QStringLiteral("insights.freedMemoryGB"), {L10n::arg(fmt::fixed(gigabytes, 1))});
}

}  // namespace tc
