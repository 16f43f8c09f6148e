#pragma once

// What the home dashboard shows, worked out from the current domain reports: the greeting, the time of the
// last diagnosis, the primary focus, the three quick actions and the nine module rows. Pure functions of
// their inputs (texts are looked up through L10n); the widgets only draw the result.

#include "telemetry/records/domain_records.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/contracts/sidebar_item.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

// Which colour token a status-driven element takes.
enum class StatusTint { success, warning, error, textSecondary };

// The colour of a tint in the given scheme.
QColor tintColor(StatusTint tint, const DSColors& colors);

// "green" success, "yellow" warning, "red" error, "unknown" or no report textSecondary.
StatusTint statusTint(std::optional<DomainStatus> status);

// The greeting key for an hour of the day (0...23): morning up to 11, afternoon 12-17, evening 18-23.
// Hours outside 0...23 are read modulo 24.
QString greetingKey(int hour);
// The greeting key for a moment, taken in the local time zone.
QString greetingKeyAt(const QDateTime& now);

// "domain.updated" filled with the short local time of the first report's lastUpdated, in `locale`'s
// short time format; none for an empty list or an invalid date.
std::optional<QString> updateTimeText(const std::vector<DomainReport>& reports,
                                      const QLocale& locale = QLocale::system());

// The first report of a domain in list order, or nullptr.
const DomainReport* firstReport(const std::vector<DomainReport>& reports, Domain domain);

// The value of the first metric of `report` whose title equals the localised text of `titleKey`.
std::optional<QString> metricValue(const DomainReport* report, const QString& titleKey);

// The number in a text with every non-digit removed; 0 without digits or beyond the 64-bit range.
qint64 digitsOnlyCount(const QString& value);

// The worse of the CPU and memory statuses: red, then yellow, then green, then unknown or none. A memory
// status of unknown or none leaves the CPU's status (or none).
std::optional<DomainStatus> combinedCpuMemoryStatus(std::optional<DomainStatus> cpu,
                                                    std::optional<DomainStatus> memory);

// The primary focus card.
struct PrimaryFocus {
    std::optional<Domain> domain;  // none: all clear
    StatusTint tint = StatusTint::success;
    QString icon;
    std::optional<SidebarItem> destination;  // none without a focus
    QString title;
    QString subtitle;
};
// The first red report, else the first yellow one; green and unknown never become the focus.
PrimaryFocus primaryFocus(const std::vector<DomainReport>& reports);

// One quick-action card.
struct QuickAction {
    QString icon;
    QString title;
    QString subtitle;
    StatusTint tint = StatusTint::textSecondary;
    SidebarItem destination = SidebarItem::overview;
};
// Storage, performance and applications, in this order.
std::vector<QuickAction> quickActions(const std::vector<DomainReport>& reports);
// The running-application count read from the apps report's "diag.apps.running" metric.
qint64 runningApplicationCount(const std::vector<DomainReport>& reports);

// One module row.
struct ModuleItem {
    QString icon;
    QString title;
    QString observation;
    QString action;
    DomainStatus status = DomainStatus::unknown;
    SidebarItem destination = SidebarItem::overview;
};
// The nine rows in their fixed order.
std::vector<ModuleItem> moduleItems(const std::vector<DomainReport>& reports);

// The verdict pill of a module row.
struct VerdictPill {
    StatusTint tint;
    QString symbol;
    QString verdictKey;
};
VerdictPill verdictPill(DomainStatus status);

// The sidebar item a focus on `domain` leads to, and its icon.
SidebarItem focusDestination(Domain domain);
QString focusIcon(Domain domain);

}  // namespace tc
