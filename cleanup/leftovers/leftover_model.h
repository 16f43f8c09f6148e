#pragma once

// The records of application data left behind by removed applications, the result of one leftover scan (the
// whole content of leftovers.json) and the values derived from it: groups by bundle id, safe groups (a removed
// program's caches only), its settings and data to review, and the groups a size and age filter leave visible.
//
// leftovers.json: pretty-printed, keys sorted, dates ISO 8601 UTC with "Z", an absent "lastModified" left out.
// A classification is an object with exactly one key, the case name, whose value is an object ("parentBundleId"
// for helperOfInstalledApp, empty otherwise). Decoding is strict and any failure fails the whole file.

#include "platform/file_identity.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tc {

// Where a leftover lies: the data home (applicationSupport), the config home (preferences), the cache home (caches)
// and the per-application folders of Flatpak and Snap (containers). The scan finds no other kind; the last four
// are still read from older reports, which may hold them.
enum class LeftoverLocationType {
    applicationSupport,
    preferences,
    caches,
    containers,
    savedState,
    httpStorages,
    logs,
    crashReporter
};

QString rawValue(LeftoverLocationType type);
std::optional<LeftoverLocationType> leftoverLocationFromRaw(const QString& raw);

// The locations whose leftovers are the user's own settings: tagged "Manual" (review carefully and act by hand), never
// counted as safe to remove and never selected with their application, only one by one.
bool needsManualReview(LeftoverLocationType type);

enum class AppInstallStatus { installed, notInstalled };
QString rawValue(AppInstallStatus status);

struct OrphanClassification {
    enum class Kind { confirmedOrphan, activeApp, systemComponent, helperOfInstalledApp };
    Kind kind = Kind::confirmedOrphan;
    QString parentBundleId;  // helperOfInstalledApp only

    static OrphanClassification confirmedOrphan() { return {Kind::confirmedOrphan, {}}; }
    static OrphanClassification activeApp() { return {Kind::activeApp, {}}; }
    static OrphanClassification systemComponent() { return {Kind::systemComponent, {}}; }
    static OrphanClassification helperOfInstalledApp(QString parent)
    {
        return {Kind::helperOfInstalledApp, std::move(parent)};
    }

    QJsonObject toJson() const;
    static std::optional<OrphanClassification> fromJson(const QJsonObject& o);
    friend bool operator==(const OrphanClassification& a, const OrphanClassification& b)
    {
        return a.kind == b.kind && (a.kind != Kind::helperOfInstalledApp || a.parentBundleId == b.parentBundleId);
    }
};

enum class LeftoverScanMode { allData, orphansOnly };
QString rawValue(LeftoverScanMode mode);

enum class MinimumSizeFilter { none, mb1, mb5, mb10, mb50 };
inline constexpr std::array<MinimumSizeFilter, 5> kAllMinimumSizeFilters{
    MinimumSizeFilter::none, MinimumSizeFilter::mb1, MinimumSizeFilter::mb5, MinimumSizeFilter::mb10,
    MinimumSizeFilter::mb50};
QString rawValue(MinimumSizeFilter filter);
// The filter as the pickers and the settings' summary show it (interface language): "All", "≥1 MB", ...
QString shownLabel(MinimumSizeFilter filter);
std::optional<MinimumSizeFilter> minimumSizeFilterFromRaw(const QString& raw);
qint64 minimumSizeBytes(MinimumSizeFilter filter);

enum class RecencyFilter { anyTime, days7, days30, days90 };
inline constexpr std::array<RecencyFilter, 4> kAllRecencyFilters{RecencyFilter::anyTime, RecencyFilter::days7,
                                                                 RecencyFilter::days30, RecencyFilter::days90};
QString rawValue(RecencyFilter filter);
// As shown: "Any time", ">7 days", ...
QString shownLabel(RecencyFilter filter);
std::optional<RecencyFilter> recencyFilterFromRaw(const QString& raw);
// Seconds; none for anyTime.
std::optional<qint64> maximumAgeSeconds(RecencyFilter filter);

// One item. Equality uses `id` alone. `path` is path text (platform/path_text.h): a name that is not UTF-8 keeps
// its bytes, and the Trash move uses them.
struct OrphanLeftover {
    QString id;
    QString bundleId;
    QString path;
    qint64 sizeBytes = 0;
    LeftoverLocationType locationType = LeftoverLocationType::applicationSupport;
    std::optional<QDateTime> lastModified;
    AppInstallStatus installStatus = AppInstallStatus::notInstalled;
    OrphanClassification classification;
    // Which file the scan measured (key "identity", left out when unknown): the move to the Trash refuses an item
    // that is no longer it.
    std::optional<FileIdentity> identity = std::nullopt;

    // Whether the item is a removed program's cache (the Caches location: the cache home on Linux), the only data
    // that may be removed as safe. Its settings and data (the config and data homes, ~/.var/app, ~/snap and the
    // other locations) may hold the user's own work as much as the program's: mail stores, notes, hand-written
    // configuration.
    bool isCache() const { return locationType == LeftoverLocationType::caches; }

    // Display name from the bundle id: the last piece (the one before it when the last is a generic word such as
    // "app" or "mac" and there are more than two pieces), first letter upper-cased.
    QString appName() const;

    QJsonObject toJson() const;
    static std::optional<OrphanLeftover> fromJson(const QJsonObject& o);
    friend bool operator==(const OrphanLeftover& a, const OrphanLeftover& b) { return a.id == b.id; }
};

struct OrphanLeftoverHash {
    size_t operator()(const OrphanLeftover& l) const noexcept;
};

struct LeftoverGroup {
    QString bundleId;
    std::vector<OrphanLeftover> items;
    OrphanClassification classification;

    const QString& id() const { return bundleId; }
    qint64 totalSize() const;
    std::optional<QDateTime> lastModified() const;
    // Modified within the last 30 days (seen from `now`).
    bool isRecent(const QDateTime& now) const;
    QString formattedSize() const;
};

struct OrphanScanResult {
    std::vector<OrphanLeftover> allLeftovers;
    qint64 totalSize = 0;
    QDateTime scanDate;
    qint64 installedAppCount = 0;
    int scannedLocations = 0;
    LeftoverScanMode mode = LeftoverScanMode::orphansOnly;
    // The package systems ("dpkg", "flatpak", "snap") whose folders exist but whose records could not be read:
    // nothing of theirs was judged. Written only when not empty.
    std::vector<QString> unjudgedPackageSystems;

    // The one shared empty result of the process (scanDate = its creation, mode orphansOnly).
    static const OrphanScanResult& empty();

    // Items by exact bundle id, items in result order, groups largest first (stable).
    std::vector<LeftoverGroup> groups() const;
    // The safe group: the caches of the confirmed orphans, one group per bundle id, largest first. Nothing else is
    // ever removed as safe.
    std::vector<LeftoverGroup> safeGroups() const;
    // The confirmed orphans' settings and data (every item that is not a cache), one group per bundle id, largest
    // first: to review, removed only after the stronger confirmation.
    std::vector<LeftoverGroup> programDataGroups() const;
    // Sum of the safe groups.
    qint64 cleanableSize() const;
    // The helper groups, the program data groups, and the safe groups modified within the last 30 days, in the order
    // of groups() (a confirmed orphan's data before its caches).
    std::vector<LeftoverGroup> needsReviewGroups(const QDateTime& now) const;
    // The safe groups, and the program data groups, at or above the threshold and outside the recency filter.
    std::vector<LeftoverGroup> visibleGroups(qint64 threshold, RecencyFilter recency, const QDateTime& now) const;
    std::vector<LeftoverGroup> visibleProgramDataGroups(qint64 threshold, RecencyFilter recency,
                                                        const QDateTime& now) const;
    // Sum of the visible safe groups.
    qint64 visibleTotalSize(qint64 threshold, RecencyFilter recency, const QDateTime& now) const;

    QJsonObject toJson() const;
    static std::optional<OrphanScanResult> fromJson(const QJsonObject& o);
};

}  // namespace tc
