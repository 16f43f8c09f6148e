#pragma once

// The insights screen's logic: which reports become cards, the summary line, the thresholds note, the
// dismissal and restore rules with their history (newest first, at most 15 entries), the stored form of
// both, and the small tables of the insight card. Pure functions plus one writer of the two stored values.

#include "diagnosis/profiles/user_profile.h"
#include "telemetry/records/domain_records.h"
#include "ui/screens/dashboard/dashboard_model.h"
#include "ui/screens/dashboard/insights_values.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

class UserDefaults;

inline constexpr std::size_t kInsightsHistoryLimit = 15;

// The screen's own state: dismissed domains (domain -> status at dismissal) and the history.
struct InsightsState {
    InsightsDismissals dismissed;
    InsightsHistory history;

    // Both values as the readers decode them from `defaults` (bad entries dropped and logged).
    static InsightsState load(const UserDefaults& defaults);
    // Writes both values whole.
    void store(UserDefaults& defaults) const;
};

// True when `dismissed` holds the report's domain with exactly the report's status.
bool isInsightDismissed(const InsightsDismissals& dismissed, const DomainReport& report);

// The reports that get a card, in the given order (every status gets one).
std::vector<const DomainReport*> insightCardReports(const std::vector<DomainReport>& reports,
                                                    const InsightsDismissals& dismissed);

// "insights.issuesRequireAttention" with the red count, else "insights.allSystemsNormal" without yellow
// reports, else "insights.itemsToReview" with the yellow count. Dismissed reports count too.
QString insightSummaryText(const std::vector<DomainReport>& reports);

// "insights.thresholdsAdjusted" with the display name, the expected cache size (GB, truncated), the
// expected application count and the normal memory share in percent (truncated). A figure that is not a
// finite number within the 64-bit range is given as 0.
QString thresholdsNoteText(const UserProfile& profile);

// Records a dismissal at `now`: stores the status, removes older history entries of the domain, puts a
// new entry first and cuts the history to 15 entries.
void dismissInsight(InsightsState& state, const DomainReport& report, const QDateTime& now);
// Forgets the domain's dismissal and removes its history entries; an unknown domain changes nothing.
void restoreInsight(InsightsState& state, const QString& domain);

// Seconds since 1970 as the shortest fixed-notation text that reads back as the same double; whole
// numbers end in ".0". Non-finite input gives "0.0".
QString epochText(double secondsSince1970);
// The whole text read as a finite decimal number (C locale); none for empty text, leading blanks, trailing
// characters or a non-finite value.
std::optional<double> parseEpoch(const QString& text);
// The moment of a history entry's "epoch", or none when it does not read.
std::optional<QDateTime> historyEntryDate(const InsightsHistoryEntry& entry);
// The entry's "title", or "—" without one.
QString historyEntryTitle(const InsightsHistoryEntry& entry);

// The card's status dot.
StatusTint insightStatusTint(DomainStatus status);
// The screen that the view-details button opens.
SidebarItem insightDetailTarget(Domain domain);

// The certainty badge: symbol, label key and its colour (the platform's standard green/yellow/orange/gray).
struct CertaintyInfo {
    QString symbol;
    QString labelKey;
    QColor color;
};
CertaintyInfo certaintyInfo(DiagnosticCertainty certainty);

// "insights.freedSpaceGB" / "insights.freedMemoryGB" filled with the value written with one decimal.
QString freedSpaceText(double gigabytes);
QString freedMemoryText(double gigabytes);

}  // namespace tc
