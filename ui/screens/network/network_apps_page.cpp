// The network screen's applications tab: a sortable, paged table of the applications with connections, each with
// its block button.

#include "ui/screens/network/network_pages.h"

#include "core/l10n.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/design/badge.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/screens/common/app_icons.h"
#include "ui/screens/network/network_table_parts.h"

namespace tc {

using namespace network_table_parts;

namespace {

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
        row->addWidget(
            rateCell(QStringLiteral("arrow.down"), token(&DSColors::success), token(&DSColors::textPrimary), down_));
        row->addWidget(
            rateCell(QStringLiteral("arrow.up"), token(&DSColors::primary), token(&DSColors::textSecondary), up_));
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
        name_->setToolTip(p.sharedSockets > 0 ? L10n::format(QStringLiteral("network.sharedSockets"),
                                                             {L10n::arg(qint64(p.sharedSockets))})
                                              : QString());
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

}  // namespace

NetworkAppsPage::NetworkAppsPage(NetworkView& view, QWidget* parent) : ScreenPage(parent), view_(view)
{
    auto& st = view_.mutableState();
    parts_ = makeTableTabParts(
        *this, QStringLiteral("arrow.up.arrow.down.circle.fill"), QStringLiteral("network.activeApps"),
        QStringLiteral("network.appsDesc"), QStringLiteral("network.detectingApps"), QStringLiteral("network.slash"),
        QStringLiteral("network.noActiveApps"), QStringLiteral("network.noActiveAppsDesc"),
        [this, &st](int size) {
            if (size == st.appsPageSize) return;
            st.appsPageSize = size;
            st.appsCurrentPage = 0;
            requestRefresh();
        },
        [this, &st] {
            if (st.appsCurrentPage >= 1) --st.appsCurrentPage;
            requestRefresh();
        },
        [this, &st] {
            const int pages =
                pageCount(int(view_.services().source->connectionData().topTalkers.size()), st.appsPageSize);
            if (st.appsCurrentPage < pages - 1) ++st.appsCurrentPage;
            requestRefresh();
        });
    auto* extraRow = makeRow(8);
    extraRow->addWidget(
        makeText(QStringLiteral("\u2014"), DSFont::small(), token(&DSColors::textTertiary), parts_.titleExtra, 1));
    topApp_ = makeText({}, DSFont::small(), token(&DSColors::warning), parts_.titleExtra, 1);
    topApp_->setObjectName(QStringLiteral("topApp"));
    extraRow->addWidget(topApp_);
    parts_.titleExtra->setLayout(extraRow);
    parts_.progressText->setText(l10n("network.gatheringData"));

    QWidget* headerParent = parts_.headerRow->parentWidget();
    // The header has no cell above the rows' 44 px button column: its first cell is 44 wider.
    addHeader(parts_.headerRow, headerParent, QStringLiteral("table.application"), AppsSortColumn::name, 150 + 44, true,
              headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.download"), AppsSortColumn::download, 100, false,
              headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.upload"), AppsSortColumn::upload, 100, false,
              headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.total.header"), AppsSortColumn::traffic, 100,
              false, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.connections"), AppsSortColumn::connections, 90,
              false, headers_);
    for (auto& [column, header] : headers_) {
        header->setOnClick([this, column = column] {
            auto& s = view_.mutableState();
            selectSortColumn(s.appsSortColumn, s.appsSortAscending, column, false);
            requestRefresh();
        });
    }
    rows_ = std::make_unique<KeyedRows<QString>>(parts_.rows);
}

void NetworkAppsPage::toggleBlock(const QString& ruleName)
{
    NetworkRuleAccess* rules = view_.services().rules;
    if (!rules) return;
    QPointer<NetworkAppsPage> guard(this);
    rules->toggleApp(ruleName, [guard](RuleSaveResult result) {
        if (!guard) return;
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
    if (!services.source) return;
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
        topApp_->setText(
            L10n::format(QStringLiteral("network.topAppUsing"), {L10n::arg(top->first), L10n::arg(top->second)}));
    for (auto& [column, header] : headers_) header->fill(column == st.appsSortColumn, st.appsSortAscending);

    const auto page = visibleRows(sortedApps(data.topTalkers, st.appsSortColumn, st.appsSortAscending),
                                  st.appsCurrentPage, st.appsPageSize);
    std::vector<qint32> pids;
    for (const auto& p : page)
        if (!view_.executableOf(p.pid)) pids.push_back(p.pid);
    view_.resolveExecutables(pids);

    const std::optional<QString> unavailable = services.rules
                                                   ? services.rules->unavailableReason()
                                                   : std::optional<QString>(l10n("network.block.unavailable"));
    rows_->sync(
        page, [](const ProcessNetworkUsage& p) { return applicationRowKey(p); },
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
                    if (ruleName) toggleBlock(*ruleName);
                });
        });
}

}  // namespace tc
