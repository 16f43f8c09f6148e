#pragma once

// The network screen's figures, texts, lists and orders, computed without widgets: tabs and sort columns,
// the overview's cards, top consumers and insights, the paging of the three tables, their comparators
// (keys computed once per row, then a stable sort; descending is the exact reverse), the top application,
// the dominant destination category, flags, block markers, device-type labels, column widths and the
// address checks behind the device row's actions.

#include "lan/lan_device.h"
#include "network/network_baseline.h"
#include "network/network_types.h"
#include "telemetry/records/snapshot_records.h"
#include "ui/design/style/component_styles.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tc {

// ---- Tabs and sort columns ----

enum class NetworkTab { overview, apps, destinations, devices };
const std::vector<NetworkTab>& allNetworkTabs();
QString rawValue(NetworkTab tab);
std::optional<NetworkTab> networkTabFromRaw(const QString& raw);
QString networkTabTitleKey(NetworkTab tab);
QString networkTabIcon(NetworkTab tab);

enum class LANSortColumn { type, hostname, ip, vendor, oui, mac, interface };
enum class AppsSortColumn { name, download, upload, traffic, connections };
enum class DestSortColumn { category, host, connections, processes };

QString rawValue(LANSortColumn column);
QString rawValue(AppsSortColumn column);
QString rawValue(DestSortColumn column);
std::optional<LANSortColumn> lanSortColumnFromRaw(const QString& raw);
std::optional<AppsSortColumn> appsSortColumnFromRaw(const QString& raw);
std::optional<DestSortColumn> destSortColumnFromRaw(const QString& raw);
QString tooltipKey(LANSortColumn column);
QString tooltipKey(AppsSortColumn column);
QString tooltipKey(DestSortColumn column);

// A header click: the active column flips its direction; another column becomes active with the table's
// default direction. Nothing else (the page) changes.
template <class Column> void selectSortColumn(Column& current, bool& ascending, Column clicked, bool defaultAscending)
{
    if (current == clicked) {
        ascending = !ascending;
        return;
    }
    current = clicked;
    ascending = defaultAscending;
}

// ---- Paging ----

// 5, 10, 15, 20 and 0 (all).
const std::vector<int>& pageSizeOptions();
// At least 1; 1 for page size 0.
int pageCount(int itemCount, int pageSize);
// The [first, end) slice of the visible rows; empty when the page starts past the end.
std::pair<int, int> visibleRange(int itemCount, int currentPage, int pageSize);
template <class T> std::vector<T> visibleRows(const std::vector<T>& sorted, int currentPage, int pageSize)
{
    const auto [first, end] = visibleRange(int(sorted.size()), currentPage, pageSize);
    return std::vector<T>(sorted.begin() + first, sorted.begin() + end);
}
// The page the screen shows after a publication or a page-size change: a page past the last one becomes the
// last page, so the user never faces a table without rows and controls.
int clampedPage(int currentPage, int itemCount, int pageSize);

// ---- Text keys ----

// NFC, optionally lower-cased (full Unicode mapping), for comparison by code points.
QString sortKeyText(const QString& text, bool lowercase);
// Compares by Unicode scalar values (not UTF-16 units): < 0, 0, > 0.
int compareByCodePoints(const QString& a, const QString& b);

// ---- Overview ----

// The screen's rate text: "%.1f MB/s", "%.0f KB/s", "%.0f B/s" (C locale). A non-finite rate reads "—".
QString formatRate(double bytesPerSecond);
// "Idle", "Normal", "Active", "High Traffic".
QString activityStateLabel(NetworkConnectionState state);
// "network.activitySummary" with talkers and destinations, or "network.activityQuiet".
QString activitySummary(const NetworkConnectionData& data);

StatusType baselineStatusType(NetworkBaseline::BaselineStatus status);
BaselineIndicator baselineIndicator(NetworkBaseline::BaselineStatus status);

struct BaselineStatuses {
    NetworkBaseline::BaselineStatus download = NetworkBaseline::BaselineStatus::unknown;
    NetworkBaseline::BaselineStatus upload = NetworkBaseline::BaselineStatus::unknown;
    NetworkBaseline::BaselineStatus connections = NetworkBaseline::BaselineStatus::unknown;
};

// What one DSStatCard shows (title and subtitle already looked up).
struct StatCardValues {
    QString title;
    QString value;
    std::optional<QString> subtitle;
    QString icon;
    StatusType status = StatusType::neutral;
    std::optional<BaselineIndicator> baseline;
    friend bool operator==(const StatCardValues&, const StatCardValues&) = default;
};

// The network telemetry of the dashboard's snapshots, when its network entry holds the network case.
std::optional<NetworkTelemetry> networkTelemetryOf(const std::map<Domain, TelemetrySnapshot>& snapshots);

// Download, upload, connections.
std::vector<StatCardValues> liveCards(const NetworkConnectionData& data,
                                      const std::optional<NetworkTelemetry>& telemetry,
                                      const BaselineStatuses& baseline);
// Received bytes, sent bytes, peak speed.
std::vector<StatCardValues> totalsCards(const std::optional<NetworkTelemetry>& telemetry);
// A byte total in decimal MB or GB; "—" when absent, not finite or outside the 64-bit range.
QString byteTotalText(const std::optional<double>& bytes);

// One row of the top consumers.
struct TopConsumerBar {
    QString key;  // the process it shows (processRowKey)
    int rank = 0;
    QString name;
    double traffic = 0;
    double percentage = 0;  // 0...1 of all talkers
};
// What a process's row is known by from one pass to the next: its pid and name.
QString processRowKey(const ProcessNetworkUsage& process);
// The five heaviest talkers (stable, largest first); shares of all talkers, 0 when the total is not above 0
// or not finite.
std::vector<TopConsumerBar> topConsumers(const std::vector<ProcessNetworkUsage>& talkers);
// "%.0f%%" of percentage × 100.
QString shareText(double percentage);
enum class BarTint { warning, primary, success };
// > 0.7 warning, > 0.4 primary, otherwise success.
BarTint barTint(double percentage);
// The fill width: available × percentage, at least 4.
double barFillWidth(double available, double percentage);

// Telemetry above 5 MiB/s in either direction, or a high-traffic state.
bool isHighActivity(const std::optional<NetworkTelemetry>& telemetry, NetworkConnectionState state);
// 0 to 3 insight texts, in the order of the checks.
QStringList insightTexts(qint64 refreshCount, const NetworkConnectionData& data);

// ---- Tables ----

std::vector<ProcessNetworkUsage> sortedApps(const std::vector<ProcessNetworkUsage>& talkers, AppsSortColumn column,
                                            bool ascending);
std::vector<AggregatedDestination> sortedDestinations(const std::vector<AggregatedDestination>& destinations,
                                                      DestSortColumn column, bool ascending);
std::vector<LANDevice> sortedDevices(const std::vector<LANDevice>& devices, LANSortColumn column, bool ascending);

// The numeric dot-separated pieces of an address (signed 64-bit, others dropped).
std::vector<qint64> ipNumericParts(const QString& address);
// A strict weak order on addresses: numeric pieces position by position, a prefix list (an empty one
// included) first, then the raw text by code points.
bool ipAddressSortsBefore(const QString& a, const QString& b);

// The process carrying at least 25 % of all traffic, with its truncated share.
std::optional<std::pair<QString, int>> topApp(const NetworkConnectionData& data);

// The blocked-state marker of a block button.
struct BlockMarker {
    QString symbol;
    bool errorTint = false;  // error colour when blocked, else tertiary text at `opacity`
    double opacity = 1.0;
    QString tooltipKey;
    friend bool operator==(const BlockMarker&, const BlockMarker&) = default;
};
BlockMarker blockMarkerIcon(bool blocked, bool hovered);

// Destinations by category, each list in input order.
std::map<DestinationCategory, std::vector<AggregatedDestination>>
groupDestinationsByCategory(const std::vector<AggregatedDestination>& destinations);
QString destinationCategorySymbol(DestinationCategory category);
// The chip: the largest group other than "Other", at least 2 and 25 %.
struct DominantCategory {
    DestinationCategory category = DestinationCategory::unknown;
    int count = 0;
    int percent = 0;
};
std::optional<DominantCategory> dominantDestinationCategory(const std::vector<AggregatedDestination>& destinations);
// The first two processes, friendly names, joined by ", ".
QString destinationProcessesText(const QStringList& processes);

// "Router", "Apple Device", ... "Device".
QString deviceTypeLabel(LANDeviceType type);
QString deviceTypeSymbol(LANDeviceType type);

// The width a drag leaves: start + translation, at least minWidth.
double resizedColumnWidth(double startWidth, double translation, double minWidth);

// A well-formed IPv4 or IPv6 address text (IPv6 with an optional "%" zone of letters and digits).
bool isWellFormedAddress(const QString& address);
// "http://<address>", IPv6 in brackets with the zone's "%" encoded; none for anything else.
std::optional<QUrl> routerUrl(const QString& address);
// The ping command's argument list (program first): none for an address that is not well formed.
std::optional<QStringList> pingCommand(const QString& address);

}  // namespace tc
