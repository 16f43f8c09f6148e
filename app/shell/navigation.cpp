#include "app/shell/navigation.h"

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

NavigationCoordinator::NavigationCoordinator(std::optional<SidebarItem> selection, QObject* parent)
    : QObject(parent), selection_(selection)
{
}

NavigationCoordinator& NavigationCoordinator::shared()
{
    static auto* instance = new NavigationCoordinator(SidebarItem::overview);
    return *instance;
}

void NavigationCoordinator::setSelection(std::optional<SidebarItem> item)
{
    if (item == selection_)
        return;
    const auto previous = selection_;
    selection_ = item;
    emit selectionChanged(previous, selection_);
}

void NavigationCoordinator::setStorageTab(StorageTab tab)
{
    if (tab == storageTab_)
        return;
    storageTab_ = tab;
    emit storageTabChanged(tab);
}

void NavigationCoordinator::setSettingsCategory(std::optional<SettingsCategory> category)
{
    if (category == settingsCategory_)
        return;
    settingsCategory_ = category;
    emit settingsCategoryChanged(category);
}

void NavigationCoordinator::navigate(SidebarItem to)
{
    switch (to) {
    case SidebarItem::storage: setStorageTab(StorageTab::overview); break;
    case SidebarItem::storageGrowth: setStorageTab(StorageTab::growth); break;
    case SidebarItem::appLeftovers: setStorageTab(StorageTab::inactive); break;
    case SidebarItem::duplicates: setStorageTab(StorageTab::duplicates); break;
    default: setSelection(to); return;
    }
    setSelection(SidebarItem::storage);
}

SidebarItem nextPreviousSelection(SidebarItem remembered, std::optional<SidebarItem> previous,
                                  std::optional<SidebarItem> current)
{
    if (current == SidebarItem::settings && previous && *previous != SidebarItem::settings)
        return *previous;
    return remembered;
}

}  // namespace tc
