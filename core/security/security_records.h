#pragma once

// The result of one run of the platform security checks: one SecurityFeature per built-in protection and the
// SecurityStatus that holds the list, the overall verdict and the time of the check. In memory only (no JSON).

#include "core/looked_up_text.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace tc {

enum class SecurityCategory { malwareProtection, systemProtection };

// "Malware Protection", "System Protection".
QString rawValue(SecurityCategory category);
// Exactly one of the two raw values (case-sensitive); anything else gives none.
std::optional<SecurityCategory> securityCategoryFromRawValue(const QString& raw);
// Both categories in order.
const std::vector<SecurityCategory>& allSecurityCategories();

enum class FreshnessStatus { current, recent, older, unknown };

// Freshness of a last-update date seen at `now`: no date -> unknown; otherwise the whole days from the date to
// `now` in the local calendar (a day counts once its time of day has been reached again): below 8 (also a date in
// the future) -> current, below 31 -> recent, else older.
FreshnessStatus freshnessForLastUpdate(const std::optional<QDateTime>& date, const QDateTime& now);

// The overall verdict. `unknown` is used when no feature could be checked.
enum class SecurityOverallStatus { protected_, attention, atRisk, unknown };

// Which of the six checks a feature answers (its shown name and description are looked up by it).
enum class SecurityCheck {
    malwareProtection,
    threatRemoval,
    appVerification,
    diskEncryption,
    networkProtection,
    systemProtection
};

// What a probe learned about a protection. An unknown feature counts neither as active nor as needing attention.
enum class FeatureState { active, inactive, unknown };

struct SecurityFeature {
    QUuid id = QUuid::createUuid();
    // The English name and description (for the log and reports); the screen shows shownName() and
    // shownDescription().
    QString humanName;
    QString humanDescription;
    std::optional<SecurityCheck> check;  // none for a feature of no known check: its English texts are shown
    SecurityCategory category = SecurityCategory::malwareProtection;
    QString icon;  // a symbol name ("shield.fill")
    FeatureState state = FeatureState::unknown;
    FreshnessStatus freshnessStatus = FreshnessStatus::unknown;
    // The tool or mechanism in English ("AppArmor", "Malware scanner", "ufw, start-up rules"): the log, reports and
    // the verdict (SecurityStatus::criticalTechnicalNames) read it; the screen shows shownTechnicalName().
    QString technicalName;
    // Its looked-up form, set with setTechnicalName(); empty: the screen shows technicalName as it is.
    LookedUpText technicalNameText;
    std::optional<QString> version;
    std::optional<QDateTime> lastUpdateDate;
    // One sentence on what the check found: english() for the log and reports, shown() for the screen.
    LookedUpText technicalNote;
    // The protection is absent rather than off: its state reads "Not installed", where "off" would mislead.
    bool notInstalled = false;

    // The state in a word where "off" would mislead, in English ("Not installed"); none otherwise.
    std::optional<QString> stateText() const;

    // The name, the description and the state word in the interface language.
    QString shownName() const;
    QString shownDescription() const;
    std::optional<QString> shownStateText() const;

    // Sets technicalName to the English of `name` and keeps `name` for the screen.
    void setTechnicalName(const LookedUpText& name);
    // The technical name in the interface language.
    QString shownTechnicalName() const;

    bool isActive() const { return state == FeatureState::active; }
    bool isKnown() const { return state != FeatureState::unknown; }

    // A feature with its fixed texts, category and symbol: a fresh id, state and freshness unknown.
    static SecurityFeature described(const char* humanName, const char* humanDescription, SecurityCategory category,
                                     const char* icon, std::optional<SecurityCheck> check = std::nullopt);

    // Localised relative text of lastUpdateDate seen at `now` (full style); none without a date.
    std::optional<QString> lastUpdatedRelativeText(const QDateTime& now) const;
};

struct SecurityStatus {
    std::vector<SecurityFeature> features;
    SecurityOverallStatus overallStatus = SecurityOverallStatus::unknown;
    QDateTime lastChecked;

    // The technical names whose inactive feature puts the machine at risk.
    static const QStringList& criticalTechnicalNames();

    // Verdict over the known features: none known -> unknown; an inactive critical one -> atRisk; any inactive
    // one -> attention; else protected_. An empty list is unknown.
    static SecurityOverallStatus fromFeatures(const std::vector<SecurityFeature>& features);

    std::vector<SecurityFeature> malwareFeatures() const;
    std::vector<SecurityFeature> systemFeatures() const;

    // One sentence by overallStatus (attention counts the inactive features): in English for the log and reports,
    // and in the interface language for the screen.
    QString summaryText() const;
    QString shownSummaryText() const;
};

}  // namespace tc
