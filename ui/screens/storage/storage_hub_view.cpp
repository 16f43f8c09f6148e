#include "ui/screens/storage/storage_hub_view.h"

#include "core/l10n.h"
#include "storage/volumes/volume_store.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/cleanup/duplicates_view.h"
#include "ui/screens/cleanup/leftovers_view.h"
#include "ui/screens/common/row_alignment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/common/tab_bar.h"
#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/storage/storage_hub_model.h"
#include "ui/screens/storage/storage_view.h"
#include "ui/screens/storage/volumes_view.h"

#include <QPainter>

namespace tc {

namespace {

// A tab screen that is not built here yet: an empty state with the tab's symbol and title.
QWidget* placeholderScreen(StorageTab tab, QWidget* parent)
{
    auto* page = new DSBox(token(&DSColors::background), std::nullopt, 0, parent);
    auto* column = makeColumn(0, QMargins(24, 24, 24, 24));
    page->setLayout(column);
    column->addWidget(new DSEmptyState(storage::icon(tab), storage::title(tab), std::nullopt, page));
    return page;
}

}  // namespace

StoreExternalVolumes::StoreExternalVolumes(VolumeStore& store, QObject* parent)
    : ExternalVolumeSource(parent), store_(store)
{
    connect(&store_, &VolumeStore::volumesChanged, this, &ExternalVolumeSource::changed);
}

bool StoreExternalVolumes::hasExternalVolumes() const { return !store_.externalVolumes().empty(); }

StorageHubView::StorageHubView(ScreenEnvironment env, StorageServices services, ExternalVolumeSource* volumes,
                               QWidget* parent)
    : QWidget(parent), env_(std::move(env)), services_(std::move(services)), volumes_(volumes)
{
    if (!volumes_ && env_.volumes) volumes_ = new StoreExternalVolumes(*env_.volumes, this);
    setObjectName(QStringLiteral("storageHub"));
    setWindowTitle(L10n::string(QStringLiteral("nav.storage")));
    setAutoFillBackground(true);

    root_ = makeColumn(0);
    setLayout(root_);
    std::vector<ScreenTabBar::Tab> tabs;
    for (StorageTab tab : storage::allStorageTabs())
        tabs.push_back(
            {int(tab), QStringLiteral("storageTab.") + rawValue(tab), storage::icon(tab), storage::title(tab)});
    tabBar_ = new ScreenTabBar(std::move(tabs), this);
    connect(tabBar_, &ScreenTabBar::tabClicked, this, [this](int id) { selectTab(StorageTab(id)); });
    root_->addWidget(tabBar_);

    if (ScreenNavigation* navigation = env_.shell.navigation)
        connect(navigation, &ScreenNavigation::storageTabChanged, this, [this] { sync(); });
    if (volumes_) connect(volumes_, &ExternalVolumeSource::changed, this, [this] { sync(); });
    shownTab_ = activeTab();
    screen_ = makeTabScreen(shownTab_);
    root_->addWidget(screen_, 1);
    sync();
}

StorageHubView::~StorageHubView() = default;

StorageTab StorageHubView::storedTab() const
{
    return env_.shell.navigation ? env_.shell.navigation->storageTab() : fallbackTab_;
}

std::vector<StorageTab> StorageHubView::visibleTabs() const
{
    return storage::visibleTabs(volumes_ && volumes_->hasExternalVolumes());
}

StorageTab StorageHubView::activeTab() const
{
    return storage::activeTab(storedTab(), volumes_ && volumes_->hasExternalVolumes());
}

void StorageHubView::selectTab(StorageTab tab)
{
    // A click fades the tab row to the new tab; a change from elsewhere (navigation) switches it at once.
    animateNextSync_ = true;
    if (ScreenNavigation* navigation = env_.shell.navigation)
        navigation->setStorageTab(tab);
    else
        fallbackTab_ = tab;
    sync();
    animateNextSync_ = false;
}

ScreenBox* StorageHubView::tabButton(StorageTab tab) const { return tabBar_->button(int(tab)); }

QWidget* StorageHubView::makeTabScreen(StorageTab tab)
{
    switch (tab) {
    case StorageTab::overview: return new StorageView(env_, services_, this);
    case StorageTab::growth: return env_.growth ? new StorageGrowthView(env_, this) : placeholderScreen(tab, this);
    case StorageTab::inactive: return new AppLeftoversView(env_, this);
    case StorageTab::duplicates: return new DuplicateFinderView(env_, this);
    case StorageTab::volumes:
        return env_.volumes && env_.volumeScans ? new VolumesView(env_, this) : placeholderScreen(tab, this);
    }
    return placeholderScreen(tab, this);
}

void StorageHubView::sync()
{
    const std::vector<StorageTab> visible = visibleTabs();
    const StorageTab active = activeTab();
    for (StorageTab tab : storage::allStorageTabs())
        tabBar_->setTabVisible(int(tab), std::find(visible.begin(), visible.end(), tab) != visible.end());
    tabBar_->setSelected(int(active), animateNextSync_);
    if (active == shownTab_ && screen_) return;
    // Leaving a tab discards its screen; the new one starts from its defaults.
    if (screen_) {
        root_->removeWidget(screen_);
        screen_->hide();
        screen_->deleteLater();
    }
    shownTab_ = active;
    screen_ = makeTabScreen(active);
    root_->addWidget(screen_, 1);
    screen_->show();
}

}  // namespace tc
