#include "core/security/security_records.h"

#include "core/l10n.h"
#include "core/relative_date.h"

namespace tc {

QString rawValue(SecurityCategory category)
{
    switch (category) {
    case SecurityCategory::malwareProtection: return QStringLiteral("Malware Protection");
    case SecurityCategory::systemProtection: return QStringLiteral("System Protection");
    }
    return {};
}

std::optional<SecurityCategory> securityCategoryFromRawValue(const QString& raw)
{
    for (SecurityCategory c : allSecurityCategories()) {
        if (rawValue(c) == raw) return c;
    }
    return std::nullopt;
}

const std::vector<SecurityCategory>& allSecurityCategories()
{
    static const std::vector<SecurityCategory>& all =
        *new std::vector<SecurityCategory>{SecurityCategory::malwareProtection, SecurityCategory::systemProtection};
    return all;
}

FreshnessStatus freshnessForLastUpdate(const std::optional<QDateTime>& date, const QDateTime& now)
{
    if (!date) return FreshnessStatus::unknown;
    if (!date->isValid() || !now.isValid()) return FreshnessStatus::current;
    const QDateTime from = date->toLocalTime();
    const QDateTime to = now.toLocalTime();
    if (from >= to) return FreshnessStatus::current;
    qint64 days = from.date().daysTo(to.date());
    if (to.time() < from.time()) --days;  // the last day is not complete yet
    if (days < 8) return FreshnessStatus::current;
    if (days < 31) return FreshnessStatus::recent;
    return FreshnessStatus::older;
}

SecurityFeature SecurityFeature::described(const char* humanName, const char* humanDescription,
                                           SecurityCategory category, const char* icon,
                                           std::optional<SecurityCheck> check)
{
    SecurityFeature f;
    f.check = check;
    f.humanName = QString::fromUtf8(humanName);
    f.humanDescription = QString::fromUtf8(humanDescription);
    f.category = category;
    f.icon = QString::fromUtf8(icon);
    return f;
}

namespace {

const char* checkKey(SecurityCheck check)
{
    switch (check) {
    case SecurityCheck::malwareProtection: return "malwareProtection";
    case SecurityCheck::threatRemoval: return "threatRemoval";
    case SecurityCheck::appVerification: return "appVerification";
    case SecurityCheck::diskEncryption: return "diskEncryption";
    case SecurityCheck::networkProtection: return "networkProtection";
    case SecurityCheck::systemProtection: return "systemProtection";
    }
    return "";
}

QString featureText(const std::optional<SecurityCheck>& check, const char* part, const QString& english)
{
    if (!check) return english;
    return L10n::string(QStringLiteral("security.feature.") + QLatin1String(checkKey(*check)) + u'.' +
                        QLatin1String(part));
}

}  // namespace

std::optional<QString> SecurityFeature::stateText() const
{
    if (notInstalled) return QStringLiteral("Not installed");
    return std::nullopt;
}

QString SecurityFeature::shownName() const { return featureText(check, "name", humanName); }

QString SecurityFeature::shownDescription() const { return featureText(check, "description", humanDescription); }

std::optional<QString> SecurityFeature::shownStateText() const
{
    if (notInstalled) return L10n::string(QStringLiteral("security.state.notInstalled"));
    return std::nullopt;
}

void SecurityFeature::setTechnicalName(const LookedUpText& name)
{
    technicalName = name.english();
    technicalNameText = name;
}

QString SecurityFeature::shownTechnicalName() const
{
    return technicalNameText.isEmpty() ? technicalName : technicalNameText.shown();
}

std::optional<QString> SecurityFeature::lastUpdatedRelativeText(const QDateTime& now) const
{
    if (!lastUpdateDate) return std::nullopt;
    return fmt::relativeDateTime(*lastUpdateDate, now, fmt::RelativeStyle::full);
}

const QStringList& SecurityStatus::criticalTechnicalNames()
{
    // The mandatory access control (whichever is in force) and Secure Boot.
    static const QStringList& names =
        *new QStringList{QStringLiteral("AppArmor"), QStringLiteral("SELinux"),
                         QStringLiteral("Mandatory access control"), QStringLiteral("Secure Boot")};
    return names;
}

SecurityOverallStatus SecurityStatus::fromFeatures(const std::vector<SecurityFeature>& features)
{
    bool anyKnown = false;
    bool anyInactive = false;
    for (const SecurityFeature& f : features) {
        if (!f.isKnown()) continue;
        anyKnown = true;
        if (f.state == FeatureState::inactive) {
            if (criticalTechnicalNames().contains(f.technicalName)) return SecurityOverallStatus::atRisk;
            anyInactive = true;
        }
    }
    if (!anyKnown) return SecurityOverallStatus::unknown;
    return anyInactive ? SecurityOverallStatus::attention : SecurityOverallStatus::protected_;
}

std::vector<SecurityFeature> SecurityStatus::malwareFeatures() const
{
    std::vector<SecurityFeature> out;
    for (const auto& f : features) {
        if (f.category == SecurityCategory::malwareProtection) out.push_back(f);
    }
    return out;
}

std::vector<SecurityFeature> SecurityStatus::systemFeatures() const
{
    std::vector<SecurityFeature> out;
    for (const auto& f : features) {
        if (f.category == SecurityCategory::systemProtection) out.push_back(f);
    }
    return out;
}

QString SecurityStatus::summaryText() const
{
    switch (overallStatus) {
    case SecurityOverallStatus::protected_: return QStringLiteral("All security features are active and up to date.");
    case SecurityOverallStatus::atRisk:
        return QStringLiteral("Critical security features are disabled. This computer may be vulnerable.");
    case SecurityOverallStatus::unknown:
        return QStringLiteral("Security features could not be checked on this system.");
    case SecurityOverallStatus::attention: break;
    }
    qint64 inactive = 0;
    for (const auto& f : features) {
        if (f.state == FeatureState::inactive) ++inactive;
    }
    if (inactive == 0) return QStringLiteral("Review your security settings.");
    return QString::number(inactive) + QStringLiteral(" security feature") +
           (inactive == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" need") +
           (inactive == 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" attention.");
}

QString SecurityStatus::shownSummaryText() const
{
    switch (overallStatus) {
    case SecurityOverallStatus::protected_: return L10n::string(QStringLiteral("security.summary.protected"));
    case SecurityOverallStatus::atRisk: return L10n::string(QStringLiteral("security.summary.atRisk"));
    case SecurityOverallStatus::unknown: return L10n::string(QStringLiteral("security.summary.unknown"));
    case SecurityOverallStatus::attention: break;
    }
    qint64 inactive = 0;
    for (const auto& f : features) {
        if (f.state == FeatureState::inactive) ++inactive;
    }
    if (inactive == 0) return L10n::string(QStringLiteral("security.summary.review"));
    return L10n::format(QStringLiteral("security.summary.attention"), {L10n::arg(inactive)});
}

}  // namespace tc
