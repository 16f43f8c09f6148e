// The network screen's destinations tab: a sortable, paged table of the hosts this machine talks to, each with
// its block button.

#include "ui/screens/network/network_pages.h"

#include "core/l10n.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/design/badge.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/screens/network/network_history_model.h"
#include "ui/screens/network/network_table_parts.h"

namespace tc {

using namespace network_table_parts;

namespace {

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
        categoryLabel_->setText(destinationCategoryShownLabel(d.category));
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

}  // namespace

NetworkDestinationsPage::NetworkDestinationsPage(NetworkView& view, QWidget* parent) : ScreenPage(parent), view_(view)
{
    auto& st = view_.mutableState();
    parts_ = makeTableTabParts(
        *this, QStringLiteral("globe"), QStringLiteral("network.destinations"),
        QStringLiteral("network.destinationsDesc"), QStringLiteral("network.detectingDestinations"),
        QStringLiteral("globe.badge.chevron.backward"), QStringLiteral("network.noDestinations"),
        QStringLiteral("network.noDestinationsDesc"),
        [this, &st](int size) {
            if (size == st.destPageSize) return;
            st.destPageSize = size;
            st.destCurrentPage = 0;
            requestRefresh();
        },
        [this, &st] {
            if (st.destCurrentPage >= 1) --st.destCurrentPage;
            requestRefresh();
        },
        [this, &st] {
            const int pages =
                pageCount(int(view_.services().source->connectionData().allDestinations.size()), st.destPageSize);
            if (st.destCurrentPage < pages - 1) ++st.destCurrentPage;
            requestRefresh();
        });
    auto* extraRow = makeRow(8);
    extraRow->addWidget(
        makeText(QStringLiteral("\u2014"), DSFont::small(), token(&DSColors::textTertiary), parts_.titleExtra, 1));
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
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.dest.category"), DestSortColumn::category, 100,
              false, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.dest.process"), DestSortColumn::processes, 120,
              false, headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.dest.host"), DestSortColumn::host, 150 + 44, true,
              headers_);
    addHeader(parts_.headerRow, headerParent, QStringLiteral("network.connections"), DestSortColumn::connections, 100,
              false, headers_);
    auto* location =
        makeText(l10n("network.dest.location"), DSFont::small(), token(&DSColors::textSecondary), headerParent, 1);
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
    rows_ = std::make_unique<KeyedRows<QString>>(parts_.rows);
}

void NetworkDestinationsPage::toggleBlock(const QString& host)
{
    NetworkRuleAccess* rules = view_.services().rules;
    if (!rules) return;
    QPointer<NetworkDestinationsPage> guard(this);
    rules->toggleHost(host, [guard](RuleSaveResult result) {
        if (!guard) return;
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
    if (!services.source) return;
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
        chipText_->setText(
            L10n::format(QStringLiteral("network.categoryPercent"),
                         {L10n::arg(dominant->percent), L10n::arg(destinationCategoryShownLabel(dominant->category))}));
    }
    for (auto& [column, header] : headers_) header->fill(column == st.destSortColumn, st.destSortAscending);

    const auto page = visibleRows(sortedDestinations(data.allDestinations, st.destSortColumn, st.destSortAscending),
                                  st.destCurrentPage, st.destPageSize);
    const std::optional<QString> unavailable = services.rules
                                                   ? services.rules->unavailableReason()
                                                   : std::optional<QString>(l10n("network.block.unavailable"));
    // Destination rows have no tap action of their own; they report activation only while something listens.
    const bool activatable = view_.destinationActivationConnected();
    rows_->sync(
        page, [](const AggregatedDestination& d) { return destinationRowKey(d); },
        [this](const AggregatedDestination&) { return new DestRowView(parts_.tableBox); },
        [this, &page, &services, unavailable, activatable](QWidget* w, const AggregatedDestination& d,
                                                           std::size_t index) {
            const bool blocked = services.rules && services.rules->isHostBlocked(d.host);
            const QString tooltip =
                unavailable ? *unavailable : L10n::string(blockMarkerIcon(blocked, false).tooltipKey);
            const QString key = destinationRowKey(d);
            std::function<void()> onTap;
            if (activatable) onTap = [this, key, d] { emit view_.destinationActivated(key, d); };
            static_cast<DestRowView*>(w)->fill(d, blocked, !unavailable, tooltip, index + 1 < page.size(), onTap,
                                               [this, host = d.host] { toggleBlock(host); });
        });
}

}  // namespace tc
