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
        return {c.success(), QStringLiteral("checkmark.shield.fill"), QStringLiteral("Protected")};
    case DSSecurityOverall::attention:
        return {c.warning(), QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("Needs Attention")};
    case DSSecurityOverall::atRisk: return {c.error(), QStringLiteral("xmark.shield.fill"), QStringLiteral("At Risk")};
    case DSSecurityOverall::unknown:
        return {c.textSecondary(), QStringLiteral("questionmark.circle.fill"), QStringLiteral("Status Unknown")};
    }
    return {c.textSecondary(), QStringLiteral("questionmark.circle.fill"), QStringLiteral("Status Unknown")};
}

QString securityGroupTitle(DSSecurityCategory category)
{
    return category == DSSecurityCategory::malwareProtection ? QStringLiteral("Malware Protection")
                                                             : QStringLiteral("System Protection");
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
                QStringLiteral("Up to date"),
                false};
    }
    case DSFeatureState::inactive:
        return {withOpacity(c.error(), 0.15),
                c.error(),
                c.error(),
                c.error(),
                QStringLiteral("xmark.circle.fill"),
                c.error(),
                f.stateLabel.value_or(QStringLiteral("Disabled")),
                true};
    case DSFeatureState::unknown: break;
    }
    return {withOpacity(c.textSecondary(), 0.15),       c.textSecondary(), c.textSecondary(),         c.textSecondary(),
            QStringLiteral("questionmark.circle.fill"), c.textSecondary(), QStringLiteral("Unknown"), false};
}

QString securityIssueTitle(const QString& humanName) { return humanName + QStringLiteral(" is disabled"); }

QString securityIssueTitle(const DSSecurityFeature& f)
{
    if (f.stateLabel) return f.humanName + QStringLiteral(" is ") + f.stateLabel->toLower();
    return securityIssueTitle(f.humanName);
}

QString securityIssueMessage(const QString& name)
{
    if (name == QLatin1String("Firewall"))
        return QStringLiteral("This computer is not filtering network connections. This is usually fine on trusted "
                              "networks.");
    if (name == QLatin1String("dm-crypt"))
        return QStringLiteral("Your disk is not encrypted. Anyone with physical access could read your files.");
    if (name == QLatin1String("AppArmor") || name == QLatin1String("SELinux") ||
        name == QLatin1String("Mandatory access control"))
        return QStringLiteral("Programs run without security profiles to confine them, so a compromised program "
                              "can reach everything you can.");
    if (name == QLatin1String("Secure Boot"))
        return QStringLiteral("The boot loader and the kernel are not checked for a trusted signature when the "
                              "computer starts.");
    if (name == QLatin1String("Malware scanner"))
        return QStringLiteral("No malware scanner checks files for known malware on this computer.");
    return QStringLiteral("This security feature is not active.");
}

QString securityActionTitle(const QString& name)
{
    if (name == QLatin1String("Firewall")) return QStringLiteral("Enable Firewall");
    return QStringLiteral("Open Settings");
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
    if (f.version) return f.technicalName + QStringLiteral(" v") + *f.version;
    return f.technicalName;
}

bool securityShowsNetworkLink(const DSSecurityFeature& f)
{
    return f.technicalName == QLatin1String("Firewall") || f.humanName == QLatin1String("Network Protection");
}

std::optional<QString> addressUnavailableReason(const std::optional<QString>& address)
{
    if (!address || address->isEmpty()) return QStringLiteral("No guide is available for this system.");
    if (address->startsWith(QLatin1String("x-apple.systempreferences:")))
        return QStringLiteral("This settings page is not available on this system.");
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
