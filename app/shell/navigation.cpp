#include "app/shell/navigation.h"

namespace tc {

NavigationCoordinator::NavigationCoordinator(std::optional<SidebarItem> selection, QObject* parent)
    : QObject(parent), selection_(selection)
{}

NavigationCoordinator& NavigationCoordinator::shared()
{
    static auto* instance = new NavigationCoordinator(SidebarItem::overview);
    return *instance;
}

void NavigationCoordinator::setSelection(std::optional<SidebarItem> item)
{
    if (item == selection_) return;
    const auto previous = selection_;
    selection_ = item;
    emit selectionChanged(previous, selection_);
}

void NavigationCoordinator::setStorageTab(StorageTab tab)
{
    if (tab == storageTab_) return;
    storageTab_ = tab;
    emit storageTabChanged(tab);
}

void NavigationCoordinator::setSettingsCategory(std::optional<SettingsCategory> category)
{
    if (category == settingsCategory_) return;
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
    if (current == SidebarItem::settings && previous && *previous != SidebarItem::settings) return *previous;
    return remembered;
}

}  // namespace tc
