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
#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/storage/storage_hub_model.h"
#include "ui/screens/storage/storage_view.h"
#include "ui/screens/storage/volumes_view.h"

#include <QPainter>

namespace tc {

namespace {

// The 2 px bar under a tab's label: primary when selected, clear otherwise (it keeps its height).
class TabUnderline : public QWidget {
public:
    explicit TabUnderline(QWidget* parent) : QWidget(parent) { setFixedHeight(2); }
    void setOn(bool on)
    {
        on_ = on;
        update();
    }
    bool isOn() const { return on_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (on_)
            QPainter(this).fillRect(rect(), DSAppearance::shared().colors().primary());
    }

private:
    bool on_ = false;
};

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

bool StoreExternalVolumes::hasExternalVolumes() const
{
    return !store_.externalVolumes().empty();
}

StorageHubView::StorageHubView(ScreenEnvironment env, StorageServices services, ExternalVolumeSource* volumes,
                               QWidget* parent)
    : QWidget(parent), env_(std::move(env)), services_(std::move(services)), volumes_(volumes)
{
    if (!volumes_)
        volumes_ = new StoreExternalVolumes(VolumeStore::shared(), this);
    setObjectName(QStringLiteral("storageHub"));
    setWindowTitle(L10n::string(QStringLiteral("nav.storage")));
    setAutoFillBackground(true);

    root_ = makeColumn(0);
    setLayout(root_);
    auto* bar = new DSBox(token(&DSColors::background), std::nullopt, 0, this);
    auto* tabs = makeRow(16, QMargins(24, 8, 24, 0));
    bar->setLayout(tabs);
    for (StorageTab tab : storage::allStorageTabs()) {
        auto* button = new ScreenBox({}, bar);
        button->setObjectName(QStringLiteral("storageTab.") + rawValue(tab));
        button->setCursor(Qt::PointingHandCursor);
        auto* column = makeColumn(6);
        button->setLayout(column);
        auto* row = makeRow(6, QMargins(0, 0, 0, 7));
        auto* icon = new DSSymbol(storage::icon(tab), 12, token(&DSColors::textSecondary), button);
        icon->setObjectName(QStringLiteral("tabIcon"));
        row->addWidget(icon);
        auto* label = makeText(storage::title(tab), DSFont::bodyMedium(), token(&DSColors::textSecondary), button, 1);
        label->setObjectName(QStringLiteral("tabLabel"));
        row->addWidget(label);
        column->addLayout(row);
        auto* underline = new TabUnderline(button);
        underline->setObjectName(QStringLiteral("tabUnderline"));
        column->addWidget(underline);
        button->setOnClick([this, tab] { selectTab(tab); });
        tabs->addWidget(button);
        buttons_.push_back({tab, button});
    }
    tabs->addStretch(1);
    root_->addWidget(bar);
    // The 1 px line along the row's bottom edge covers the lower pixel of the underline.
    auto* line = new DSBox(token(&DSColors::border), std::nullopt, 0, this);
    line->setFixedHeight(1);
    root_->addWidget(line);
    centerRowItems(bar);

    if (ScreenNavigation* navigation = env_.shell.navigation)
        connect(navigation, &ScreenNavigation::storageTabChanged, this, [this] { sync(); });
    connect(volumes_, &ExternalVolumeSource::changed, this, [this] { sync(); });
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
    return storage::visibleTabs(volumes_->hasExternalVolumes());
}

StorageTab StorageHubView::activeTab() const
{
    return storage::activeTab(storedTab(), volumes_->hasExternalVolumes());
}

void StorageHubView::selectTab(StorageTab tab)
{
    if (ScreenNavigation* navigation = env_.shell.navigation)
        navigation->setStorageTab(tab);
    else
        fallbackTab_ = tab;
    sync();
}

ScreenBox* StorageHubView::tabButton(StorageTab tab) const
{
    for (const TabButton& b : buttons_)
        if (b.tab == tab)
            return b.box;
    return nullptr;
}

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
    for (const TabButton& b : buttons_) {
        const bool listed = std::find(visible.begin(), visible.end(), b.tab) != visible.end();
        b.box->setVisible(listed);
        const bool on = b.tab == active;
        const ColorRole ink = on ? token(&DSColors::textPrimary) : token(&DSColors::textSecondary);
        b.box->findChild<DSSymbol*>(QStringLiteral("tabIcon"))->setColorRole(ink);
        b.box->findChild<DSText*>(QStringLiteral("tabLabel"))->setColorRole(ink);
        static_cast<TabUnderline*>(b.box->findChild<QWidget*>(QStringLiteral("tabUnderline")))->setOn(on);
    }
    if (active == shownTab_ && screen_)
        return;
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
