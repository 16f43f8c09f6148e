#include "cleanup/leftovers/leftover_model.h"

#include "core/format.h"
#include "core/json_fields.h"
#include "core/l10n.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace tc {

namespace {

constexpr std::array<json::EnumLabel<LeftoverLocationType>, 8> kLocations{{
    {LeftoverLocationType::applicationSupport, "Application Support"},
    {LeftoverLocationType::preferences, "Preferences"},
    {LeftoverLocationType::caches, "Caches"},
    {LeftoverLocationType::containers, "Containers"},
    {LeftoverLocationType::savedState, "Saved Application State"},
    {LeftoverLocationType::httpStorages, "HTTP Storages"},
    {LeftoverLocationType::logs, "Logs"},
    {LeftoverLocationType::crashReporter, "Crash Reporter"},
}};

constexpr std::array<json::EnumLabel<AppInstallStatus>, 2> kInstallStatuses{{
    {AppInstallStatus::installed, "installed"},
    {AppInstallStatus::notInstalled, "notInstalled"},
}};

constexpr std::array<json::EnumLabel<LeftoverScanMode>, 2> kModes{{
    {LeftoverScanMode::allData, "allData"},
    {LeftoverScanMode::orphansOnly, "orphansOnly"},
}};

constexpr std::array<json::EnumLabel<MinimumSizeFilter>, 5> kSizeFilters{{
    {MinimumSizeFilter::none, "All"},
    {MinimumSizeFilter::mb1, "\u22651 MB"},
    {MinimumSizeFilter::mb5, "\u22655 MB"},
    {MinimumSizeFilter::mb10, "\u226510 MB"},
    {MinimumSizeFilter::mb50, "\u226550 MB"},
}};

constexpr std::array<json::EnumLabel<RecencyFilter>, 4> kRecencyFilters{{
    {RecencyFilter::anyTime, "Any time"},
    {RecencyFilter::days7, ">7 days"},
    {RecencyFilter::days30, ">30 days"},
    {RecencyFilter::days90, ">90 days"},
}};

constexpr std::array<json::EnumLabel<OrphanClassification::Kind>, 4> kClassifications{{
    {OrphanClassification::Kind::confirmedOrphan, "confirmedOrphan"},
    {OrphanClassification::Kind::activeApp, "activeApp"},
    {OrphanClassification::Kind::systemComponent, "systemComponent"},
    {OrphanClassification::Kind::helperOfInstalledApp, "helperOfInstalledApp"},
}};

constexpr qint64 kRecentSeconds = 2592000;

const auto kOrphanLeftoverFields = json::fields(
    json::field("id", &OrphanLeftover::id), json::field("bundleId", &OrphanLeftover::bundleId),
    json::field("path", &OrphanLeftover::path), json::field("sizeBytes", &OrphanLeftover::sizeBytes),
    json::field("locationType", &OrphanLeftover::locationType, json::enumeration(kLocations)),
    json::field("lastModified", &OrphanLeftover::lastModified),
    json::field("installStatus", &OrphanLeftover::installStatus, json::enumeration(kInstallStatuses)),
    json::field("classification", &OrphanLeftover::classification), json::field("identity", &OrphanLeftover::identity));

const auto kOrphanScanResultFields = json::fields(
    json::field("allLeftovers", &OrphanScanResult::allLeftovers),
    json::field("totalSize", &OrphanScanResult::totalSize), json::field("scanDate", &OrphanScanResult::scanDate),
    json::field("installedAppCount", &OrphanScanResult::installedAppCount),
    json::field("scannedLocations", &OrphanScanResult::scannedLocations),
    json::field("mode", &OrphanScanResult::mode, json::enumeration(kModes)),
    json::field("unjudgedPackageSystems", &OrphanScanResult::unjudgedPackageSystems).omitEmpty());

}  // namespace

QString rawValue(LeftoverLocationType type) { return json::labelOf(kLocations, type); }
std::optional<LeftoverLocationType> leftoverLocationFromRaw(const QString& raw)
{
    return json::valueOf(kLocations, raw);
}

bool needsManualReview(LeftoverLocationType type) { return type == LeftoverLocationType::preferences; }

QString rawValue(AppInstallStatus status) { return json::labelOf(kInstallStatuses, status); }
QString rawValue(LeftoverScanMode mode) { return json::labelOf(kModes, mode); }
QString rawValue(MinimumSizeFilter filter) { return json::labelOf(kSizeFilters, filter); }
// The labels hold non-Latin-1 text, so they are compared as decoded UTF-8.
std::optional<MinimumSizeFilter> minimumSizeFilterFromRaw(const QString& raw)
{
    for (MinimumSizeFilter f : kAllMinimumSizeFilters)
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}
QString rawValue(RecencyFilter filter) { return json::labelOf(kRecencyFilters, filter); }

// A size filter's label is its figure and unit, the same in every language, except "All".
QString shownLabel(MinimumSizeFilter filter)
{
    return filter == MinimumSizeFilter::none ? L10n::string(QStringLiteral("leftovers.filter.all")) : rawValue(filter);
}

QString shownLabel(RecencyFilter filter)
{
    qint64 days = 0;
    switch (filter) {
    case RecencyFilter::anyTime: return L10n::string(QStringLiteral("leftovers.filter.anyTime"));
    case RecencyFilter::days7: days = 7; break;
    case RecencyFilter::days30: days = 30; break;
    case RecencyFilter::days90: days = 90; break;
    }
    return L10n::format(QStringLiteral("leftovers.filter.olderThanDays"), {L10n::arg(days)});
}
std::optional<RecencyFilter> recencyFilterFromRaw(const QString& raw) { return json::valueOf(kRecencyFilters, raw); }

qint64 minimumSizeBytes(MinimumSizeFilter filter)
{
    switch (filter) {
    case MinimumSizeFilter::none: return 0;
    case MinimumSizeFilter::mb1: return 1048576;
    case MinimumSizeFilter::mb5: return 5242880;
    case MinimumSizeFilter::mb10: return 10485760;
    case MinimumSizeFilter::mb50: return 52428800;
    }
    return 0;
}

std::optional<qint64> maximumAgeSeconds(RecencyFilter filter)
{
    switch (filter) {
    case RecencyFilter::anyTime: return std::nullopt;
    case RecencyFilter::days7: return 604800;
    case RecencyFilter::days30: return 2592000;
    case RecencyFilter::days90: return 7776000;
    }
    return std::nullopt;
}

// ---- OrphanClassification

QJsonObject OrphanClassification::toJson() const
{
    QJsonObject inner;
    if (kind == Kind::helperOfInstalledApp) inner.insert(QStringLiteral("parentBundleId"), parentBundleId);
    QJsonObject o;
    o.insert(json::labelOf(kClassifications, kind), inner);
    return o;
}

std::optional<OrphanClassification> OrphanClassification::fromJson(const QJsonObject& o)
{
    if (o.size() != 1) return std::nullopt;
    const auto kind = json::valueOf(kClassifications, o.begin().key());
    if (!kind || !o.begin().value().isObject()) return std::nullopt;
    OrphanClassification c{*kind, {}};
    if (*kind == Kind::helperOfInstalledApp) {
        json::Reader r(o.begin().value().toObject());
        c.parentBundleId = r.string("parentBundleId");
        return r.finish(std::move(c));
    }
    return c;
}

// ---- OrphanLeftover

size_t OrphanLeftoverHash::operator()(const OrphanLeftover& l) const noexcept { return qHash(l.id); }

QString OrphanLeftover::appName() const
{
    const QStringList pieces = bundleId.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2) return bundleId;
    QString piece = pieces.last();
    static const QStringList& generic = *new QStringList{"client", "app", "desktop", "mac", "macos", "osx"};
    if (pieces.size() > 2 && generic.contains(piece.toLower())) piece = pieces.at(pieces.size() - 2);
    if (piece.isEmpty()) return piece;
    return piece.left(1).toUpper() + piece.mid(1);
}

QJsonObject OrphanLeftover::toJson() const { return json::encodeFields(*this, kOrphanLeftoverFields); }

std::optional<OrphanLeftover> OrphanLeftover::fromJson(const QJsonObject& o)
{
    return json::decodeFields<OrphanLeftover>(o, kOrphanLeftoverFields);
}

// ---- LeftoverGroup

qint64 LeftoverGroup::totalSize() const
{
    qint64 sum = 0;
    for (const OrphanLeftover& l : items) sum += l.sizeBytes;
    return sum;
}

std::optional<QDateTime> LeftoverGroup::lastModified() const
{
    std::optional<QDateTime> latest;
    for (const OrphanLeftover& l : items)
        if (l.lastModified && (!latest || *l.lastModified > *latest)) latest = l.lastModified;
    return latest;
}

bool LeftoverGroup::isRecent(const QDateTime& now) const
{
    const auto last = lastModified();
    return last && *last > now.addSecs(-kRecentSeconds);
}

QString LeftoverGroup::formattedSize() const { return fmt::byteCount(totalSize()); }

// ---- OrphanScanResult

const OrphanScanResult& OrphanScanResult::empty()
{
    static const OrphanScanResult instance = [] {
        OrphanScanResult r;
        r.scanDate = QDateTime::currentDateTimeUtc();
        r.mode = LeftoverScanMode::orphansOnly;
        return r;
    }();
    return instance;
}

std::vector<LeftoverGroup> OrphanScanResult::groups() const
{
    std::vector<LeftoverGroup> out;
    std::map<QString, size_t> index;
    for (const OrphanLeftover& l : allLeftovers) {
        auto [it, inserted] = index.try_emplace(l.bundleId, out.size());
        if (inserted) out.push_back(LeftoverGroup{l.bundleId, {}, l.classification});
        out[it->second].items.push_back(l);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LeftoverGroup& a, const LeftoverGroup& b) { return a.totalSize() > b.totalSize(); });
    return out;
}

namespace {

// The items of each confirmed orphan's group that are caches (or that are not), as groups of their own: groups with
// none left out, largest first (stable).
std::vector<LeftoverGroup> confirmedOrphanParts(const std::vector<LeftoverGroup>& groups, bool caches)
{
    std::vector<LeftoverGroup> out;
    for (const LeftoverGroup& g : groups) {
        if (g.classification.kind != OrphanClassification::Kind::confirmedOrphan) continue;
        LeftoverGroup part{g.bundleId, {}, g.classification};
        for (const OrphanLeftover& l : g.items)
            if (l.isCache() == caches) part.items.push_back(l);
        if (!part.items.empty()) out.push_back(std::move(part));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LeftoverGroup& a, const LeftoverGroup& b) { return a.totalSize() > b.totalSize(); });
    return out;
}

// The groups a size threshold and a recency filter leave visible.
std::vector<LeftoverGroup> filteredGroups(std::vector<LeftoverGroup> groups, qint64 threshold, RecencyFilter recency,
                                          const QDateTime& now)
{
    std::vector<LeftoverGroup> out;
    const auto maxAge = maximumAgeSeconds(recency);
    for (LeftoverGroup& g : groups) {
        if (g.totalSize() < threshold) continue;
        if (maxAge) {
            const auto last = g.lastModified();
            if (last && !(*last < now.addSecs(-*maxAge))) continue;
        }
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace

std::vector<LeftoverGroup> OrphanScanResult::safeGroups() const { return confirmedOrphanParts(groups(), true); }

std::vector<LeftoverGroup> OrphanScanResult::programDataGroups() const { return confirmedOrphanParts(groups(), false); }

qint64 OrphanScanResult::cleanableSize() const
{
    qint64 sum = 0;
    for (const LeftoverGroup& g : safeGroups()) sum += g.totalSize();
    return sum;
}

std::vector<LeftoverGroup> OrphanScanResult::needsReviewGroups(const QDateTime& now) const
{
    std::vector<LeftoverGroup> out;
    for (LeftoverGroup& g : groups()) {
        if (g.classification.kind == OrphanClassification::Kind::helperOfInstalledApp) {
            out.push_back(std::move(g));
        } else if (g.classification.kind == OrphanClassification::Kind::confirmedOrphan) {
            const std::vector<LeftoverGroup> one{g};
            for (LeftoverGroup& data : confirmedOrphanParts(one, false)) out.push_back(std::move(data));
            for (LeftoverGroup& cache : confirmedOrphanParts(one, true))
                if (cache.isRecent(now)) out.push_back(std::move(cache));
        }
    }
    return out;
}

std::vector<LeftoverGroup> OrphanScanResult::visibleGroups(qint64 threshold, RecencyFilter recency,
                                                           const QDateTime& now) const
{
    return filteredGroups(safeGroups(), threshold, recency, now);
}

std::vector<LeftoverGroup> OrphanScanResult::visibleProgramDataGroups(qint64 threshold, RecencyFilter recency,
                                                                      const QDateTime& now) const
{
    return filteredGroups(programDataGroups(), threshold, recency, now);
}

qint64 OrphanScanResult::visibleTotalSize(qint64 threshold, RecencyFilter recency, const QDateTime& now) const
{
    qint64 sum = 0;
    for (const LeftoverGroup& g : visibleGroups(threshold, recency, now)) sum += g.totalSize();
    return sum;
}

QJsonObject OrphanScanResult::toJson() const { return json::encodeFields(*this, kOrphanScanResultFields); }

std::optional<OrphanScanResult> OrphanScanResult::fromJson(const QJsonObject& o)
{
    return json::decodeFields<OrphanScanResult>(o, kOrphanScanResultFields);
}

}  // namespace tc
