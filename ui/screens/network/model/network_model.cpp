#include "ui/screens/network/model/network_model.h"

#include "core/format.h"
#include "core/l10n.h"

#include <QHostAddress>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tc {

namespace {

const QString kDash = QStringLiteral("\u2014");

template <class Item, class Key, class Less>
std::vector<Item> decorateSortReverse(const std::vector<Item>& items, const std::vector<Key>& keys, Less less,
                                      bool ascending)
{
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(keys[a], keys[b]); });
    if (!ascending) std::reverse(order.begin(), order.end());
    std::vector<Item> out;
    out.reserve(items.size());
    for (std::size_t i : order) out.push_back(items[i]);
    return out;
}

bool textLess(const QString& a, const QString& b) { return compareByCodePoints(a, b) < 0; }

std::optional<qint64> wholeNumber(const QString& piece)
{
    if (piece.isEmpty()) return std::nullopt;
    int start = (piece[0] == u'+' || piece[0] == u'-') ? 1 : 0;
    if (start == piece.size()) return std::nullopt;
    for (int i = start; i < piece.size(); ++i)
        if (piece[i] < u'0' || piece[i] > u'9') return std::nullopt;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

// ---- Tabs and sort columns ----

const std::vector<NetworkTab>& allNetworkTabs()
{
    static const std::vector<NetworkTab> tabs{NetworkTab::overview, NetworkTab::apps, NetworkTab::destinations,
                                              NetworkTab::devices};
    return tabs;
}

QString rawValue(NetworkTab tab)
{
    switch (tab) {
    case NetworkTab::overview: return QStringLiteral("overview");
    case NetworkTab::apps: return QStringLiteral("apps");
    case NetworkTab::destinations: return QStringLiteral("destinations");
    case NetworkTab::devices: return QStringLiteral("devices");
    }
    return {};
}

std::optional<NetworkTab> networkTabFromRaw(const QString& raw)
{
    for (NetworkTab tab : allNetworkTabs())
        if (rawValue(tab) == raw) return tab;
    return std::nullopt;
}

QString networkTabTitleKey(NetworkTab tab)
{
    switch (tab) {
    case NetworkTab::overview: return QStringLiteral("network.tab.overview");
    case NetworkTab::apps: return QStringLiteral("network.activeApps");
    case NetworkTab::destinations: return QStringLiteral("network.destinations");
    case NetworkTab::devices: return QStringLiteral("network.lanDevices");
    }
    return {};
}

QString networkTabIcon(NetworkTab tab)
{
    switch (tab) {
    case NetworkTab::overview: return QStringLiteral("gauge.medium");
    case NetworkTab::apps: return QStringLiteral("square.grid.2x2");
    case NetworkTab::destinations: return QStringLiteral("globe");
    case NetworkTab::devices: return QStringLiteral("wifi");
    }
    return {};
}

QString rawValue(LANSortColumn column)
{
    switch (column) {
    case LANSortColumn::type: return QStringLiteral("type");
    case LANSortColumn::hostname: return QStringLiteral("hostname");
    case LANSortColumn::ip: return QStringLiteral("ip");
    case LANSortColumn::vendor: return QStringLiteral("vendor");
    case LANSortColumn::oui: return QStringLiteral("oui");
    case LANSortColumn::mac: return QStringLiteral("mac");
    case LANSortColumn::interface: return QStringLiteral("interface");
    }
    return {};
}

QString rawValue(AppsSortColumn column)
{
    switch (column) {
    case AppsSortColumn::name: return QStringLiteral("name");
    case AppsSortColumn::download: return QStringLiteral("download");
    case AppsSortColumn::upload: return QStringLiteral("upload");
    case AppsSortColumn::traffic: return QStringLiteral("traffic");
    case AppsSortColumn::connections: return QStringLiteral("connections");
    }
    return {};
}

QString rawValue(DestSortColumn column)
{
    switch (column) {
    case DestSortColumn::category: return QStringLiteral("category");
    case DestSortColumn::host: return QStringLiteral("host");
    case DestSortColumn::connections: return QStringLiteral("connections");
    case DestSortColumn::processes: return QStringLiteral("processes");
    }
    return {};
}

std::optional<LANSortColumn> lanSortColumnFromRaw(const QString& raw)
{
    for (auto c : {LANSortColumn::type, LANSortColumn::hostname, LANSortColumn::ip, LANSortColumn::vendor,
                   LANSortColumn::oui, LANSortColumn::mac, LANSortColumn::interface})
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

std::optional<AppsSortColumn> appsSortColumnFromRaw(const QString& raw)
{
    for (auto c : {AppsSortColumn::name, AppsSortColumn::download, AppsSortColumn::upload, AppsSortColumn::traffic,
                   AppsSortColumn::connections})
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

std::optional<DestSortColumn> destSortColumnFromRaw(const QString& raw)
{
    for (auto c :
         {DestSortColumn::category, DestSortColumn::host, DestSortColumn::connections, DestSortColumn::processes})
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

QString tooltipKey(LANSortColumn column) { return QStringLiteral("network.lan.tooltip.") + rawValue(column); }

QString tooltipKey(AppsSortColumn column)
{
    switch (column) {
    case AppsSortColumn::name: return QStringLiteral("network.tooltip.appName");
    default: return QStringLiteral("network.tooltip.") + rawValue(column);
    }
}

QString tooltipKey(DestSortColumn column) { return QStringLiteral("network.dest.tooltip.") + rawValue(column); }

// ---- Paging ----

const std::vector<int>& pageSizeOptions()
{
    static const std::vector<int> options{5, 10, 15, 20, 0};
    return options;
}

int pageCount(int itemCount, int pageSize)
{
    if (pageSize <= 0) return 1;
    return std::max(1, (itemCount + pageSize - 1) / pageSize);
}

std::pair<int, int> visibleRange(int itemCount, int currentPage, int pageSize)
{
    if (pageSize <= 0) return {0, itemCount};
    const qint64 first = qint64(std::max(currentPage, 0)) * pageSize;
    if (first >= itemCount) return {itemCount, itemCount};
    return {int(first), int(std::min<qint64>(first + pageSize, itemCount))};
}

int clampedPage(int currentPage, int itemCount, int pageSize)
{
    return std::clamp(currentPage, 0, pageCount(itemCount, pageSize) - 1);
}

// ---- Text keys ----

QString sortKeyText(const QString& text, bool lowercase)
{
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    return lowercase ? nfc.toLower() : nfc;
}

int compareByCodePoints(const QString& a, const QString& b)
{
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    const auto n = std::min(ua.size(), ub.size());
    for (qsizetype i = 0; i < n; ++i)
        if (ua[i] != ub[i]) return ua[i] < ub[i] ? -1 : 1;
    return ua.size() == ub.size() ? 0 : (ua.size() < ub.size() ? -1 : 1);
}

// ---- Overview ----

QString formatRate(double bytesPerSecond)
{
    if (!std::isfinite(bytesPerSecond)) return kDash;
    return formatByteRate(bytesPerSecond);
}

QString activityStateLabel(NetworkConnectionState state)
{
    switch (state) {
    case NetworkConnectionState::idle: return L10n::string(QStringLiteral("network.activity.idle"));
    case NetworkConnectionState::normal: return L10n::string(QStringLiteral("status.normal"));
    case NetworkConnectionState::active: return L10n::string(QStringLiteral("network.activity.active"));
    case NetworkConnectionState::highTraffic: return L10n::string(QStringLiteral("network.activity.highTraffic"));
    }
    return {};
}

QString activitySummary(const NetworkConnectionData& data)
{
    if (data.topTalkers.empty()) return L10n::string(QStringLiteral("network.activityQuiet"));
    return L10n::format(QStringLiteral("network.activitySummary"),
                        {L10n::arg(qint64(data.topTalkers.size())), L10n::arg(qint64(data.allDestinations.size()))});
}

StatusType baselineStatusType(NetworkBaseline::BaselineStatus status)
{
    using S = NetworkBaseline::BaselineStatus;
    return (status == S::elevated || status == S::high) ? StatusType::warning : StatusType::neutral;
}

BaselineIndicator baselineIndicator(NetworkBaseline::BaselineStatus status)
{
    using S = NetworkBaseline::BaselineStatus;
    switch (status) {
    case S::unknown: return BaselineIndicator::unknown;
    case S::normal: return BaselineIndicator::normal;
    case S::elevated: return BaselineIndicator::elevated;
    case S::high: return BaselineIndicator::high;
    case S::low: return BaselineIndicator::low;
    }
    return BaselineIndicator::unknown;
}

std::optional<NetworkTelemetry> networkTelemetryOf(const std::map<Domain, TelemetrySnapshot>& snapshots)
{
    const auto it = snapshots.find(Domain::network);
    if (it == snapshots.end()) return std::nullopt;
    if (const auto* network = std::get_if<NetworkTelemetry>(&it->second)) return *network;
    return std::nullopt;
}

std::vector<StatCardValues> liveCards(const NetworkConnectionData& data,
                                      const std::optional<NetworkTelemetry>& telemetry,
                                      const BaselineStatuses& baseline)
{
    const double down = telemetry ? telemetry->downRateBytesPerSec : data.totalDownRate;
    const double up = telemetry ? telemetry->upRateBytesPerSec : data.totalUpRate;
    qint64 connections = 0;
    for (const auto& p : data.topTalkers) connections += p.connectionCount;

    std::vector<StatCardValues> cards(3);
    cards[0] = {L10n::string(QStringLiteral("network.download")),
                formatRate(down),
                std::nullopt,
                QStringLiteral("arrow.down.circle.fill"),
                baselineStatusType(baseline.download),
                baselineIndicator(baseline.download)};
    cards[1] = {L10n::string(QStringLiteral("network.upload")),
                formatRate(up),
                std::nullopt,
                QStringLiteral("arrow.up.circle.fill"),
                baselineStatusType(baseline.upload),
                baselineIndicator(baseline.upload)};
    const QString subtitle = data.topTalkers.empty() ? L10n::string(QStringLiteral("network.noActiveConnections"))
                                                     : L10n::format(QStringLiteral("network.appsWithActivity"),
                                                                    {L10n::arg(qint64(data.topTalkers.size()))});
    cards[2] = {L10n::string(QStringLiteral("network.connections")),
                QString::number(connections),
                subtitle,
                QStringLiteral("link.circle.fill"),
                connections >= 51 ? StatusType::warning : StatusType::neutral,
                baselineIndicator(baseline.connections)};
    return cards;
}

QString byteTotalText(const std::optional<double>& bytes)
{
    if (!bytes) return kDash;
    const auto truncated = fmt::truncToInt64(*bytes);
    if (!truncated) return kDash;
    return fmt::byteCount(*truncated, fmt::ByteStyle::file, fmt::kUnitMB | fmt::kUnitGB);
}

std::vector<StatCardValues> totalsCards(const std::optional<NetworkTelemetry>& telemetry)
{
    std::vector<StatCardValues> cards(3);
    cards[0] = {L10n::string(QStringLiteral("network.sessionDownload")),
                byteTotalText(telemetry ? telemetry->totalReceivedBytes : std::nullopt),
                L10n::string(QStringLiteral("network.totalDownloadedSession")),
                QStringLiteral("arrow.down.doc.fill"),
                StatusType::neutral,
                std::nullopt};
    cards[1] = {L10n::string(QStringLiteral("network.sessionUpload")),
                byteTotalText(telemetry ? telemetry->totalSentBytes : std::nullopt),
                L10n::string(QStringLiteral("network.totalUploadedSession")),
                QStringLiteral("arrow.up.doc.fill"),
                StatusType::neutral,
                std::nullopt};
    const auto finite = [](const std::optional<double>& v) { return v && std::isfinite(*v) ? *v : 0.0; };
    const double d = telemetry ? finite(telemetry->peakDownRate) : 0.0;
    const double u = telemetry ? finite(telemetry->peakUpRate) : 0.0;
    StatCardValues peak{L10n::string(QStringLiteral("network.peakSpeed")),
                        kDash,
                        L10n::string(QStringLiteral("network.peakNotRecorded")),
                        QStringLiteral("gauge.with.dots.needle.bottom.50percent"),
                        StatusType::neutral,
                        std::nullopt};
    if (std::max(d, u) > 0) {
        if (d >= u) {
            peak.value = formatRate(d);
            peak.subtitle = L10n::format(QStringLiteral("network.peakDownload"), {L10n::arg(formatRate(u))});
            peak.icon = QStringLiteral("arrow.down.to.line.circle.fill");
        } else {
            peak.value = formatRate(u);
            peak.subtitle = L10n::format(QStringLiteral("network.peakUpload"), {L10n::arg(formatRate(d))});
            peak.icon = QStringLiteral("arrow.up.to.line.circle.fill");
        }
    }
    cards[2] = peak;
    return cards;
}

QString processRowKey(const ProcessNetworkUsage& process)
{
    return QString::number(process.pid) + u'/' + process.processName;
}

std::vector<TopConsumerBar> topConsumers(const std::vector<ProcessNetworkUsage>& talkers)
{
    double total = 0;
    for (const auto& p : talkers) total += p.bytesInPerSec + p.bytesOutPerSec;
    std::vector<std::size_t> order(talkers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto traffic = [&](std::size_t i) { return talkers[i].bytesInPerSec + talkers[i].bytesOutPerSec; };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return traffic(a) > traffic(b); });
    std::vector<TopConsumerBar> bars;
    for (std::size_t i = 0; i < order.size() && i < 5; ++i) {
        const auto& p = talkers[order[i]];
        const double t = traffic(order[i]);
        double share = (std::isfinite(total) && total > 0 && std::isfinite(t)) ? t / total : 0.0;
        share = std::clamp(share, 0.0, 1.0);
        bars.push_back({processRowKey(p), int(i) + 1, p.processName, t, share});
    }
    return bars;
}

QString shareText(double percentage) { return fmt::fixed(percentage * 100.0, 0) + QStringLiteral("%"); }

BarTint barTint(double percentage)
{
    if (percentage > 0.7) return BarTint::warning;
    if (percentage > 0.4) return BarTint::primary;
    return BarTint::success;
}

double barFillWidth(double available, double percentage) { return std::max(available * percentage, 4.0); }

bool isHighActivity(const std::optional<NetworkTelemetry>& telemetry, NetworkConnectionState state)
{
    if (telemetry && (telemetry->downRateBytesPerSec / 1048576.0 > 5 || telemetry->upRateBytesPerSec / 1048576.0 > 5))
        return true;
    return state == NetworkConnectionState::highTraffic;
}

QStringList insightTexts(qint64 refreshCount, const NetworkConnectionData& data)
{
    if (refreshCount <= 1) return {L10n::string(QStringLiteral("network.gatheringData"))};
    const auto& talkers = data.topTalkers;
    if (talkers.empty()) return {L10n::string(QStringLiteral("network.noActiveConnections"))};

    QStringList out;
    const auto share = [](double part, double whole) { return int(std::trunc(part / whole * 100.0)); };
    // Download bandwidth.
    if (data.totalDownRate > 0) {
        const ProcessNetworkUsage* top = &talkers.front();
        for (const auto& p : talkers)
            if (p.bytesInPerSec > top->bytesInPerSec) top = &p;
        const int s = share(top->bytesInPerSec, data.totalDownRate);
        if (top->bytesInPerSec >= 1024 && s >= 30)
            out << L10n::format(
                QStringLiteral("network.insight.downloadBandwidth"),
                {L10n::arg(top->processName), L10n::arg(s), L10n::arg(formatByteRate(top->bytesInPerSec))});
    }
    // Upload.
    if (data.totalUpRate > 1024) {
        const ProcessNetworkUsage* top = &talkers.front();
        for (const auto& p : talkers)
            if (p.bytesOutPerSec > top->bytesOutPerSec) top = &p;
        const int s = share(top->bytesOutPerSec, data.totalUpRate);
        if (top->bytesOutPerSec >= 1024 && s >= 30) {
            const QString word =
                L10n::string(top->bytesOutPerSec > 102400 ? QStringLiteral("network.insight.uploadingHeavily")
                                                          : QStringLiteral("network.insight.uploading"));
            out << L10n::format(
                QStringLiteral("network.insight.uploadActivity"),
                {L10n::arg(top->processName), L10n::arg(word), L10n::arg(formatByteRate(top->bytesOutPerSec))});
        }
    }
    // Connection hog.
    qint64 connections = 0;
    for (const auto& p : talkers) connections += p.connectionCount;
    if (connections > 20) {
        const ProcessNetworkUsage* top = &talkers.front();
        for (const auto& p : talkers)
            if (p.connectionCount > top->connectionCount) top = &p;
        const int s = share(double(top->connectionCount), double(connections));
        if (top->connectionCount >= 10 && s >= 40)
            out << L10n::format(QStringLiteral("network.insight.connectionHog"),
                                {L10n::arg(top->processName), L10n::arg(top->connectionCount), L10n::arg(s)});
    }
    // Background sync.
    static const QStringList syncNames{
        QStringLiteral("Dropbox"), QStringLiteral("Google Drive"), QStringLiteral("OneDrive"), QStringLiteral("iCloud"),
        QStringLiteral("Box"),     QStringLiteral("Syncthing"),    QStringLiteral("Backup")};
    for (const auto& p : talkers) {
        const bool isSync = std::any_of(syncNames.begin(), syncNames.end(), [&](const QString& name) {
            return p.processName.contains(name, Qt::CaseInsensitive);
        });
        if (isSync && p.bytesOutPerSec > 51200) {
            out << L10n::format(QStringLiteral("network.insight.backgroundSync"),
                                {L10n::arg(p.processName), L10n::arg(formatByteRate(p.bytesOutPerSec))});
            break;
        }
    }
    // Dominant category.
    if (!data.allDestinations.empty()) {
        const auto groups = groupDestinationsByCategory(data.allDestinations);
        auto best = groups.end();
        for (auto it = groups.begin(); it != groups.end(); ++it)
            if (best == groups.end() || it->second.size() > best->second.size()) best = it;
        if (best != groups.end() && best->first != DestinationCategory::unknown && best->second.size() >= 3) {
            const int s = share(double(best->second.size()), double(data.allDestinations.size()));
            if (s >= 40)
                out << L10n::format(QStringLiteral("network.insight.categoryDominant"),
                                    {L10n::arg(s), L10n::arg(destinationCategoryShownLabel(best->first))});
        }
    }
    // Fallback.
    if (out.isEmpty()) {
        if (data.totalDownRate < 1024 && data.totalUpRate < 1024) {
            out << L10n::string(QStringLiteral("network.insight.quiet"));
        } else {
            const auto busy = std::count_if(talkers.begin(), talkers.end(), [](const ProcessNetworkUsage& p) {
                return p.bytesInPerSec + p.bytesOutPerSec > 1024;
            });
            if (busy >= 1) out << L10n::format(QStringLiteral("network.insight.activeApps"), {L10n::arg(qint64(busy))});
        }
    }
    while (out.size() > 3) out.removeLast();
    return out;
}

// ---- Tables ----

std::vector<ProcessNetworkUsage> sortedApps(const std::vector<ProcessNetworkUsage>& talkers, AppsSortColumn column,
                                            bool ascending)
{
    if (column == AppsSortColumn::name) {
        std::vector<QString> keys;
        keys.reserve(talkers.size());
        for (const auto& p : talkers) keys.push_back(sortKeyText(p.processName, true));
        return decorateSortReverse(talkers, keys, textLess, ascending);
    }
    std::vector<double> keys;
    keys.reserve(talkers.size());
    for (const auto& p : talkers) {
        switch (column) {
        case AppsSortColumn::download: keys.push_back(p.bytesInPerSec); break;
        case AppsSortColumn::upload: keys.push_back(p.bytesOutPerSec); break;
        case AppsSortColumn::traffic: keys.push_back(p.bytesInPerSec + p.bytesOutPerSec); break;
        default: keys.push_back(double(p.connectionCount)); break;
        }
        if (std::isnan(keys.back())) keys.back() = -std::numeric_limits<double>::infinity();  // keeps the order strict
    }
    return decorateSortReverse(talkers, keys, std::less<double>(), ascending);
}

std::vector<AggregatedDestination> sortedDestinations(const std::vector<AggregatedDestination>& destinations,
                                                      DestSortColumn column, bool ascending)
{
    if (column == DestSortColumn::connections) {
        std::vector<qint64> keys;
        for (const auto& d : destinations) keys.push_back(d.connectionCount);
        return decorateSortReverse(destinations, keys, std::less<qint64>(), ascending);
    }
    std::vector<QString> keys;
    keys.reserve(destinations.size());
    for (const auto& d : destinations) {
        switch (column) {
        case DestSortColumn::category: keys.push_back(destinationCategoryShownLabel(d.category)); break;
        case DestSortColumn::host: keys.push_back(sortKeyText(d.displayHost(), true)); break;
        default: keys.push_back(d.processes.isEmpty() ? QString() : sortKeyText(d.processes.front(), true)); break;
        }
    }
    return decorateSortReverse(destinations, keys, textLess, ascending);
}

std::vector<qint64> ipNumericParts(const QString& address)
{
    std::vector<qint64> parts;
    for (const QString& piece : address.split(u'.', Qt::SkipEmptyParts))
        if (const auto n = wholeNumber(piece)) parts.push_back(*n);
    return parts;
}

namespace {

struct IpKey {
    std::vector<qint64> parts;
    QString raw;
};

bool ipKeyLess(const IpKey& a, const IpKey& b)
{
    const std::size_t n = std::min(a.parts.size(), b.parts.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a.parts[i] != b.parts[i]) return a.parts[i] < b.parts[i];
    if (a.parts.size() != b.parts.size()) return a.parts.size() < b.parts.size();
    return compareByCodePoints(a.raw, b.raw) < 0;
}

}  // namespace

bool ipAddressSortsBefore(const QString& a, const QString& b)
{
    return ipKeyLess({ipNumericParts(a), a}, {ipNumericParts(b), b});
}

std::vector<LANDevice> sortedDevices(const std::vector<LANDevice>& devices, LANSortColumn column, bool ascending)
{
    if (column == LANSortColumn::ip) {
        std::vector<IpKey> keys;
        keys.reserve(devices.size());
        for (const auto& d : devices) keys.push_back({ipNumericParts(d.ipAddress), d.ipAddress});
        return decorateSortReverse(devices, keys, ipKeyLess, ascending);
    }
    std::vector<QString> keys;
    keys.reserve(devices.size());
    for (const auto& d : devices) {
        switch (column) {
        case LANSortColumn::type: keys.push_back(deviceTypeLabel(d.resolvedType())); break;
        case LANSortColumn::hostname: keys.push_back(sortKeyText(d.displayName(), true)); break;
        case LANSortColumn::vendor: {
            const auto vendor = lookupOUIVendor(d.macAddress);
            keys.push_back(sortKeyText(vendor ? vendor->vendor : QString(), true));
            break;
        }
        case LANSortColumn::oui: keys.push_back(sortKeyText(d.ouiPrefix(), false)); break;
        case LANSortColumn::mac: keys.push_back(sortKeyText(d.macAddress, false)); break;
        default: keys.push_back(sortKeyText(d.interface, false)); break;
        }
    }
    return decorateSortReverse(devices, keys, textLess, ascending);
}

std::optional<std::pair<QString, int>> topApp(const NetworkConnectionData& data)
{
    const double total = data.totalDownRate + data.totalUpRate;
    if (!(total > 0) || !std::isfinite(total) || data.topTalkers.empty()) return std::nullopt;
    const ProcessNetworkUsage* best = nullptr;
    double bestSum = 0;
    for (const auto& p : data.topTalkers) {
        const double sum = p.bytesInPerSec + p.bytesOutPerSec;
        if (!best || sum > bestSum) {
            best = &p;
            bestSum = sum;
        }
    }
    if (!(bestSum > 0)) return std::nullopt;
    const double share = std::trunc(bestSum / total * 100.0);
    if (!(share >= 25)) return std::nullopt;
    return std::make_pair(best->processName, int(std::min(share, 1e9)));
}

BlockMarker blockMarkerIcon(bool blocked, bool hovered)
{
    if (blocked) return {QStringLiteral("hand.raised.fill"), true, 1.0, QStringLiteral("network.unblock")};
    return {QStringLiteral("hand.raised"), false, hovered ? 1.0 : 0.35, QStringLiteral("network.block")};
}

std::map<DestinationCategory, std::vector<AggregatedDestination>>
groupDestinationsByCategory(const std::vector<AggregatedDestination>& destinations)
{
    std::map<DestinationCategory, std::vector<AggregatedDestination>> groups;
    for (const auto& d : destinations) groups[d.category].push_back(d);
    return groups;
}

QString destinationCategorySymbol(DestinationCategory category)
{
    switch (category) {
    case DestinationCategory::apple: return QStringLiteral("shippingbox");
    case DestinationCategory::cloud: return QStringLiteral("cloud");
    case DestinationCategory::cdn: return QStringLiteral("server.rack");
    case DestinationCategory::developer: return QStringLiteral("hammer");
    case DestinationCategory::social: return QStringLiteral("person.2");
    case DestinationCategory::analytics: return QStringLiteral("chart.bar");
    case DestinationCategory::unknown: return QStringLiteral("globe");
    }
    return QStringLiteral("globe");
}

std::optional<DominantCategory> dominantDestinationCategory(const std::vector<AggregatedDestination>& destinations)
{
    const std::size_t n = destinations.size();
    if (n == 0) return std::nullopt;
    auto groups = groupDestinationsByCategory(destinations);
    groups.erase(DestinationCategory::unknown);
    auto best = groups.end();
    for (auto it = groups.begin(); it != groups.end(); ++it)
        if (best == groups.end() || it->second.size() > best->second.size()) best = it;
    if (best == groups.end() || best->second.size() < 2) return std::nullopt;
    const int p = int(std::trunc(double(best->second.size()) / double(n) * 100.0));
    if (p < 25) return std::nullopt;
    return DominantCategory{best->first, int(best->second.size()), p};
}

QString destinationProcessesText(const QStringList& processes)
{
    QStringList shown;
    for (int i = 0; i < processes.size() && i < 2; ++i) shown << friendlyProcessName(processes[i]);
    return shown.join(QStringLiteral(", "));
}

QString deviceTypeLabel(LANDeviceType type)
{
    switch (type) {
    case LANDeviceType::router: return L10n::string(QStringLiteral("network.lan.router"));
    case LANDeviceType::apple: return L10n::string(QStringLiteral("network.deviceType.apple"));
    case LANDeviceType::smartHome: return L10n::string(QStringLiteral("network.deviceType.smartHome"));
    case LANDeviceType::gaming: return L10n::string(QStringLiteral("network.deviceType.gaming"));
    case LANDeviceType::tv: return L10n::string(QStringLiteral("network.deviceType.tv"));
    case LANDeviceType::printer: return L10n::string(QStringLiteral("network.deviceType.printer"));
    case LANDeviceType::mobile: return L10n::string(QStringLiteral("network.deviceType.mobile"));
    case LANDeviceType::pc: return L10n::string(QStringLiteral("network.deviceType.pc"));
    case LANDeviceType::unknown: break;
    }
    return L10n::string(QStringLiteral("network.deviceType.unknown"));
}

QString deviceTypeSymbol(LANDeviceType type)
{
    switch (type) {
    case LANDeviceType::router: return QStringLiteral("wifi.router");
    case LANDeviceType::apple: return QStringLiteral("apple.logo");
    case LANDeviceType::smartHome: return QStringLiteral("homekit");
    case LANDeviceType::gaming: return QStringLiteral("gamecontroller");
    case LANDeviceType::tv: return QStringLiteral("tv");
    case LANDeviceType::printer: return QStringLiteral("printer");
    case LANDeviceType::mobile: return QStringLiteral("iphone");
    case LANDeviceType::pc: return QStringLiteral("desktopcomputer");
    case LANDeviceType::unknown: return QStringLiteral("network");
    }
    return QStringLiteral("network");
}

double resizedColumnWidth(double startWidth, double translation, double minWidth)
{
    const double width = startWidth + translation;
    return std::isfinite(width) ? std::max(width, minWidth) : minWidth;
}

bool isWellFormedAddress(const QString& address)
{
    if (address.isEmpty() || address.size() > 64) return false;
    QString body = address;
    const int percent = address.indexOf(u'%');
    if (percent >= 0) {
        const QString zone = address.mid(percent + 1);
        if (zone.isEmpty()) return false;
        for (QChar c : zone)
            if (!(c.isLetterOrNumber() && c.unicode() < 128)) return false;
        body = address.left(percent);
        if (!body.contains(u':')) return false;  // a zone only on IPv6
    }
    for (QChar c : body) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == '.' || u == ':';
        if (!ok) return false;
    }
    QHostAddress parsed;
    if (!parsed.setAddress(body)) return false;
    if (body.contains(u':')) return parsed.protocol() == QAbstractSocket::IPv6Protocol;
    // IPv4: exactly four dotted decimal pieces (QHostAddress also accepts shorter forms).
    const QStringList pieces = body.split(u'.');
    return pieces.size() == 4 && parsed.protocol() == QAbstractSocket::IPv4Protocol;
}

std::optional<QUrl> routerUrl(const QString& address)
{
    if (!isWellFormedAddress(address)) return std::nullopt;
    QString host = address;
    if (address.contains(u':')) {
        host.replace(QStringLiteral("%"), QStringLiteral("%25"));
        host = QStringLiteral("[") + host + QStringLiteral("]");
    }
    QUrl url(QStringLiteral("http://") + host, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QStringList> pingCommand(const QString& address)
{
    if (!isWellFormedAddress(address)) return std::nullopt;
    return QStringList{QStringLiteral("/usr/bin/x-terminal-emulator"),
                       QStringLiteral("-e"),
                       QStringLiteral("ping"),
                       QStringLiteral("-c"),
                       QStringLiteral("5"),
                       address};
}

}  // namespace tc
