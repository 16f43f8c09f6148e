#pragma once

// The user's leftover-scan settings: excluded bundle-id prefixes, helper suffixes, vendor brand variations and the
// preferred size and recency filters. Kept as compact JSON (a data value) under "LeftoverScanSettings" in user
// defaults.
//
// Loading decodes field by field: a missing or bad field takes its default (logged), the others keep their stored
// values. A stored value that is not a JSON object is copied aside (storage_json::preserveUnreadable) before the
// first save replaces it.

#include "cleanup/leftovers/leftover_model.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace tc {

class Clock;
class TesmirLogger;
class UserDefaults;

struct LeftoverScanSettings {
    static constexpr const char* defaultsKey = "LeftoverScanSettings";

    QStringList excludedPrefixes;
    QStringList helperSuffixes;
    std::map<QString, QStringList> brandVariations;
    MinimumSizeFilter minimumSizeFilter = MinimumSizeFilter::mb10;
    RecencyFilter recencyFilter = RecencyFilter::anyTime;

    static const LeftoverScanSettings& defaults();

    static LeftoverScanSettings load(UserDefaults& store, TesmirLogger& logger);
    void save(UserDefaults& store, const Clock& clock) const;

    // "Using defaults", or the differences from the defaults joined with ", ".
    QString statusSummary() const;

    // Entries of the two lists that the defaults do not hold (in this record's order): the additions the scanner
    // honours on top of its own tables.
    QStringList addedExcludedPrefixes() const;
    QStringList addedHelperSuffixes() const;

    QJsonObject toJson() const;
    // The settings stored in `object`: every field that reads replaces its default; a missing or bad one keeps its
    // default and is named to `unreadableField`.
    static LeftoverScanSettings fromJson(const QJsonObject& object,
                                         const std::function<void(const QString&)>& unreadableField = {});

    friend bool operator==(const LeftoverScanSettings&, const LeftoverScanSettings&) = default;
};

// The ids of this application's own components that stand in the scanner's tables and the default settings: the
// update checker's helper suffix and the prefixes of the sign-in client (two forms) and of the problem reporter.
namespace own_components {
inline constexpr const char* updaterSuffix = ".UpdateChecker";
inline constexpr const char* signInPrefix = "tesmir.signin.";
inline constexpr const char* signInVendorPrefix = "com.morvavandel.signin.";
inline constexpr const char* problemReporterPrefix = "com.morvavandel.problemreports.";
}  // namespace own_components

}  // namespace tc
