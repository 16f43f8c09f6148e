#pragma once

// What the machine is used for and what is therefore normal on it: cache size, running applications,
// memory share, free disk space, startup items, ignored folders and expected processes. Four built-in
// profiles ship with the application; custom profiles are clones the user edits.

#include "telemetry/records/domain_records.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tc {

struct UserProfile {
    QString id;
    QString name;
    QString description;
    QString icon;
    double expectedCacheSizeGB = 0;  // GB of 2^30 bytes
    qint64 expectedAppCount = 0;
    QStringList ignoredFolders;
    QStringList expectedProcesses;        // keywords, matched case-insensitively as substrings
    double normalMemoryUsagePercent = 0;  // a fraction: 0.85 means 85 %
    std::optional<double> expectedFreeSpaceGB;
    std::optional<qint64> expectedStartupItemCount;
    bool isCustom = false;

    // Field-by-field equality (lists element by element, in order).
    friend bool operator==(const UserProfile&, const UserProfile&) = default;

    // The ids of the built-in profiles and of the custom template.
    static constexpr const char* developerId = "developer";
    static constexpr const char* designerId = "designer";
    static constexpr const char* generalId = "general";
    static constexpr const char* writerId = "writer";
    static constexpr const char* customTemplateId = "custom";

    // developer, designer, general, writer: made once (thread-safe) and never changed.
    static const std::vector<UserProfile>& builtInProfiles();
    // The built-in general profile, the fallback of the whole application.
    static const UserProfile& general();
    // The built-in profile with `id`, or none.
    static std::optional<UserProfile> builtIn(const QString& id);
    // The template custom profiles start from and are reset to (id "custom", isCustom true).
    static const UserProfile& customTemplate();

    // The name to show: a custom profile's stored name unless it is exactly "Custom"; otherwise the
    // localised "profile.<id>.name". For a custom id whose localised text is missing, the stored name is
    // shown rather than the bare key.
    QString displayName() const;
    // The description to show, by the same rule with the template's description and "profile.<id>.desc".
    QString displayDescription() const;

    // Status of the startup volume's free space (GB of 2^30 bytes) and free fraction (0...1).
    // Comparisons are strict; NaN inputs compare false and so give green.
    DomainStatus diskLevel(double freeSpaceGB, double freeFraction) const;
    // Status of a number of running applications against expectedAppCount (clamped to at least 1);
    // yellow above the expectation, red above 1.5 times it (truncated, saturating at the 64-bit maximum).
    DomainStatus appCountLevel(qint64 count) const;
    // True when the lower-cased name contains any lower-cased expected-process keyword.
    bool isExpectedProcess(const QString& name) const;
    // "profile.cacheExceeds" filled with the size ("%.1f"), displayName() and the expectation ("%.0f")
    // when cacheSizeGB is above expectedCacheSizeGB; none otherwise (equal included).
    std::optional<QString> cacheExceedsNote(double cacheSizeGB) const;

    // JSON form: the twelve field names as keys; the two optional fields left out when absent.
    QJsonObject toJson() const;
    // None when a required key is missing or has the wrong type (or an optional one has the wrong type).
    static std::optional<UserProfile> fromJson(const QJsonObject& object);
};

}  // namespace tc
