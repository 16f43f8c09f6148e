#include "ui/screens/contracts/navigation_targets.h"

namespace tc {

QString rawValue(StorageTab tab)
{
    switch (tab) {
    case StorageTab::overview: return QStringLiteral("overview");
    case StorageTab::growth: return QStringLiteral("growth");
    case StorageTab::inactive: return QStringLiteral("inactive");
    case StorageTab::duplicates: return QStringLiteral("duplicates");
    case StorageTab::volumes: return QStringLiteral("volumes");
    }
    return {};
}

QString rawValue(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general: return QStringLiteral("general");
    case SettingsCategory::monitoring: return QStringLiteral("monitoring");
    case SettingsCategory::notifications: return QStringLiteral("notifications");
    case SettingsCategory::updates: return QStringLiteral("updates");
    case SettingsCategory::firewall: return QStringLiteral("firewall");
    case SettingsCategory::deviceDatabase: return QStringLiteral("deviceDatabase");
    case SettingsCategory::locationDatabase: return QStringLiteral("locationDatabase");
    case SettingsCategory::compatibility: return QStringLiteral("compatibility");
    case SettingsCategory::permissions: return QStringLiteral("permissions");
    case SettingsCategory::developerAPIs: return QStringLiteral("developerAPIs");
    }
    return {};
}

}  // namespace tc
