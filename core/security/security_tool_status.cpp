#include "core/security/security_tool_status.h"

namespace tc::security_tools {

FeatureState parseSpctlStatus(const QString& output)
{
    const QString lower = output.toLower();
    if (lower.contains(u"assessments enabled")) return FeatureState::active;
    if (lower.contains(u"assessments disabled")) return FeatureState::inactive;
    return FeatureState::unknown;
}

ToolReading parseFdesetupStatus(const QString& output)
{
    const QString lower = output.toLower();
    if (lower.contains(u"filevault is on"))
        return {FeatureState::active, QStringLiteral("Your disk is fully encrypted")};
    if (lower.contains(u"filevault is off"))
        return {FeatureState::inactive, QStringLiteral("Disk encryption is not enabled")};
    if (lower.contains(u"encryption in progress"))
        return {FeatureState::active, QStringLiteral("Encryption in progress")};
    if (lower.contains(u"decryption in progress"))
        return {FeatureState::inactive, QStringLiteral("Decryption in progress")};
    return {FeatureState::unknown, QStringLiteral("Unable to determine encryption status")};
}

ToolReading parseSocketFilterGlobalState(const QString& output)
{
    const QString lower = output.toLower();
    if (lower.contains(u"enabled"))
        return {FeatureState::active, QStringLiteral("Blocking unauthorized incoming connections")};
    if (lower.contains(u"disabled"))
        return {FeatureState::inactive, QStringLiteral("Not blocking incoming connections")};
    return {FeatureState::unknown, QStringLiteral("Unable to determine firewall status")};
}

ToolReading parseCsrutilStatus(const QString& output)
{
    const QString lower = output.toLower();
    if (lower.contains(u"enabled"))
        return {FeatureState::active, QStringLiteral("System files are protected from modification")};
    if (lower.contains(u"disabled"))
        return {FeatureState::inactive, QStringLiteral("System files can be modified - this reduces security")};
    return {FeatureState::unknown, QStringLiteral("Unable to determine SIP status")};
}

}  // namespace tc::security_tools
