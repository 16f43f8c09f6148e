#include "core/l10n.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/design/badge.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/screens/common/app_icons.h"
#include "ui/screens/network/network_history_model.h"
#include "ui/screens/network/network_pages.h"

#include <QMetaMethod>
#include <QTimer>

namespace tc {

namespace {

FrameFn rowFrame()
{
    return [](const DSColors& c, bool hovered) -> std::optional<FrameSpec> {
        return frame(hovered ? c.surfaceSecondary() : c.surface(), std::nullopt, 0);
    };
}

// A plain-style button of one symbol.
class SymbolButton : public ScreenBox {
public:
    SymbolButton(const QString& symbol, double size, QWidget* parent) : ScreenBox({}, parent)
    {
        auto* row = makeRow(0);
        symbol_ = new DSSymbol(symbol, size, token(&DSColors::textSecondary), this);
        row->addWidget(symbol_, 0, Qt::AlignCenter);
        setLayout(row);
        setCursor(Qt::PointingHandCursor);
    }
    DSSymbol* symbol() const { return symbol_; }

private:
    DSSymbol* symbol_;
};

// The block button at the end of an applications or destinations row.
class BlockButton : public SymbolButton {
public:
    explicit BlockButton(QWidget* parent) : SymbolButton(QStringLiteral("hand.raised"), 12, parent)
    {
        setObjectName(QStringLiteral("blockButton"));
        setFixedWidth(44);
    }
    void fill(bool blocked, bool rowHovered, bool enabled, const QString& tooltip)
    {
        const BlockMarker marker = blockMarkerIcon(blocked, rowHovered);
        symbol()->setSymbolName(marker.symbol);
        symbol()->setColorRole(marker.errorTint ? token(&DSColors::error)
                                                : tokenAt(&DSColors::textTertiary, marker.opacity));
        setClickEnabled(enabled);
        setToolTip(tooltip);
        blocked_ = blocked;
    }
    bool blocked() const { return blocked_; }

private:
    bool blocked_ = false;
};

QWidget* divider(QWidget* parent)
{
    auto* line = new DSBox(token(&DSColors::border), std::nullopt, 0, parent);
    line->setFixedHeight(1);
    return line;
}

DSText* cellText(const QFont& font, ColorRole color, QWidget* parent, int width = 0)
{
    auto* text = makeText({}, font, color, parent, 1);
    if (width > 0)
        text->setFixedWidth(width);
    return text;
}

// ---- Applications ----

class AppRowView : public QWidget {
public:
    AppRowView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("appRow"));
        auto* column = makeColumn(0);
        line_ = new ScreenBox(rowFrame(), this);
        line_->setObjectName(QStringLiteral("rowLine"));
        line_->setHoverAnimation(0);
        auto* row = makeRow(0, QMargins(12, 8, 12, 8));
        auto* nameCell = new QWidget(line_);
        nameCell->setMinimumWidth(150);
        auto* nameRow = makeRow(8);
        nameRow->addWidget(new AppIconView(std::nullopt, nullptr, 20, nameCell));
        name_ = cellText(DSFont::body(), token(&DSColors::textPrimary), nameCell);
        nameRow->addWidget(name_, 1);
        nameCell->setLayout(nameRow);
        row->addWidget(nameCell, 1);
        const auto rateCell = [this](const QString& symbol, ColorRole symbolColor, ColorRole textColor, DSText*& text) {
            auto* cell = new QWidget(line_);
            cell->setFixedWidth(100);
            auto* r = makeRow(4);
            r->addWidget(new DSSymbol(symbol, 9, symbolColor, cell));
            text = cellText(DSFont::mono(), textColor, cell);
            r->addWidget(text, 1);
            cell->setLayout(r);
            return cell;
        };
        row->addWidget(rateCell(QStringLiteral("arrow.down"), token(&DSColors::success), token(&DSColors::textPrimary), down_));
        row->addWidget(rateCell(QStringLiteral("arrow.up"), token(&DSColors::primary), token(&DSColors::textSecondary), up_));
        total_ = cellText(DSFont::mono(), token(&DSColors::textPrimary), line_, 100);
        row->addWidget(total_);
        connections_ = cellText(DSFont::mono(), token(&DSColors::textSecondary), line_, 90);
        row->addWidget(connections_);
        block_ = new BlockButton(line_);
        row->addWidget(block_);
        line_->setLayout(row);
        column->addWidget(line_);
        divider_ = divider(this);
        column->addWidget(divider_);
        setLayout(column);
        line_->onHoverChanged = [this](bool) { repaintMarker(); };
    }

    void fill(const ProcessNetworkUsage& p, bool blocked, bool enabled, const QString& tooltip, bool showDivider,
              std::function<void()> onTap, std::function<void()> onBlock)
    {
        name_->setText(friendlyProcessName(p.processName));
        down_->setText(formatRate(p.bytesInPerSec));
        up_->setText(formatRate(p.bytesOutPerSec));
        total_->setText(formatRate(p.bytesInPerSec + p.bytesOutPerSec));
        connections_->setText(QString::number(p.connectionCount));
        divider_->setVisible(showDivider);
        line_->setOnClick(std::move(onTap));
        block_->setOnClick(std::move(onBlock));
        blocked_ = blocked;
        enabled_ = enabled;
        tooltip_ = tooltip;
        repaintMarker();
    }
    ScreenBox* line() const { return line_; }

private:
    void repaintMarker() { block_->fill(blocked_, line_->isHovered(), enabled_, tooltip_); }

    ScreenBox* line_;
    DSText* name_;
    DSText* down_;
    DSText* up_;
    DSText* total_;
    DSText* connections_;
    BlockButton* block_;
    QWidget* divider_;
    bool blocked_ = false;
    bool enabled_ = false;
    QString tooltip_;
};

// ---- Destinations ----

class DestRowView : public QWidget {
public:
    explicit DestRowView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("destinationRow"));
        auto* column = makeColumn(0);
        line_ = new ScreenBox(rowFrame(), this);
        line_->setObjectName(QStringLiteral("rowLine"));
        line_->setHoverAnimation(0);
        auto* row = makeRow(0, QMargins(12, 8, 12, 8));
        auto* category = new QWidget(line_);
        category->setFixedWidth(100);
        auto* categoryRow = makeRow(4);
        categorySymbol_ = new DSSymbol(QStringLiteral("globe"), 12, token(&DSColors::textSecondary), category);
        categoryLabel_ = cellText(DSFont::small(), token(&DSColors::textSecondary), category);
        categoryRow->addWidget(categorySymbol_);
        categoryRow->addWidget(categoryLabel_, 1);
        category->setLayout(categoryRow);
        row->addWidget(category);
        processes_ = cellText(DSFont::small(), token(&DSColors::textSecondary), line_, 120);
        row->addWidget(processes_);
        auto* host = new QWidget(line_);
        host->setMinimumWidth(150);
        auto* hostRow = makeRow(4);
        host_ = cellText(DSFont::body(), token(&DSColors::textPrimary), host);
        newBadge_ = new ScreenBox(
            [](const DSColors& c, bool) {
                QColor fill = c.primary();
                fill.setAlphaF(0.15);
                return frame(fill, std::nullopt, -1);
            },
            host);
        newBadge_->setObjectName(QStringLiteral("newBadge"));
        auto* badgeRow = makeRow(0, QMargins(4, 1, 4, 1));
        QFont badgeFont = DSFont::system(8, QFont::DemiBold);
        badgeRow->addWidget(makeText(l10n("network.new"), badgeFont, token(&DSColors::primary), newBadge_, 1));
        newBadge_->setLayout(badgeRow);
        hostRow->addWidget(host_, 1);
        hostRow->addWidget(newBadge_);
        host->setLayout(hostRow);
        row->addWidget(host, 1);
        connections_ = cellText(DSFont::mono(), token(&DSColors::textPrimary), line_, 100);
        row->addWidget(connections_);
        auto* location = new QWidget(line_);
        location->setFixedWidth(180);
        auto* locationRow = makeRow(4);
        flag_ = makeText({}, DSFont::system(12), token(&DSColors::textPrimary), location, 1);
        flag_->setSingleLine();
        location_ = cellText(DSFont::small(), token(&DSColors::textSecondary), location);
        locationRow->addWidget(flag_);
        locationRow->addWidget(location_, 1);
        location->setLayout(locationRow);
        row->addWidget(location);
        block_ = new BlockButton(line_);
        row->addWidget(block_);
        line_->setLayout(row);
        column->addWidget(line_);
        divider_ = divider(this);
        column->addWidget(divider_);
        setLayout(column);
        line_->onHoverChanged = [this](bool) { repaintMarker(); };
    }

    void fill(const AggregatedDestination& d, bool blocked, bool enabled, const QString& tooltip, bool showDivider,
              std::function<void()> onTap, std::function<void()> onBlock)
    {
        categorySymbol_->setSymbolName(destinationCategorySymbol(d.category));
        categoryLabel_->setText(destinationCategoryLabel(d.category));
        processes_->setText(destinationProcessesText(d.processes));
        host_->setText(d.displayHost());
        newBadge_->setVisible(d.isNew);
        connections_->setText(QString::number(d.connectionCount));
        const auto flag = d.countryCode ? nethistory::flagEmoji(*d.countryCode) : std::nullopt;
        flag_->setVisible(flag.has_value());
        flag_->setText(flag.value_or(QString()));
        location_->setText(d.geoSummary().value_or(QStringLiteral("\u2014")));
        divider_->setVisible(showDivider);
        line_->setOnClick(std::move(onTap));
        block_->setOnClick(std::move(onBlock));
        blocked_ = blocked;
        enabled_ = enabled;
        tooltip_ = tooltip;
        repaintMarker();
    }

private:
    void repaintMarker() { block_->fill(blocked_, line_->isHovered(), enabled_, tooltip_); }

    ScreenBox* line_;
    DSSymbol* categorySymbol_;
    DSText* categoryLabel_;
    DSText* processes_;
    DSText* host_;
    ScreenBox* newBadge_;
    DSText* connections_;
    DSText* flag_;
    DSText* location_;
    BlockButton* block_;
    QWidget* divider_;
    bool blocked_ = false;
    bool enabled_ = false;
    QString tooltip_;
};

// ---- Devices ----

struct DeviceRowInput {
    LANDevice device;
    bool isGateway = false;
    bool showDivider = false;
    std::vector<double> widths;  // the seven column widths
    std::optional<bool> terminal;
};

class DeviceRowView : public QWidget {
public:
    DeviceRowView(NetworkView& view, QWidget* parent) : QWidget(parent), view_(view)
    {
        setObjectName(QStringLiteral("deviceRow"));
        auto* column = makeColumn(0);
        line_ = new ScreenBox(rowFrame(), this);
        line_->setObjectName(QStringLiteral("rowLine"));
        line_->setHoverAnimation(0);
        auto* row = makeRow(0, QMargins(12, 8, 12, 8));
        const auto cell = [this, row](int spacing) {
            auto* w = new QWidget(line_);
            auto* r = makeRow(spacing);
            w->setLayout(r);
            cells_.push_back(w);
            row->addWidget(w);
            if (cells_.size() < 7)
                row->addSpacing(4);
            return r;
        };
        auto* typeRow = cell(4);
        typeSymbol_ = new DSSymbol(QStringLiteral("network"), 12, token(&DSColors::textSecondary), cells_.back());
        typeLabel_ = cellText(DSFont::small(), token(&DSColors::textSecondary), cells_.back());
        typeRow->addWidget(typeSymbol_);
        typeRow->addWidget(typeLabel_, 1);
        auto* nameRow = cell(4);
        name_ = cellText(DSFont::body(), token(&DSColors::textPrimary), cells_.back());
        gatewayBadge_ = new ScreenBox(
            [](const DSColors& c, bool) {
                QColor fill = c.primary();
                fill.setAlphaF(0.15);
                return frame(fill, std::nullopt, -1);
            },
            cells_.back());
        gatewayBadge_->setObjectName(QStringLiteral("gatewayBadge"));
        auto* badgeRow = makeRow(0, QMargins(4, 1, 4, 1));
        badgeRow->addWidget(makeText(l10n("network.gateway"), DSFont::system(8, QFont::DemiBold),
                                     token(&DSColors::primary), gatewayBadge_, 1));
        gatewayBadge_->setLayout(badgeRow);
        nameRow->addWidget(name_, 1);
        nameRow->addWidget(gatewayBadge_);
        auto* ipRow = cell(4);
        ip_ = cellText(DSFont::mono(), token(&DSColors::textPrimary), cells_.back());
        copy_ = new SymbolButton(QStringLiteral("doc.on.doc"), 10, cells_.back());
        copy_->setObjectName(QStringLiteral("copyButton"));
        copy_->setToolTip(l10n("network.lan.copyIP"));
        copy_->setOnClick([this] { copyAddress(); });
        ipRow->addWidget(ip_, 1);
        ipRow->addWidget(copy_);
        auto* vendorRow = cell(0);
        vendor_ = cellText(DSFont::small(), token(&DSColors::textPrimary), cells_.back());
        vendorRow->addWidget(vendor_, 1);
        auto* ouiRow = cell(0);
        oui_ = cellText(DSFont::monoSmall(), token(&DSColors::textSecondary), cells_.back());
        oui_->setToolTip(l10n("network.lan.ouiHelp"));
        ouiRow->addWidget(oui_, 1);
        auto* macRow = cell(0);
        mac_ = cellText(DSFont::monoSmall(), token(&DSColors::textSecondary), cells_.back());
        macRow->addWidget(mac_, 1);
        auto* interfaceRow = cell(4);
        interface_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), cells_.back(), 1);
        interface_->setSingleLine();
        router_ = new SymbolButton(QStringLiteral("safari"), 10, cells_.back());
        router_->setObjectName(QStringLiteral("openRouterButton"));
        router_->symbol()->setColorRole(token(&DSColors::primary));
        router_->setToolTip(l10n("network.lan.openRouter"));
        router_->setOnClick([this] { openRouter(); });
        ping_ = new SymbolButton(QStringLiteral("antenna.radiowaves.left.and.right"), 10, cells_.back());
        ping_->setObjectName(QStringLiteral("pingButton"));
        ping_->setOnClick([this] { ping(); });
        interfaceRow->addWidget(interface_);
        interfaceRow->addWidget(router_);
        interfaceRow->addWidget(ping_);
        interfaceRow->addStretch(1);
        row->setStretch(row->count() - 1, 1);
        line_->setLayout(row);
        column->addWidget(line_);
        divider_ = divider(this);
        column->addWidget(divider_);
        setLayout(column);
        line_->onHoverChanged = [this](bool) { showHoverButtons(); };
    }

    void fill(const DeviceRowInput& in, std::function<void()> onTap)
    {
        device_ = in.device;
        isGateway_ = in.isGateway;
        const LANDeviceType type = in.device.resolvedType();
        typeSymbol_->setSymbolName(in.isGateway ? QStringLiteral("wifi.router") : deviceTypeSymbol(type));
        typeSymbol_->setColorRole(in.isGateway ? token(&DSColors::primary) : token(&DSColors::textSecondary));
        typeLabel_->setText(in.isGateway ? l10n("network.lan.router") : deviceTypeLabel(type));
        name_->setText(in.device.displayName());
        gatewayBadge_->setVisible(in.isGateway);
        ip_->setText(in.device.ipAddress);
        const auto vendor = lookupOUIVendor(in.device.macAddress);
        vendor_->setText(vendor ? vendor->vendor : QStringLiteral("-"));
        vendor_->setColorRole(vendor ? token(&DSColors::textPrimary) : token(&DSColors::textTertiary));
        vendor_->setToolTip(vendor ? L10n::format(QStringLiteral("network.lan.manufacturer"), {L10n::arg(vendor->vendor)})
                                   : l10n("network.lan.unknownVendor"));
        oui_->setText(in.device.ouiPrefix());
        mac_->setText(in.device.macAddress);
        interface_->setText(in.device.interface);
        for (std::size_t i = 0; i < cells_.size() && i < in.widths.size(); ++i) {
            if (i < 6)
                cells_[i]->setFixedWidth(int(in.widths[i]));
            else
                cells_[i]->setMinimumWidth(int(in.widths[i]));
        }
        divider_->setVisible(in.showDivider);
        line_->setOnClick(std::move(onTap));
        // Ping: only a well-formed address, only with a terminal.
        const bool wellFormed = isWellFormedAddress(in.device.ipAddress);
        const bool terminal = in.terminal.value_or(false);
        ping_->setClickEnabled(wellFormed && terminal && view_.services().actions);
        ping_->setToolTip(!terminal ? l10n("network.lan.pingUnavailable")
                                    : wellFormed ? l10n("network.lan.pingDevice") : l10n("network.lan.addressInvalid"));
        router_->setClickEnabled(routerUrl(in.device.ipAddress).has_value() && view_.services().actions);
        showHoverButtons();
    }
    bool copiedShowing() const { return copied_; }

private:
    void showHoverButtons()
    {
        const bool hovered = line_->isHovered();
        copy_->setVisible(hovered);
        router_->setVisible(hovered && isGateway_);
        ping_->setVisible(hovered);
        copy_->symbol()->setSymbolName(copied_ ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
        copy_->symbol()->setColorRole(copied_ ? token(&DSColors::success) : token(&DSColors::textSecondary));
    }

    void copyAddress()
    {
        if (auto* actions = view_.services().actions)
            actions->copyText(device_.ipAddress);
        copied_ = true;
        showHoverButtons();
        // Each copy schedules its own reset; the first one ends the confirmation.
        QTimer::singleShot(1500, this, [this] {
            copied_ = false;
            showHoverButtons();
        });
    }

    void openRouter()
    {
        const auto url = routerUrl(device_.ipAddress);
        if (url && view_.services().actions)
            view_.services().actions->openUrl(*url);
    }

    void ping()
    {
        const auto argv = pingCommand(device_.ipAddress);
        if (argv && view_.services().actions && view_.terminalAvailable().value_or(false))
            view_.services().actions->startDetached(*argv);
    }

    NetworkView& view_;
    ScreenBox* line_;
    std::vector<QWidget*> cells_;
    DSSymbol* typeSymbol_;
    DSText* typeLabel_;
    DSText* name_;
    ScreenBox* gatewayBadge_;
    DSText* ip_;
    SymbolButton* copy_;
    DSText* vendor_;
    DSText* oui_;
    DSText* mac_;
    DSText* interface_;
    SymbolButton* router_;
    SymbolButton* ping_;
    QWidget* divider_;
    LANDevice device_;
    bool isGateway_ = false;
    bool copied_ = false;
};

template <class Column>
SortHeaderView* addHeader(QHBoxLayout* row, QWidget* parent, const QString& captionKey, Column column, int width,
                          bool stretch, std::vector<std::pair<Column, SortHeaderView*>>& headers)
{
    auto* header = new SortHeaderView(L10n::string(captionKey), L10n::string(tooltipKey(column)), parent);
    header->setObjectName(QStringLiteral("sortHeader.") + rawValue(column));
    if (stretch) {
        header->setMinimumWidth(width);
        row->addWidget(header, 1);
    } else {
        header->setFixedWidth(width);
        row->addWidget(header);
    }
    headers.emplace_back(column, header);
    return header;
}

void showRuleResult(TableTabParts& parts, const RuleSaveResult& result)
{
    parts.error->setVisible(!result.ok());
    parts.error->setText(result.message);
}

}  // namespace

// ---- Applications page ----

NetworkAppsPage::NetworkAppsPage(NetworkView& view, QWidget* parent) : ScreenPage(parent), view_(view)
{
    auto& st = view_.mutableState();
    parts_ = makeTableTabParts(
        *this, QStringLiteral("arrow.up.arrow.down.circle.fill"), QStringLiteral("network.activeApps"),
        QStringLiteral("network.appsDesc"), QStringLiteral("network.detectingApps"), QStringLiteral("network.slash"),
        QStringLiteral("network.noActiveApps"), QStringLiteral("network.noActiveAppsDesc"),
        [this, &st](int size) {
            if (size == st.appsPageSize)
                return;
            st.appsPageSize = size;
            st.appsCurrentPage = 0;
            requestRefresh();
        },
        [this, &st] {
            if (st.appsCurrentPage >= 1)
                --st.appsCurrentPage;
            requestRefresh();
        },
        [this, &st] {
            const int pages = pageCount(int(view_.services().source->connectionData().topTalkers.size()), st.appsPageSize);
            if (st.appsCurrentPage < pages - 1)
                ++st.appsCurrentPage;
            requestRefresh();
        });
    auto* extraRow = makeRow(8);
    extraRow->addWidget(makeText(QStringLiteral("\u2014"), DSFont::small(), token(&DSColors::textTertiary), parts_.titleExtra, 1));
    topApp_ = makeText({}, DSFont::small(), token(&DSColors::warning), parts_.titleExtra, 1);
    topApp_->setObjectName(QStringLiteral("topApp"));
    extraRow->addWidget(topApp_);
    parts_.titleExtra->setLayout(extraRow);
    parts_.progressText->setText(l10n("network.gatheringData"));

    QWidget* headerParent = parts_.headerRow->parentWidget();
    // The header has no cell above the rows' 44 px button column: its first cell is 44 wider.
    addHeader(parts_.headerRow, headerParent, QStringLiteral("table.application"), AppsSortColumn::name, 150 + 44, true, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.download"), AppsSortColumn::download, 100, false, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.upload"), AppsSortColumn::upload, 100, false, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.total.header"), AppsSortColumn::traffic, 100, false, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.connections"), AppsSortColumn::connections, 90, false, headers_);
    for (auto& [column, header] : headers_) {
        header->setOnClick([this, column = column] {
            auto& s = view_.mutableState();
            selectSortColumn(s.appsSortColumn, s.appsSortAscending, column, false);
            requestRefresh();
        });
    }
    rows_ = std::make_unique<KeyedRows<QUuid>>(parts_.rows);
}

void NetworkAppsPage::toggleBlock(const QString& ruleName)
{
    NetworkRuleAccess* rules = view_.services().rules;
    if (!rules)
        return;
    QPointer<NetworkAppsPage> guard(this);
    rules->toggleApp(ruleName, [guard](RuleSaveResult result) {
        if (!guard)
            return;
        showRuleResult(guard->parts_, result);
        if (result.ok()) {
            ++guard->view_.mutableState().ruleRefresh;
            emit guard->view_.rulesChanged();
        }
        guard->requestRefresh();
    });
}

void NetworkAppsPage::refresh()
{
    const NetworkScreenServices& services = view_.services();
    if (!services.source)
        return;
    auto& st = view_.mutableState();
    const NetworkScreenSource& source = *services.source;
    const NetworkConnectionData& data = source.connectionData();
    const int n = int(data.topTalkers.size());
    st.appsCurrentPage = clampedPage(st.appsCurrentPage, n, st.appsPageSize);
    const bool loading = source.isLoadingConnections() && source.refreshCount() <= 1;
    showTableTabParts(parts_, n, loading, st.appsPageSize, st.appsCurrentPage);
    parts_.progress->setVisible(loading);
    const auto top = topApp(data);
    parts_.titleExtra->setVisible(top.has_value());
    if (top)
        topApp_->setText(L10n::format(QStringLiteral("network.topAppUsing"), {L10n::arg(top->first), L10n::arg(top->second)}));
    for (auto& [column, header] : headers_)
        header->fill(column == st.appsSortColumn, st.appsSortAscending);

    const auto page = visibleRows(sortedApps(data.topTalkers, st.appsSortColumn, st.appsSortAscending),
                                  st.appsCurrentPage, st.appsPageSize);
    std::vector<qint32> pids;
    for (const auto& p : page)
        if (!view_.executableOf(p.pid))
            pids.push_back(p.pid);
    view_.resolveExecutables(pids);

    const std::optional<QString> unavailable =
        services.rules ? services.rules->unavailableReason() : std::optional<QString>(l10n("network.block.unavailable"));
    rows_->sync(
        page, [](const ProcessNetworkUsage& p) { return p.id; },
        [this](const ProcessNetworkUsage&) { return new AppRowView(parts_.tableBox); },
        [this, &page, &services, unavailable](QWidget* w, const ProcessNetworkUsage& p, std::size_t index) {
            const auto exe = view_.executableOf(p.pid);
            const std::optional<QString> ruleName =
                exe && exe->path ? std::optional<QString>(ruleAppNameForExecutable(*exe->path)) : std::nullopt;
            const bool blocked = ruleName && services.rules && services.rules->isAppBlocked(*ruleName);
            QString tooltip;
            if (unavailable)
                tooltip = *unavailable;
            else if (!ruleName)
                tooltip = l10n(exe ? "network.block.unresolved" : "network.block.resolving");
            else
                tooltip = L10n::string(blockMarkerIcon(blocked, false).tooltipKey) + u'\n' + *exe->path;
            const bool enabled = !unavailable && ruleName.has_value();
            const QString key = applicationRowKey(p);
            static_cast<AppRowView*>(w)->fill(
                p, blocked, enabled, tooltip, index + 1 < page.size(),
                [this, key, p] { emit view_.applicationActivated(key, p); },
                [this, ruleName] {
                    if (ruleName)
                        toggleBlock(*ruleName);
                });
        });
}

// ---- Destinations page ----

NetworkDestinationsPage::NetworkDestinationsPage(NetworkView& view, QWidget* parent) : ScreenPage(parent), view_(view)
{
    auto& st = view_.mutableState();
    parts_ = makeTableTabParts(
        *this, QStringLiteral("globe"), QStringLiteral("network.destinations"), QStringLiteral("network.destinationsDesc"),
        QStringLiteral("network.detectingDestinations"), QStringLiteral("globe.badge.chevron.backward"),
        QStringLiteral("network.noDestinations"), QStringLiteral("network.noDestinationsDesc"),
        [this, &st](int size) {
            if (size == st.destPageSize)
                return;
            st.destPageSize = size;
            st.destCurrentPage = 0;
            requestRefresh();
        },
        [this, &st] {
            if (st.destCurrentPage >= 1)
                --st.destCurrentPage;
            requestRefresh();
        },
        [this, &st] {
            const int pages =
                pageCount(int(view_.services().source->connectionData().allDestinations.size()), st.destPageSize);
            if (st.destCurrentPage < pages - 1)
                ++st.destCurrentPage;
            requestRefresh();
        });
    auto* extraRow = makeRow(8);
    extraRow->addWidget(makeText(QStringLiteral("\u2014"), DSFont::small(), token(&DSColors::textTertiary), parts_.titleExtra, 1));
    auto* chip = makeRow(2);
    chipSymbol_ = new DSSymbol(QStringLiteral("globe"), 10, token(&DSColors::primary), parts_.titleExtra);
    chipText_ = makeText({}, DSFont::small(), token(&DSColors::primary), parts_.titleExtra, 1);
    chipText_->setObjectName(QStringLiteral("categoryChip"));
    chip->addWidget(chipSymbol_);
    chip->addWidget(chipText_);
    extraRow->addLayout(chip);
    parts_.titleExtra->setLayout(extraRow);
    parts_.progress->hide();

    QWidget* headerParent = parts_.headerRow->parentWidget();
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.dest.category"), DestSortColumn::category, 100, false, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.dest.process"), DestSortColumn::processes, 120, false, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.dest.host"), DestSortColumn::host, 150 + 44, true, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.connections"), DestSortColumn::connections, 100, false, headers_);
    auto* location = makeText(l10n("network.dest.location"), DSFont::small(), token(&DSColors::textSecondary), headerParent, 1);
    location->setFixedWidth(180);
    location->setContentsMargins(0, 4, 0, 4);
    parts_.headerRow->addWidget(location);
    for (auto& [column, header] : headers_) {
        header->setOnClick([this, column = column] {
            auto& s = view_.mutableState();
            selectSortColumn(s.destSortColumn, s.destSortAscending, column, false);
            requestRefresh();
        });
    }
    rows_ = std::make_unique<KeyedRows<QUuid>>(parts_.rows);
}

void NetworkDestinationsPage::toggleBlock(const QString& host)
{
    NetworkRuleAccess* rules = view_.services().rules;
    if (!rules)
        return;
    QPointer<NetworkDestinationsPage> guard(this);
    rules->toggleHost(host, [guard](RuleSaveResult result) {
        if (!guard)
            return;
        showRuleResult(guard->parts_, result);
        if (result.ok()) {
            ++guard->view_.mutableState().ruleRefresh;
            emit guard->view_.rulesChanged();
        }
        guard->requestRefresh();
    });
}

void NetworkDestinationsPage::refresh()
{
    const NetworkScreenServices& services = view_.services();
    if (!services.source)
        return;
    auto& st = view_.mutableState();
    const NetworkScreenSource& source = *services.source;
    const NetworkConnectionData& data = source.connectionData();
    const int n = int(data.allDestinations.size());
    st.destCurrentPage = clampedPage(st.destCurrentPage, n, st.destPageSize);
    showTableTabParts(parts_, n, source.isLoadingConnections() && source.refreshCount() <= 1, st.destPageSize,
                      st.destCurrentPage);
    const auto dominant = dominantDestinationCategory(data.allDestinations);
    parts_.titleExtra->setVisible(dominant.has_value());
    if (dominant) {
        chipSymbol_->setSymbolName(destinationCategorySymbol(dominant->category));
        chipText_->setText(L10n::format(QStringLiteral("network.categoryPercent"),
                                        {L10n::arg(dominant->percent), L10n::arg(destinationCategoryLabel(dominant->category))}));
    }
    for (auto& [column, header] : headers_)
        header->fill(column == st.destSortColumn, st.destSortAscending);

    const auto page = visibleRows(sortedDestinations(data.allDestinations, st.destSortColumn, st.destSortAscending),
                                  st.destCurrentPage, st.destPageSize);
    const std::optional<QString> unavailable =
        services.rules ? services.rules->unavailableReason() : std::optional<QString>(l10n("network.block.unavailable"));
    // Destination rows have no tap action of their own; they report activation only while something listens.
    const bool activatable = view_.destinationActivationConnected();
    rows_->sync(
        page, [](const AggregatedDestination& d) { return d.id; },
        [this](const AggregatedDestination&) { return new DestRowView(parts_.tableBox); },
        [this, &page, &services, unavailable, activatable](QWidget* w, const AggregatedDestination& d, std::size_t index) {
            const bool blocked = services.rules && services.rules->isHostBlocked(d.host);
            const QString tooltip = unavailable ? *unavailable : L10n::string(blockMarkerIcon(blocked, false).tooltipKey);
            const QString key = destinationRowKey(d);
            std::function<void()> onTap;
            if (activatable)
                onTap = [this, key, d] { emit view_.destinationActivated(key, d); };
            static_cast<DestRowView*>(w)->fill(d, blocked, !unavailable, tooltip, index + 1 < page.size(), onTap,
                                               [this, host = d.host] { toggleBlock(host); });
        });
}

// ---- Devices page ----

NetworkDevicesPage::NetworkDevicesPage(NetworkView& view, QWidget* parent) : ScreenPage(parent), view_(view)
{
    auto& st = view_.mutableState();
    parts_ = makeTableTabParts(
        *this, QStringLiteral("network"), QStringLiteral("network.devicesOnNetwork"), QStringLiteral("network.devicesDesc"),
        QStringLiteral("network.discoveringDevices"), QStringLiteral("network.slash"),
        QStringLiteral("network.noDevicesFound"), QStringLiteral("network.noDevicesFoundDesc"),
        [this, &st](int size) {
            if (size == st.lanPageSize)
                return;
            st.lanPageSize = size;
            st.lanCurrentPage = 0;
            requestRefresh();
        },
        [this, &st] {
            if (st.lanCurrentPage >= 1)
                --st.lanCurrentPage;
            requestRefresh();
        },
        [this, &st] {
            const int pages = pageCount(int(view_.services().source->lanData().devices.size()), st.lanPageSize);
            if (st.lanCurrentPage < pages - 1)
                ++st.lanCurrentPage;
            requestRefresh();
        });
    parts_.titleExtra->hide();
    parts_.progressText->setText(l10n("status.scanning"));
    // The scan button stands before the page-size menu.
    scanButton_ = new ScreenBox({}, parts_.titleRow->parentWidget());
    scanButton_->setObjectName(QStringLiteral("scanButton"));
    scanButton_->setToolTip(l10n("network.scanHelp"));
    auto* scanRow = makeRow(4);
    scanSymbol_ = new DSSymbol(QStringLiteral("arrow.clockwise"), 10, token(&DSColors::primary), scanButton_);
    scanText_ = makeText(l10n("actions.scan"), DSFont::small(), token(&DSColors::primary), scanButton_, 1);
    scanRow->addWidget(scanSymbol_);
    scanRow->addWidget(scanText_);
    scanButton_->setLayout(scanRow);
    // While a scan runs the button cancels it.
    scanButton_->setOnClick([this] {
        NetworkScreenSource* source = view_.services().source;
        if (source && source->isScanningLAN())
            source->cancelLANScan();
        else if (source)
            source->scanLAN();
    });
    parts_.titleRow->insertWidget(parts_.titleRow->indexOf(parts_.menu), scanButton_);

    QWidget* headerParent = parts_.headerRow->parentWidget();
    struct Col {
        const char* key;
        LANSortColumn column;
        double NetworkScreenState::*width;
        double minWidth;
    };
    const std::vector<Col> cols{
        {"network.lan.type", LANSortColumn::type, &NetworkScreenState::lanColType, 70},
        {"network.lan.hostname", LANSortColumn::hostname, &NetworkScreenState::lanColHostname, 100},
        {"network.lan.ip", LANSortColumn::ip, &NetworkScreenState::lanColIP, 90},
        {"network.lan.vendor", LANSortColumn::vendor, &NetworkScreenState::lanColVendor, 80},
        {"network.lan.oui", LANSortColumn::oui, &NetworkScreenState::lanColOUI, 60},
        {"network.lan.macAddress", LANSortColumn::mac, &NetworkScreenState::lanColMAC, 100},
        {"network.lan.interface", LANSortColumn::interface, &NetworkScreenState::lanColInterface, 0},
    };
    for (const Col& col : cols) {
        auto* header = addHeader(parts_.headerRow, headerParent, QString::fromLatin1(col.key), col.column,
                                 int(st.*col.width), col.column == LANSortColumn::interface, headers_);
        header->setOnClick([this, column = col.column] {
            auto& s = view_.mutableState();
            selectSortColumn(s.lanSortColumn, s.lanSortAscending, column, true);
            requestRefresh();
        });
        if (col.column == LANSortColumn::interface)
            continue;
        auto* handle = new ColumnResizeHandle(
            col.minWidth, [this, w = col.width] { return view_.state().*w; },
            [this, w = col.width](double width) {
                view_.mutableState().*w = width;
                layoutHeader();
                requestRefresh();
            },
            headerParent);
        handle->setObjectName(QStringLiteral("resizeHandle.") + rawValue(col.column));
        parts_.headerRow->addWidget(handle);
    }
    layoutHeader();
    rows_ = std::make_unique<KeyedRows<QUuid>>(parts_.rows);
}

void NetworkDevicesPage::layoutHeader()
{
    // A row cell of width w is followed by a 4 px gap; a header cell is followed by a 12 px handle band whose
    // bar lies over that gap, so the header cells are 4 (first) or 8 (others) narrower than the row cells.
    const NetworkScreenState& st = view_.state();
    const std::vector<double> widths{st.lanColType, st.lanColHostname, st.lanColIP, st.lanColVendor,
                                     st.lanColOUI,  st.lanColMAC,      st.lanColInterface};
    for (std::size_t i = 0; i < headers_.size(); ++i) {
        SortHeaderView* header = headers_[i].second;
        if (i == 6) {
            header->setMinimumWidth(int(widths[i]));
            continue;
        }
        header->setFixedWidth(std::max(0, int(widths[i]) - (i == 0 ? 4 : 8)));
    }
}

void NetworkDevicesPage::refresh()
{
    const NetworkScreenServices& services = view_.services();
    if (!services.source)
        return;
    auto& st = view_.mutableState();
    const NetworkScreenSource& source = *services.source;
    const LANDiscoveryData& lan = source.lanData();
    const int n = int(lan.devices.size());
    st.lanCurrentPage = clampedPage(st.lanCurrentPage, n, st.lanPageSize);
    const bool scanning = source.isScanningLAN();
    showTableTabParts(parts_, n, scanning || source.refreshCount() <= 1, st.lanPageSize, st.lanCurrentPage);
    parts_.progress->setVisible(scanning);
    scanSymbol_->setSymbolName(scanning ? QStringLiteral("xmark") : QStringLiteral("arrow.clockwise"));
    scanText_->setText(l10n(scanning ? "actions.cancel" : "actions.scan"));
    scanButton_->setToolTip(scanning ? QString() : l10n("network.scanHelp"));
    for (auto& [column, header] : headers_)
        header->fill(column == st.lanSortColumn, st.lanSortAscending);

    const auto page =
        visibleRows(sortedDevices(lan.devices, st.lanSortColumn, st.lanSortAscending), st.lanCurrentPage, st.lanPageSize);
    const std::vector<double> widths{st.lanColType, st.lanColHostname, st.lanColIP, st.lanColVendor,
                                     st.lanColOUI,  st.lanColMAC,      st.lanColInterface};
    rows_->sync(
        page, [](const LANDevice& d) { return d.id; },
        [this](const LANDevice&) { return new DeviceRowView(view_, parts_.tableBox); },
        [this, &page, &lan, &widths](QWidget* w, const LANDevice& d, std::size_t index) {
            DeviceRowInput in{d, lan.gatewayIP && *lan.gatewayIP == d.ipAddress, index + 1 < page.size(), widths,
                              view_.terminalAvailable()};
            const QString key = deviceRowKey(d);
            static_cast<DeviceRowView*>(w)->fill(in, [this, key, d] { emit view_.deviceActivated(key, d); });
        });
}

}  // namespace tc
