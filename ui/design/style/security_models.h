#pragma once

// What the security section and its rows show, and their colour, text and action decisions.
// On this platform a check whose tool or file is missing is "unknown": neither active nor needing
// attention. The section draws that state in the secondary text colour with a question-mark symbol.

#include "ui/design/style/tokens.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

enum class DSSecurityOverall { protectedStatus, attention, atRisk, unknown };
enum class DSSecurityCategory { malwareProtection, systemProtection };
enum class DSFreshness { current, recent, older, unknown };
enum class DSFeatureState { active, inactive, unknown };

struct DSSecurityFeature {
    QString id;  // identity of the row (keeps its expansion across rebuilds)
    QString humanName;
    QString humanDescription;
    DSSecurityCategory category = DSSecurityCategory::systemProtection;
    QString icon;
    DSFeatureState state = DSFeatureState::unknown;
    DSFreshness freshness = DSFreshness::unknown;
    QString technicalName;       // in English: chooses the issue box's texts
    QString shownTechnicalName;  // as the details show it; empty: technicalName
    std::optional<QString> version;
    std::optional<QString> lastUpdatedRelative;  // relative phrase of the last update, when known
    std::optional<QString> technicalNote;
    // The inactive row's state word when it is not "Disabled" ("Not installed").
    std::optional<QString> stateLabel;
    // The network protection row (the host firewall), whatever its shown name.
    bool networkProtection = false;
};

struct DSSecurityStatus {
    std::vector<DSSecurityFeature> features;
    DSSecurityOverall overallStatus = DSSecurityOverall::unknown;
    QString summaryText;  // the status's summary sentence

    std::vector<DSSecurityFeature> malwareFeatures() const;
    std::vector<DSSecurityFeature> systemFeatures() const;
};

struct SecurityHeaderStyle {
    QColor status;
    QString symbol;
    QString title;
};
SecurityHeaderStyle securityHeaderStyle(DSSecurityOverall overall, const DSColors& colors);

// The group titles, in the order the section shows them.
QString securityGroupTitle(DSSecurityCategory category);

struct SecurityRowStyle {
    QColor iconBackground;
    QColor iconColor;
    QColor statusIndicatorColor;
    QColor issueColor;
    QString stateSymbol;
    QColor stateSymbolColor;
    QString stateLabel;
    bool showsIssueBox;
};
SecurityRowStyle securityRowStyle(const DSSecurityFeature& feature, const DSColors& colors);

// Texts and the address of the issue box of an inactive feature, chosen by technical name (in the interface
// language).
QString securityIssueTitle(const QString& humanName);
// "<name> is disabled", or "<name> is <state label, lower case>" when the feature has its own state word.
QString securityIssueTitle(const DSSecurityFeature& feature);
QString securityIssueMessage(const QString& technicalName);
QString securityActionTitle(const QString& technicalName);
// The settings pane of this program the issue box's button opens (its raw category: "firewall" for the host
// firewall); none when the protection is not set up here, and the box then has no button.
std::optional<QString> securityActionSettingsPane(const DSSecurityFeature& feature);

// The shown technical name, with " vVERSION" after it when there is a version.
QString securityTechnicalLine(const DSSecurityFeature& feature);
bool securityShowsNetworkLink(const DSSecurityFeature& feature);

// Why an address cannot be opened here, or none when it can: settings-pane addresses of the other
// platform and a missing address are unavailable.
std::optional<QString> addressUnavailableReason(const std::optional<QString>& address);

// ---- Profile chip ----
struct ProfileChipTexts {
    QString nameLine;
    std::optional<QString> evaluationLine;
    QString tooltip;
    QString accessibleName;  // the texts read as one
};
ProfileChipTexts profileChipTexts(const QString& displayName, const std::optional<QString>& evaluation);

}  // namespace tc
