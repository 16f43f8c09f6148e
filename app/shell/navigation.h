#pragma once

// The shared selection of the main window: which screen is shown, which storage tab the storage screen
// opens on, and a pending request to open settings on a category.

#include "ui/screens/contracts/navigation_targets.h"

#include <QObject>

#include <optional>

namespace tc {

// Holds the selection, the storage tab and the pending settings category. Every setter announces a
// change only when the value differs. Main thread only.
class NavigationCoordinator : public QObject {
    Q_OBJECT
public:
    explicit NavigationCoordinator(std::optional<SidebarItem> selection = SidebarItem::overview,
                                   QObject* parent = nullptr);

    // The instance of the process: selection overview, tab overview, no category. Never destroyed.
    static NavigationCoordinator& shared();

    std::optional<SidebarItem> selection() const { return selection_; }
    StorageTab storageTab() const { return storageTab_; }
    std::optional<SettingsCategory> settingsCategory() const { return settingsCategory_; }

    // A plain switch of screen (no tab mapping). Emits selectionChanged(old, new) after storing.
    void setSelection(std::optional<SidebarItem> item);
    void setStorageTab(StorageTab tab);
    void setSettingsCategory(std::optional<SettingsCategory> category);

    // The storage items pick their tab and select `storage`; any other item is selected as it is and the
    // tab and category stay.
    void navigate(SidebarItem to);

signals:
    void selectionChanged(std::optional<tc::SidebarItem> previous, std::optional<tc::SidebarItem> current);
    void storageTabChanged(tc::StorageTab tab);
    void settingsCategoryChanged(std::optional<tc::SettingsCategory> category);

private:
    std::optional<SidebarItem> selection_;
    StorageTab storageTab_ = StorageTab::overview;
    std::optional<SettingsCategory> settingsCategory_;
};

// The item to return to when settings is left, after the selection changed from `previous` to
// `current`: `previous` when `current` is settings and `previous` is neither none nor settings,
// otherwise `remembered` unchanged.
SidebarItem nextPreviousSelection(SidebarItem remembered, std::optional<SidebarItem> previous,
                                  std::optional<SidebarItem> current);

}  // namespace tc
