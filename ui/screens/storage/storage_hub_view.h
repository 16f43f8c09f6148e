#pragma once

// The storage hub: a row of tabs (overview, growth, inactive, duplicates and, with an external volume mounted,
// volumes) over the screen of the active tab. The selected tab lives in the shell's navigation
// (`ScreenNavigation::storageTab`), so other screens can open the hub on a tab; the hub follows its changes and
// the volume list's. A change of the active tab discards the old tab screen and builds the new one from its
// defaults.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/storage/storage_services.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tc {

class ScreenBox;
class ScreenTabBar;
class VolumeStore;

// Whether an external volume is mounted, as the hub sees it; `changed` follows every publication of the list.
class ExternalVolumeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool hasExternalVolumes() const = 0;

signals:
    void changed();
};

// Over the volume store.
class StoreExternalVolumes final : public ExternalVolumeSource {
    Q_OBJECT
public:
    explicit StoreExternalVolumes(VolumeStore& store, QObject* parent = nullptr);
    bool hasExternalVolumes() const override;

private:
    VolumeStore& store_;
};

class StorageHubView : public QWidget {
    Q_OBJECT
public:
    // `volumes` null: the environment's volume store's (none: no volumes tab). `services` go to the overview tab.
    StorageHubView(ScreenEnvironment env, StorageServices services, ExternalVolumeSource* volumes = nullptr,
                   QWidget* parent = nullptr);
    ~StorageHubView() override;

    std::vector<StorageTab> visibleTabs() const;
    StorageTab activeTab() const;
    // The tab button's action: stores the tab in the navigation; nothing else.
    void selectTab(StorageTab tab);

    // The screen shown under the tab row, and the tab it was built for (tests).
    QWidget* tabScreen() const { return screen_; }
    StorageTab shownTab() const { return shownTab_; }
    ScreenBox* tabButton(StorageTab tab) const;
    ScreenTabBar* tabBar() const { return tabBar_; }

private:
    // The one place where a tab's screen is chosen and built.
    QWidget* makeTabScreen(StorageTab tab);
    void sync();
    StorageTab storedTab() const;

    ScreenEnvironment env_;
    StorageServices services_;
    ExternalVolumeSource* volumes_;  // may be null: no external volumes
    ScreenTabBar* tabBar_ = nullptr;
    bool animateNextSync_ = false;
    QVBoxLayout* root_ = nullptr;
    QPointer<QWidget> screen_;
    StorageTab shownTab_ = StorageTab::overview;
    StorageTab fallbackTab_ = StorageTab::overview;  // without a navigation service
};

}  // namespace tc
