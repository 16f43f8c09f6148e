#include "ui/screens/network/network_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "platform/async.h"
#include "ui/design/badge.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/screens/common/tab_bar.h"
#include "ui/screens/network/network_pages.h"

#include <QHideEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>

namespace tc {

namespace {}  // namespace

QString applicationRowKey(const ProcessNetworkUsage& process) { return processRowKey(process); }

QString destinationRowKey(const AggregatedDestination& destination) { return destination.host; }

QString deviceRowKey(const LANDevice& device)
{
    return device.macAddress.isEmpty() || device.isIncomplete ? device.ipAddress : device.macAddress.toLower();
}

// ---- Shared widgets ----

SortHeaderView::SortHeaderView(const QString& caption, const QString& tooltip, QWidget* parent) : ScreenBox({}, parent)
{
    setFrame([](const DSColors& c, bool hovered) -> std::optional<FrameSpec> {
        if (!hovered) return std::nullopt;
        return frame(c.surfaceSecondary(), std::nullopt, 4);
    });
    setHoverAnimation(0);
    setToolTip(tooltip);
    auto* row = makeRow(4, QMargins(0, 4, 0, 4));
    caption_ = makeText(caption, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    QFont semibold = DSFont::small();
    semibold.setWeight(QFont::DemiBold);
    activeCaption_ = makeText(caption, semibold, token(&DSColors::textPrimary), this, 1);
    activeCaption_->hide();
    chevron_ = new DSSymbol(QStringLiteral("chevron.down"), 8, token(&DSColors::primary), this);
    row->addWidget(caption_);
    row->addWidget(activeCaption_);
    row->addWidget(chevron_);
    row->addStretch(1);
    setLayout(row);
    setOnClick([] {});
}

void SortHeaderView::fill(bool active, bool ascending)
{
    caption_->setVisible(!active);
    activeCaption_->setVisible(active);
    chevron_->setVisible(active);
    chevron_->setSymbolName(ascending ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
}

PageSizeMenu::PageSizeMenu(std::function<void(int)> onChoose, QWidget* parent)
    : QWidget(parent), onChoose_(std::move(onChoose))
{
    auto* row = makeRow(4);
    row->addWidget(makeText(l10n("network.show"), DSFont::small(), token(&DSColors::textSecondary), this, 1));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("pageSizeMenu"));
    combo_->setFixedWidth(60);
    for (int size : pageSizeOptions()) combo_->addItem(size == 0 ? l10n("filter.all") : QString::number(size), size);
    row->addWidget(combo_);
    setLayout(row);
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        if (onChoose_) onChoose_(combo_->itemData(index).toInt());
    });
}

void PageSizeMenu::setPageSize(int size)
{
    filling_ = true;
    combo_->setCurrentIndex(combo_->findData(size));
    filling_ = false;
}

PaginationBar::PaginationBar(std::function<void()> previous, std::function<void()> next, QWidget* parent)
    : QWidget(parent)
{
    auto* row = makeRow(12, QMargins(12, 8, 12, 8));
    previous_ = new ScreenBox({}, this);
    previous_->setObjectName(QStringLiteral("pagePrevious"));
    auto* prevRow = makeRow(4);
    previousSymbol_ = new DSSymbol(QStringLiteral("chevron.left"), 10, token(&DSColors::textSecondary), previous_);
    previousLabel_ =
        makeText(l10n("pagination.previous"), DSFont::small(), token(&DSColors::textSecondary), previous_, 1);
    prevRow->addWidget(previousSymbol_);
    prevRow->addWidget(previousLabel_);
    previous_->setLayout(prevRow);
    previous_->setOnClick(std::move(previous));

    next_ = new ScreenBox({}, this);
    next_->setObjectName(QStringLiteral("pageNext"));
    auto* nextRow = makeRow(4);
    nextLabel_ = makeText(l10n("pagination.next"), DSFont::small(), token(&DSColors::textSecondary), next_, 1);
    nextSymbol_ = new DSSymbol(QStringLiteral("chevron.right"), 10, token(&DSColors::textSecondary), next_);
    nextRow->addWidget(nextLabel_);
    nextRow->addWidget(nextSymbol_);
    next_->setLayout(nextRow);
    next_->setOnClick(std::move(next));

    text_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    text_->setObjectName(QStringLiteral("pageText"));
    row->addWidget(previous_);
    row->addStretch(1);
    row->addWidget(text_);
    row->addStretch(1);
    row->addWidget(next_);
    setLayout(row);
}

void PaginationBar::fill(int currentPage, int pageCount)
{
    text_->setText(L10n::format(QStringLiteral("pagination.pageOf"),
                                {L10n::arg(qint64(currentPage) + 1), L10n::arg(qint64(pageCount))}));
    const bool canPrevious = currentPage > 0;
    const bool canNext = currentPage < pageCount - 1;
    const auto tint = [](bool on) { return on ? token(&DSColors::textPrimary) : token(&DSColors::textSecondary); };
    previousSymbol_->setColorRole(tint(canPrevious));
    previousLabel_->setColorRole(tint(canPrevious));
    nextSymbol_->setColorRole(tint(canNext));
    nextLabel_->setColorRole(tint(canNext));
    previous_->setClickEnabled(canPrevious);
    next_->setClickEnabled(canNext);
}

ColumnResizeHandle::ColumnResizeHandle(double minWidth, std::function<double()> width,
                                       std::function<void(double)> setWidth, QWidget* parent)
    : DSWidget(parent), minWidth_(minWidth), width_(std::move(width)), setWidth_(std::move(setWidth))
{
    setFixedWidth(12);
    setCursor(Qt::SplitHCursor);
    setMinimumHeight(16);
}

void ColumnResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fill = dragging_ ? colors().primary() : colors().border();
    if (!dragging_) fill.setAlphaF(0.5);
    p.fillRect(QRectF(4, 0, 4, height()), fill);
}

void ColumnResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    pressX_ = event->position().x();
    event->accept();
}

void ColumnResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_) return;
    if (!dragging_ && std::abs(event->position().x() - pressX_) >= 1) {
        dragging_ = true;
        update();
    }
    event->accept();
}

void ColumnResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_) return;
    pressed_ = false;
    const double translation = event->position().x() - pressX_;
    const bool wasDragging = dragging_ || std::abs(translation) >= 1;
    dragging_ = false;
    update();
    if (wasDragging && setWidth_ && width_) setWidth_(resizedColumnWidth(width_(), translation, minWidth_));
    event->accept();
}

TableTabParts makeTableTabParts(ScreenPage& page, const QString& icon, const QString& titleKey, const QString& descKey,
                                const QString& placeholderKey, const QString& emptyIcon, const QString& emptyTitleKey,
                                const QString& emptyMessageKey, std::function<void(int)> onPageSize,
                                std::function<void()> previous, std::function<void()> next)
{
    TableTabParts parts;
    QWidget* content = page.content();
    // The tab's own items stand 12 apart; the history slot follows 24 below.
    auto* column = new QWidget(content);
    auto* items = makeColumn(12);
    column->setLayout(items);

    auto* titleWidget = new QWidget(column);
    parts.titleRow = makeRow(8);
    titleWidget->setLayout(parts.titleRow);
    parts.icon = new DSSymbol(icon, 14, token(&DSColors::primary), titleWidget);
    parts.title =
        makeText(L10n::string(titleKey), DSFont::bodySemibold(), token(&DSColors::textPrimary), titleWidget, 1);
    parts.count = new DSBadge(QStringLiteral("0"), DSBadgeVariant::secondary, std::nullopt, titleWidget);
    parts.count->setObjectName(QStringLiteral("countBadge"));
    parts.titleExtra = new QWidget(titleWidget);
    parts.progress = new QWidget(titleWidget);
    auto* progressRow = makeRow(4);
    progressRow->addWidget(new DSSpinner(10, 0.5, token(&DSColors::textTertiary), parts.progress));
    parts.progressText = makeText({}, DSFont::small(), token(&DSColors::textTertiary), parts.progress, 1);
    progressRow->addWidget(parts.progressText);
    parts.progress->setLayout(progressRow);
    parts.titleRow->addWidget(parts.icon);
    parts.titleRow->addWidget(parts.title);
    parts.titleRow->addWidget(parts.count);
    parts.titleRow->addWidget(parts.titleExtra);
    parts.titleRow->addWidget(parts.progress);
    parts.titleRow->addStretch(1);
    parts.menu = new PageSizeMenu(std::move(onPageSize), titleWidget);
    parts.titleRow->addWidget(parts.menu);
    items->addWidget(titleWidget);

    items->addWidget(makeText(L10n::string(descKey), DSFont::caption(), token(&DSColors::textSecondary), column));
    parts.error = makeText({}, DSFont::small(), token(&DSColors::error), column);
    parts.error->setObjectName(QStringLiteral("ruleError"));
    parts.error->hide();
    items->addWidget(parts.error);

    parts.tableBox = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, column);
    parts.tableBox->setObjectName(QStringLiteral("tableBox"));
    auto* boxColumn = makeColumn(0);
    auto* header = new QWidget(parts.tableBox);
    parts.headerRow = makeRow(0, QMargins(12, 8, 12, 8));
    header->setLayout(parts.headerRow);
    boxColumn->addWidget(header);
    auto* divider = new DSBox(token(&DSColors::border), std::nullopt, 0, parts.tableBox);
    divider->setFixedHeight(1);
    boxColumn->addWidget(divider);
    parts.rows = makeColumn(0);
    boxColumn->addLayout(parts.rows);
    parts.tableBox->setLayout(boxColumn);
    items->addWidget(parts.tableBox);

    parts.pager = new PaginationBar(std::move(previous), std::move(next), column);
    items->addWidget(parts.pager);

    auto* placeholderContent = new QWidget(column);
    auto* placeholderColumn = makeColumn(12, QMargins(0, 24, 0, 24));
    placeholderColumn->addWidget(new DSSpinner(24, 1.2, token(&DSColors::textSecondary), placeholderContent), 0,
                                 Qt::AlignHCenter);
    auto* scanning = makeText(l10n("network.scanningNetwork"), DSFont::bodyMedium(), token(&DSColors::textPrimary),
                              placeholderContent, 1);
    scanning->setTextAlignment(Qt::AlignHCenter);
    placeholderColumn->addWidget(scanning);
    auto* second =
        makeText(L10n::string(placeholderKey), DSFont::small(), token(&DSColors::textSecondary), placeholderContent, 1);
    second->setTextAlignment(Qt::AlignHCenter);
    placeholderColumn->addWidget(second);
    placeholderContent->setLayout(placeholderColumn);
    parts.placeholder = new DSTable(placeholderContent, std::nullopt, column);
    parts.placeholder->setObjectName(QStringLiteral("loadingPlaceholder"));
    items->addWidget(parts.placeholder);

    parts.empty = new DSTable(new DSEmptyState(emptyIcon, L10n::string(emptyTitleKey), L10n::string(emptyMessageKey)),
                              std::nullopt, column);
    parts.empty->setObjectName(QStringLiteral("emptyState"));
    items->addWidget(parts.empty);

    page.addSection(column);
    parts.history = new QWidget(content);
    parts.history->setObjectName(QStringLiteral("historySlot"));
    parts.history->setLayout(makeColumn(0));
    parts.history->hide();
    page.addSection(parts.history);
    return parts;
}

void showTableTabParts(TableTabParts& parts, int count, bool placeholder, int pageSize, int currentPage)
{
    const bool hasItems = count > 0;
    parts.count->setVisible(hasItems);
    parts.count->setText(QString::number(count));
    parts.menu->setVisible(hasItems);
    parts.menu->setPageSize(pageSize);
    parts.tableBox->setVisible(hasItems);
    const int pages = pageCount(count, pageSize);
    parts.pager->setVisible(hasItems && pageSize > 0 && pages >= 2);
    parts.pager->fill(currentPage, pages);
    parts.placeholder->setVisible(!hasItems && placeholder);
    parts.empty->setVisible(!hasItems && !placeholder);
}

// ---- The view ----

NetworkView::NetworkView(const ScreenEnvironment& env, NetworkScreenServices services, QWidget* parent)
    : QWidget(parent), env_(env), services_(std::move(services))
{
    setObjectName(QStringLiteral("networkView"));
    setAutoFillBackground(true);
    auto* root = makeColumn(0);
    setLayout(root);

    std::vector<ScreenTabBar::Tab> tabs;
    for (NetworkTab tab : allNetworkTabs())
        tabs.push_back({int(tab), QStringLiteral("networkTab.") + rawValue(tab), networkTabIcon(tab),
                        L10n::string(networkTabTitleKey(tab))});
    tabBar_ = new ScreenTabBar(std::move(tabs), this);
    connect(tabBar_, &ScreenTabBar::tabClicked, this, [this](int id) { selectTab(NetworkTab(id)); });
    root->addWidget(tabBar_);

    stack_ = new QStackedWidget(this);
    auto* overview = new NetworkOverviewPage(*this, stack_);
    auto* apps = new NetworkAppsPage(*this, stack_);
    auto* destinations = new NetworkDestinationsPage(*this, stack_);
    auto* devices = new NetworkDevicesPage(*this, stack_);
    pages_ = {{NetworkTab::overview, overview},
              {NetworkTab::apps, apps},
              {NetworkTab::destinations, destinations},
              {NetworkTab::devices, devices}};
    historySlots_ = {{NetworkTab::apps, apps->parts().history},
                     {NetworkTab::destinations, destinations->parts().history},
                     {NetworkTab::devices, devices->parts().history}};
    for (NetworkTab tab : allNetworkTabs()) {
        pages_[tab]->setObjectName(QStringLiteral("networkPage.") + rawValue(tab));
        stack_->addWidget(pages_[tab]);
    }
    root->addWidget(stack_, 1);

    if (services_.source)
        connect(services_.source, &NetworkScreenSource::changed, this, &NetworkView::requestRefreshAll);
    if (services_.rules) {
        connect(services_.rules, &NetworkRuleAccess::changed, this, &NetworkView::requestRefreshAll);
        services_.rules->reload();
    }
    if (services_.actions) {
        QPointer<NetworkView> guard(this);
        NetworkRowActions* actions = services_.actions;
        dispatchGlobal(QoS::utility, [guard, actions] {
            const bool available = actions->terminalAvailable();
            MainExecutor::post([guard, available] {
                if (guard) {
                    guard->terminal_ = available;
                    guard->requestRefreshAll();
                }
            });
        });
    }
    tabBar_->setSelected(int(state_.tab), false);
    refreshAllNow();
}

NetworkView::~NetworkView() { stopLoop(); }

ScreenPage* NetworkView::page(NetworkTab tab) const
{
    const auto it = pages_.find(tab);
    return it == pages_.end() ? nullptr : it->second;
}

QWidget* NetworkView::historySlot(NetworkTab tab) const
{
    const auto it = historySlots_.find(tab);
    return it == historySlots_.end() ? nullptr : it->second;
}

void NetworkView::setHistorySection(NetworkTab tab, QWidget* section)
{
    QWidget* slot = historySlot(tab);
    if (!slot || !section) return;
    while (QLayoutItem* old = slot->layout()->takeAt(0)) {
        delete old->widget();  // its pending answers are dropped (they hold a guard)
        delete old;
    }
    section->setParent(slot);
    slot->layout()->addWidget(section);
    section->show();
    slot->show();
}

void NetworkView::selectTab(NetworkTab tab)
{
    state_.tab = tab;
    stack_->setCurrentWidget(pages_[tab]);
    tabBar_->setSelected(int(tab), true);
    emit tabSelected(tab);
}

void NetworkView::refreshAllNow()
{
    for (auto& [tab, page] : pages_) page->refreshNow();
}

void NetworkView::requestRefreshAll()
{
    for (auto& [tab, page] : pages_) page->requestRefresh();
}

std::optional<ProcessExecutable> NetworkView::executableOf(qint32 pid) const
{
    const auto it = executables_.find(pid);
    if (it == executables_.end()) return std::nullopt;
    return it->second;
}

void NetworkView::resolveExecutables(const std::vector<qint32>& pids)
{
    if (!services_.executableOf || pids.empty()) return;
    const int generation = ++executableGeneration_;
    QPointer<NetworkView> guard(this);
    dispatchGlobal(QoS::utility, [guard, generation, lookup = services_.executableOf, pids] {
        std::map<qint32, ProcessExecutable> found;
        for (qint32 pid : pids) found[pid] = lookup(pid);
        MainExecutor::post([guard, generation, found = std::move(found)] {
            if (!guard || generation != guard->executableGeneration_) return;
            bool changed = false;
            for (const auto& [pid, exe] : found) {
                auto it = guard->executables_.find(pid);
                if (it == guard->executables_.end() || it->second.startTime != exe.startTime ||
                    it->second.path != exe.path) {
                    guard->executables_[pid] = exe;
                    changed = true;
                }
            }
            if (changed) guard->requestRefreshAll();
        });
    });
}

bool NetworkView::destinationActivationConnected() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&NetworkView::destinationActivated));
}

void NetworkView::readFirewall()
{
    const int generation = ++firewallGeneration_;
    QPointer<NetworkView> guard(this);
    if (services_.hostFirewall) {
        dispatchGlobal(QoS::userInitiated, [guard, generation, read = services_.hostFirewall] {
            HostFirewallState host = read();
            MainExecutor::post([guard, generation, host = std::move(host)] {
                if (!guard || generation != guard->firewallGeneration_) return;
                applyHostFirewall(guard->state_.firewall, host);
                guard->page(NetworkTab::overview)->requestRefresh();
            });
        });
        return;
    }
    MainExecutor::post([guard, generation] {
        if (!guard || generation != guard->firewallGeneration_) return;
        applyUnreadFirewall(guard->state_.firewall);
        guard->page(NetworkTab::overview)->requestRefresh();
    });
}

void NetworkView::startLoop()
{
    if (services_.source) services_.source->startRefresh(5.0);
    loopStarted_ = true;
}

void NetworkView::stopLoop()
{
    if (!loopStarted_) return;
    loopStarted_ = false;
    if (services_.source) services_.source->stopRefresh();
}

void NetworkView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!loopStarted_) startLoop();
}

void NetworkView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window sends a spontaneous hide: the screen is still the one shown.
    if (!event->spontaneous()) stopLoop();
}

}  // namespace tc
