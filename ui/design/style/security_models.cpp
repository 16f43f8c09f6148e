#include "ui/design/style/security_models.h"

#include "core/l10n.h"

namespace tc {
namespace {

std::vector<DSSecurityFeature> featuresOf(const std::vector<DSSecurityFeature>& all, DSSecurityCategory cat)
{
    std::vector<DSSecurityFeature> out;
    for (const auto& f : all)
        if (f.category == cat) out.push_back(f);
    return out;
}

}  // namespace

std::vector<DSSecurityFeature> DSSecurityStatus::malwareFeatures() const
{
    return featuresOf(features, DSSecurityCategory::malwareProtection);
}

std::vector<DSSecurityFeature> DSSecurityStatus::systemFeatures() const
{
    return featuresOf(features, DSSecurityCategory::systemProtection);
}

SecurityHeaderStyle securityHeaderStyle(DSSecurityOverall overall, const DSColors& c)
{
    switch (overall) {
    case DSSecurityOverall::protectedStatus:
        return {c.success(), QStringLiteral("checkmark.shield.fill"),
                L10n::string(QStringLiteral("security.header.protected"))};
    case DSSecurityOverall::attention:
        return {c.warning(), QStringLiteral("exclamationmark.shield.fill"),
                L10n::string(QStringLiteral("security.header.attention"))};
    case DSSecurityOverall::atRisk:
        return {c.error(), QStringLiteral("xmark.shield.fill"), L10n::string(QStringLiteral("security.header.atRisk"))};
    case DSSecurityOverall::unknown:
        return {c.textSecondary(), QStringLiteral("questionmark.circle.fill"),
                L10n::string(QStringLiteral("security.header.unknown"))};
    }
    return {c.textSecondary(), QStringLiteral("questionmark.circle.fill"),
            L10n::string(QStringLiteral("security.header.unknown"))};
}

QString securityGroupTitle(DSSecurityCategory category)
{
    return category == DSSecurityCategory::malwareProtection ? L10n::string(QStringLiteral("security.group.malware"))
                                                             : L10n::string(QStringLiteral("security.group.system"));
}

SecurityRowStyle securityRowStyle(const DSSecurityFeature& f, const DSColors& c)
{
    switch (f.state) {
    case DSFeatureState::active: {
        const QColor indicator = f.freshness == DSFreshness::unknown ? c.textSecondary() : c.success();
        return {withOpacity(c.success(), 0.15),
                c.success(),
                indicator,
                c.warning(),
                QStringLiteral("checkmark.circle.fill"),
                indicator,
                L10n::string(QStringLiteral("security.row.upToDate")),
                false};
    }
    case DSFeatureState::inactive:
        return {withOpacity(c.error(), 0.15),
                c.error(),
                c.error(),
                c.error(),
                QStringLiteral("xmark.circle.fill"),
                c.error(),
                f.stateLabel.value_or(L10n::string(QStringLiteral("security.row.disabled"))),
                true};
    case DSFeatureState::unknown: break;
    }
    return {withOpacity(c.textSecondary(), 0.15),
            c.textSecondary(),
            c.textSecondary(),
            c.textSecondary(),
            QStringLiteral("questionmark.circle.fill"),
            c.textSecondary(),
            L10n::string(QStringLiteral("security.row.unknown")),
            false};
}

QString securityIssueTitle(const QString& humanName)
{
    return L10n::format(QStringLiteral("security.issue.disabled"), {L10n::Arg(humanName)});
}

QString securityIssueTitle(const DSSecurityFeature& f)
{
    if (f.stateLabel)
        return L10n::format(QStringLiteral("security.issue.state"),
                            {L10n::Arg(f.humanName), L10n::Arg(f.stateLabel->toLower())});
    return securityIssueTitle(f.humanName);
}

QString securityIssueMessage(const QString& name)
{
    const char* key = "security.issue.other";
    if (name == QLatin1String("Firewall"))
        key = "security.issue.firewall";
    else if (name == QLatin1String("dm-crypt"))
        key = "security.issue.encryption";
    else if (name == QLatin1String("AppArmor") || name == QLatin1String("SELinux") ||
             name == QLatin1String("Mandatory access control"))
        key = "security.issue.confinement";
    else if (name == QLatin1String("Secure Boot"))
        key = "security.issue.secureBoot";
    else if (name == QLatin1String("Malware scanner"))
        key = "security.issue.scanner";
    return L10n::string(QLatin1String(key));
}

QString securityActionTitle(const QString& name)
{
    return L10n::string(name == QLatin1String("Firewall") ? QStringLiteral("security.action.enableFirewall")
                                                          : QStringLiteral("security.action.openSettings"));
}

std::optional<QString> securityActionSettingsPane(const DSSecurityFeature& f)
{
    // The host firewall is ours to switch on: the Firewall pane. The other protections are set up outside this
    // program (the firmware, the installer, the distribution's tools): no button.
    if (securityShowsNetworkLink(f)) return QStringLiteral("firewall");
    return std::nullopt;
}

QString securityTechnicalLine(const DSSecurityFeature& f)
{
    const QString name = f.shownTechnicalName.isEmpty() ? f.technicalName : f.shownTechnicalName;
    if (f.version) return name + QStringLiteral(" v") + *f.version;
    return name;
}

bool securityShowsNetworkLink(const DSSecurityFeature& f)
{
    return f.technicalName == QLatin1String("Firewall") || f.networkProtection;
}

std::optional<QString> addressUnavailableReason(const std::optional<QString>& address)
{
    if (!address || address->isEmpty()) return L10n::string(QStringLiteral("security.address.noGuide"));
    if (address->startsWith(QLatin1String("x-apple.systempreferences:")))
        return L10n::string(QStringLiteral("security.address.unavailable"));
    return std::nullopt;
}

ProfileChipTexts profileChipTexts(const QString& displayName, const std::optional<QString>& evaluation)
{
    ProfileChipTexts t;
    t.nameLine = L10n::format(QStringLiteral("profile.evaluatedFor"), {L10n::Arg(displayName)});
    t.evaluationLine = evaluation;
    t.tooltip = L10n::format(QStringLiteral("profile.evaluatedForHelp"), {});
    t.accessibleName = evaluation ? t.nameLine + QStringLiteral(", ") + *evaluation : t.nameLine;
    return t;
}

}  // namespace tc
