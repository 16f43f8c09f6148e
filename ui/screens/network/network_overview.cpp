#include "cleanup/engine/quick_win_engine.h"
#include "core/l10n.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/cards.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/design/profile_chip.h"
#include "ui/design/security_section.h"
#include "ui/screens/common/height_slide.h"
#include "ui/screens/network/network_pages.h"

#include <QPainter>
#include <QShowEvent>

namespace tc {

namespace {

ColorRole stateColor(NetworkConnectionState state)
{
    switch (state) {
    case NetworkConnectionState::idle: return token(&DSColors::textSecondary);
    case NetworkConnectionState::normal: return token(&DSColors::success);
    case NetworkConnectionState::active: return token(&DSColors::primary);
    case NetworkConnectionState::highTraffic: return token(&DSColors::warning);
    }
    return token(&DSColors::textSecondary);
}

ColorRole firewallColor(const std::optional<bool>& enabled)
{
    if (!enabled) return token(&DSColors::textSecondary);
    return *enabled ? token(&DSColors::success) : token(&DSColors::warning);
}

ScreenBox* tintedBox(ColorRole tint, double fillOpacity, double borderOpacity, double radius, QWidget* parent)
{
    return new ScreenBox(
        [tint, fillOpacity, borderOpacity, radius](const DSColors& c, bool) {
            QColor fill = tint(c);
            fill.setAlphaF(fillOpacity);
            QColor border = tint(c);
            border.setAlphaF(borderOpacity);
            return frame(fill, border, radius);
        },
        parent);
}

// The proportional bar of a top consumer: a track and a fill at least 4 wide.
class ConsumerBar : public DSWidget {
public:
    explicit ConsumerBar(QWidget* parent) : DSWidget(parent)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setShare(double share)
    {
        share_ = share;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor track = colors().border();
        track.setAlphaF(0.5);
        p.setBrush(track);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        const BarTint tint = barTint(share_);
        p.setBrush(tint == BarTint::warning   ? colors().warning()
                   : tint == BarTint::primary ? colors().primary()
                                              : colors().success());
        p.drawRoundedRect(QRectF(0, 0, barFillWidth(width(), share_), height()), 4, 4);
    }

private:
    double share_ = 0;
};

class ConsumerRow : public QWidget {
public:
    explicit ConsumerRow(QWidget* parent) : QWidget(parent)
    {
        auto* row = makeRow(12);
        rank_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
        rank_->setFixedWidth(16);
        rank_->setTextAlignment(Qt::AlignHCenter);
        name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
        name_->setFixedWidth(120);
        bar_ = new ConsumerBar(this);
        share_ = makeText({}, DSFont::monoSmall(), token(&DSColors::textSecondary), this, 1);
        share_->setFixedWidth(36);
        share_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rate_ = makeText({}, DSFont::monoSmall(), token(&DSColors::textPrimary), this, 1);
        rate_->setFixedWidth(70);
        rate_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(rank_);
        row->addWidget(name_);
        row->addWidget(bar_, 1);
        row->addWidget(share_);
        row->addWidget(rate_);
        setLayout(row);
    }
    void fill(const TopConsumerBar& bar)
    {
        rank_->setText(QString::number(bar.rank));
        name_->setText(bar.name);
        bar_->setShare(bar.percentage);
        share_->setText(shareText(bar.percentage));
        rate_->setText(formatRate(bar.traffic));
    }

private:
    DSText* rank_;
    DSText* name_;
    ConsumerBar* bar_;
    DSText* share_;
    DSText* rate_;
};

QWidget* sectionHeader(const QString& symbol, const QString& title, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = makeRow(8);
    row->addWidget(new DSSymbol(symbol, 14, token(&DSColors::primary), header));
    row->addWidget(makeText(title, DSFont::bodySemibold(), token(&DSColors::textPrimary), header, 1));
    row->addStretch(1);
    header->setLayout(row);
    return header;
}

// One detail row of the firewall card (stealth mode, block all).
QWidget* firewallDetailRow(const QString& titleKey, DSSymbol*& icon, DSBadge*& badge, DSText*& desc, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* row = makeRow(8);
    icon = new DSSymbol(QStringLiteral("eye.fill"), 14, token(&DSColors::textSecondary), widget);
    icon->setFrameWidth(20);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = makeColumn(2);
    auto* titleRow = makeRow(8);
    titleRow->addWidget(
        makeText(L10n::string(titleKey), DSFont::bodyMedium(), token(&DSColors::textPrimary), widget, 1));
    badge = new DSBadge(l10n("status.off"), DSBadgeVariant::secondary, std::nullopt, widget);
    titleRow->addWidget(badge);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    desc = makeText({}, DSFont::small(), token(&DSColors::textSecondary), widget);
    column->addWidget(desc);
    row->addLayout(column, 1);
    widget->setLayout(row);
    return widget;
}

}  // namespace

NetworkOverviewPage::NetworkOverviewPage(NetworkView& view, QWidget* parent) : ScreenPage(parent), view_(view)
{
    QWidget* c = content();
    const ScreenEnvironment& env = view.environment();

    // 1. Header.
    auto* header = new QWidget(c);
    auto* headerColumn = makeColumn(8);
    auto* titleRow = makeRow(12);
    pill_ = new ScreenBox({}, header);
    pill_->setObjectName(QStringLiteral("statusPill"));
    auto* pillRow = makeRow(4, QMargins(8, 4, 8, 4));
    pillDot_ = makeDot(8, token(&DSColors::textSecondary), pill_);
    pillText_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), pill_, 1);
    pillRow->addWidget(pillDot_, 0, Qt::AlignVCenter);
    pillRow->addWidget(pillText_, 0, Qt::AlignVCenter);
    pill_->setLayout(pillRow);
    titleRow->addWidget(pill_, 0, Qt::AlignVCenter);
    titleRow->addWidget(makeText(l10n("network.title"), DSFont::title(), token(&DSColors::textPrimary), header, 1));
    titleRow->addStretch(1);
    headerColumn->addLayout(titleRow);
    summary_ = makeText({}, DSFont::body(), token(&DSColors::textPrimary), header);
    summary_->setObjectName(QStringLiteral("activitySummary"));
    headerColumn->addWidget(summary_);
    auto* desc = makeText(l10n("network.description"), DSFont::small(), token(&DSColors::textSecondary), header);
    desc->setContentsMargins(0, 2, 0, 0);
    headerColumn->addWidget(desc);
    if (env.profiles && env.data) {
        auto* chipSource = new ScreenProfileChipSource(*env.profiles, *env.data, this);
        auto* chipRow = makeRow(0, QMargins(0, 2, 0, 0));
        chipRow->addWidget(new DSProfileChip(QStringLiteral("network"), chipSource, header));
        chipRow->addStretch(1);
        headerColumn->addLayout(chipRow);
    }
    header->setLayout(headerColumn);
    addSection(header);

    // 2. Buttons: the desktop's system monitor and network settings; drawn disabled with the reason where
    // none is installed.
    auto* buttons = new QWidget(c);
    auto* buttonRow = makeRow(8);
    const std::shared_ptr<QuickWinEngine> engine = env.quickWins;
    auto* monitor = new DSButton(
        l10n("actions.activityMonitor"), QStringLiteral("chart.bar"), DSButtonVariant::secondary, DSButtonSize::sm,
        [engine] {
            if (engine) engine->openActivityMonitor();
        },
        buttons);
    monitor->setObjectName(QStringLiteral("activityMonitorButton"));
    if (!engine || !engine->canOpenActivityMonitor()) {
        monitor->setDisabledState(true);
        monitor->setToolTip(l10n("apps.activityMonitorUnavailable"));
    }
    auto* settings = new DSButton(
        l10n("network.firewallSettings"), QStringLiteral("network"), DSButtonVariant::secondary, DSButtonSize::sm,
        [engine] {
            if (engine) engine->openNetworkSettings();
        },
        buttons);
    settings->setObjectName(QStringLiteral("networkSettingsButton"));
    if (!engine || !engine->canOpenNetworkSettings()) {
        settings->setDisabledState(true);
        settings->setToolTip(
            DSUrlOpening::standard()
                .unavailableReason(QStringLiteral("x-apple.systempreferences:com.apple.Network-Settings.extension"))
                .value_or(l10n("apps.activityMonitorUnavailable")));
    }
    buttonRow->addWidget(monitor);
    buttonRow->addWidget(settings);
    buttonRow->addStretch(1);
    buttons->setLayout(buttonRow);
    addSection(buttons);

    // 3. The platform firewall card.
    firewallCard_ = new ScreenBox({}, c);
    firewallCard_->setObjectName(QStringLiteral("firewallCard"));
    firewallCard_->setFrame([this](const DSColors& colors, bool) {
        const auto& enabled = view_.state().firewall.enabled;
        QColor border = colors.border();
        if (enabled && !*enabled) {
            border = colors.warning();
            border.setAlphaF(0.5);
        }
        return frame(colors.surface(), border, 8);
    });
    auto* cardColumn = makeColumn(12, QMargins(12, 12, 12, 12));
    auto* cardHeader = makeRow(12);
    firewallIcon_ = new ScreenBox({}, firewallCard_);
    firewallIcon_->setFixedSize(40, 40);
    auto* iconLayout = makeRow(0);
    firewallSymbol_ = new DSSymbol(QStringLiteral("flame.fill"), 18, token(&DSColors::textSecondary), firewallIcon_);
    iconLayout->addWidget(firewallSymbol_, 0, Qt::AlignCenter);
    firewallIcon_->setLayout(iconLayout);
    cardHeader->addWidget(firewallIcon_);
    auto* titleBlock = makeColumn(2);
    auto* fwTitleRow = makeRow(8);
    fwTitleRow->addWidget(
        makeText(l10n("network.firewall"), DSFont::bodyMedium(), token(&DSColors::textPrimary), firewallCard_, 1));
    firewallBadge_ = new ScreenBox({}, firewallCard_);
    firewallBadge_->setObjectName(QStringLiteral("firewallBadge"));
    auto* badgeRow = makeRow(4, QMargins(8, 2, 8, 2));
    firewallBadgeDot_ = makeDot(6, token(&DSColors::textSecondary), firewallBadge_);
    firewallBadgeText_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), firewallBadge_, 1);
    firewallBadgeText_->setObjectName(QStringLiteral("firewallBadgeText"));
    badgeRow->addWidget(firewallBadgeDot_);
    badgeRow->addWidget(firewallBadgeText_);
    firewallBadge_->setLayout(badgeRow);
    fwTitleRow->addWidget(firewallBadge_);
    fwTitleRow->addStretch(1);
    titleBlock->addLayout(fwTitleRow);
    firewallSentence_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), firewallCard_);
    firewallSentence_->setObjectName(QStringLiteral("firewallSentence"));
    titleBlock->addWidget(firewallSentence_);
    cardHeader->addLayout(titleBlock, 1);
    // Opening the platform's firewall settings is not possible here: drawn disabled with the reason.
    auto* enable = new DSButton(l10n("privacy.enable"), QStringLiteral("shield.fill"), DSButtonVariant::primary,
                                DSButtonSize::sm, {}, firewallCard_);
    enable->setDisabledState(true);
    enable->setToolTip(
        DSUrlOpening::standard()
            .unavailableReason(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Firewall"))
            .value_or(QString()));
    firewallEnable_ = enable;
    cardHeader->addWidget(firewallEnable_);
    cardColumn->addLayout(cardHeader);

    firewallDetails_ = new QWidget(firewallCard_);
    auto* details = makeColumn(12);
    auto* topDivider = new DSBox(token(&DSColors::border), std::nullopt, 0, firewallDetails_);
    topDivider->setFixedHeight(1);
    details->addWidget(topDivider);
    details->addWidget(firewallDetailRow(QStringLiteral("network.stealthMode"), stealthIcon_, stealthBadge_,
                                         stealthDesc_, firewallDetails_));
    auto* midDivider = new DSBox(tokenAt(&DSColors::border, 0.5), std::nullopt, 0, firewallDetails_);
    midDivider->setFixedHeight(1);
    details->addWidget(midDivider);
    details->addWidget(firewallDetailRow(QStringLiteral("network.blockAllIncoming"), blockAllIcon_, blockAllBadge_,
                                         blockAllDesc_, firewallDetails_));
    auto* hint = makeRow(4, QMargins(0, 4, 0, 0));
    hint->addWidget(
        new DSSymbol(QStringLiteral("arrow.turn.down.right"), 10, token(&DSColors::textTertiary), firewallDetails_));
    hint->addWidget(makeText(l10n("network.firewall.settingsPath"), DSFont::small(), token(&DSColors::textTertiary),
                             firewallDetails_, 1));
    hint->addStretch(1);
    details->addLayout(hint);

    firewallDetails_->setLayout(details);
    cardColumn->addWidget(firewallDetails_);

    // The applications section: below the details on the Mac, and on Linux, whatever the host firewall's state,
    // our filter's per-program rules or why there are none.
    firewallApps_ = new QWidget(firewallCard_);
    auto* appsColumn = makeColumn(8);
    auto* appsDivider = new DSBox(token(&DSColors::border), std::nullopt, 0, firewallApps_);
    appsDivider->setFixedHeight(1);
    appsColumn->addWidget(appsDivider);
    firewallAppsHeader_ = new ScreenBox({}, firewallApps_);
    firewallAppsHeader_->setObjectName(QStringLiteral("firewallAppsHeader"));
    auto* appsHeaderRow = makeRow(8);
    appsHeaderRow->addWidget(
        new DSSymbol(QStringLiteral("app.badge.checkmark"), 12, token(&DSColors::textSecondary), firewallAppsHeader_));
    firewallAppsCount_ = makeText({}, DSFont::small(), token(&DSColors::textPrimary), firewallAppsHeader_, 1);
    firewallAppsSplit_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), firewallAppsHeader_, 1);
    appsHeaderRow->addWidget(firewallAppsCount_);
    appsHeaderRow->addWidget(firewallAppsSplit_);
    appsHeaderRow->addStretch(1);
    firewallAppsChevron_ =
        new DSSymbol(QStringLiteral("chevron.down"), 10, token(&DSColors::textSecondary), firewallAppsHeader_);
    appsHeaderRow->addWidget(firewallAppsChevron_);
    firewallAppsHeader_->setLayout(appsHeaderRow);
    firewallAppsHeader_->setOnClick([this] {
        view_.mutableState().firewall.showApps = !view_.state().firewall.showApps;
        animateFirewallApps_ = true;  // the header's click slides the list open or closed over 0.2 s
        refreshFirewall();
        animateFirewallApps_ = false;
    });
    appsColumn->addWidget(firewallAppsHeader_);
    firewallAppsEmpty_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), firewallApps_);
    firewallAppsEmpty_->setObjectName(QStringLiteral("firewallAppsEmpty"));
    appsColumn->addWidget(firewallAppsEmpty_);
    firewallAppsBox_ = new ScreenBox(
        [](const DSColors& colors, bool) {
            QColor fill = colors.background();
            fill.setAlphaF(0.5);
            return frame(fill, std::nullopt, 6);
        },
        firewallApps_);
    auto* boxColumn = makeColumn(0, QMargins(8, 8, 8, 8));
    firewallAppsRows_ = makeColumn(0);
    boxColumn->addLayout(firewallAppsRows_);
    firewallAppsMore_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), firewallAppsBox_);
    firewallAppsMore_->setContentsMargins(0, 8, 0, 0);
    boxColumn->addWidget(firewallAppsMore_);
    firewallAppsBox_->setObjectName(QStringLiteral("firewallAppsBox"));
    firewallAppsBox_->setLayout(boxColumn);
    appsColumn->addWidget(firewallAppsBox_);
    firewallApps_->setLayout(appsColumn);
    firewallAppsSlide_ = new HeightSlide(firewallAppsBox_, 200, QStringLiteral("firewallAppsSlide"));
    cardColumn->addWidget(firewallApps_);
    firewallCard_->setLayout(cardColumn);
    addSection(firewallCard_);

    // 4, 5. The two card grids.
    auto* live = new QWidget(c);
    live->setObjectName(QStringLiteral("liveCards"));
    liveRow_ = makeRow(12);
    live->setLayout(liveRow_);
    addSection(live);
    auto* totals = new QWidget(c);
    totals->setObjectName(QStringLiteral("totalsCards"));
    totalsRow_ = makeRow(12);
    totals->setLayout(totalsRow_);
    addSection(totals);

    // 6. Top consumers.
    auto* consumers = new QWidget(c);
    auto* consumersColumn = makeColumn(12);
    consumersColumn->addWidget(
        sectionHeader(QStringLiteral("chart.bar.fill"), l10n("network.topConsumers"), consumers));
    consumersBox_ = new ScreenBox(
        [](const DSColors& colors, bool) { return frame(colors.surface(), colors.border(), 8); }, consumers);
    consumersBox_->setObjectName(QStringLiteral("topConsumers"));
    auto* consumerRowsLayout = makeColumn(8, QMargins(12, 12, 12, 12));
    consumersBox_->setLayout(consumerRowsLayout);
    consumerRows_ = std::make_unique<KeyedRows<QString>>(consumerRowsLayout);
    consumersColumn->addWidget(consumersBox_);
    consumersEmpty_ =
        makeText(l10n("network.noConsumers"), DSFont::caption(), token(&DSColors::textSecondary), consumers);
    consumersEmpty_->setContentsMargins(0, 8, 0, 8);
    consumersColumn->addWidget(consumersEmpty_);
    consumers->setLayout(consumersColumn);
    addSection(consumers);

    // 7. Insights.
    auto* insights = new QWidget(c);
    auto* insightsColumn = makeColumn(12);
    insightsColumn->addWidget(sectionHeader(QStringLiteral("lightbulb"), l10n("network.insights"), insights));
    auto* insightsBox = tintedBox(token(&DSColors::primary), 0.05, 0.2, 6, insights);
    insightsBox->setObjectName(QStringLiteral("insightsBox"));
    auto* insightLines = makeColumn(8, QMargins(12, 12, 12, 12));
    insightsBox->setLayout(insightLines);
    insightRows_ = std::make_unique<KeyedRows<QString>>(insightLines);
    insightsColumn->addWidget(insightsBox);
    insights->setLayout(insightsColumn);
    addSection(insights);

    // 8. The high-activity banner.
    auto* banner = tintedBox(token(&DSColors::warning), 0.1, 0.3, 6, c);
    banner->setObjectName(QStringLiteral("highActivityBanner"));
    auto* bannerRow = makeRow(8, QMargins(12, 12, 12, 12));
    bannerRow->addWidget(
        new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 14, token(&DSColors::warning), banner));
    auto* bannerText = makeColumn(2);
    bannerText->addWidget(
        makeText(l10n("network.highActivity"), DSFont::bodyMedium(), token(&DSColors::textPrimary), banner));
    bannerText->addWidget(
        makeText(l10n("network.highActivityDesc"), DSFont::small(), token(&DSColors::textSecondary), banner));
    bannerRow->addLayout(bannerText, 1);
    banner->setLayout(bannerRow);
    banner_ = banner;
    addSection(banner_);

    auto* pageChanged = view.environment().data;
    if (pageChanged) connect(pageChanged, &ScreenData::changed, this, &ScreenPage::requestRefresh);
}

void NetworkOverviewPage::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    if (!event->spontaneous()) view_.readFirewall();
}

void NetworkOverviewPage::setCard(QHBoxLayout* row, std::vector<DSStatCard*>& cards, std::vector<StatCardValues>& shown,
                                  const std::vector<StatCardValues>& values, const QString& prefix)
{
    // DSStatCard is made from its values: a card is replaced only when its values change.
    if (cards.size() != values.size()) {
        cards.assign(values.size(), nullptr);
        shown.assign(values.size(), StatCardValues{});
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (cards[i] && shown[i] == values[i]) continue;
        const auto& v = values[i];
        auto* card = new DSStatCard(v.title, v.value, v.subtitle, std::nullopt, v.icon, v.status, v.baseline,
                                    row->parentWidget());
        card->setObjectName(prefix + QString::number(i));
        if (cards[i]) {
            row->replaceWidget(cards[i], card);
            cards[i]->deleteLater();
        } else {
            row->addWidget(card, 1);
        }
        cards[i] = card;
        shown[i] = v;
    }
}

void NetworkOverviewPage::refresh()
{
    const NetworkScreenServices& services = view_.services();
    if (!services.source) return;
    const NetworkScreenSource& source = *services.source;
    const NetworkConnectionData& data = source.connectionData();
    const std::optional<NetworkTelemetry> telemetry =
        view_.environment().data ? networkTelemetryOf(view_.environment().data->snapshots()) : std::nullopt;

    // Pill and summary.
    const ColorRole tint = stateColor(data.state);
    pill_->setFrame([tint](const DSColors& c, bool) {
        QColor fill = tint(c);
        fill.setAlphaF(0.15);
        return frame(fill, std::nullopt, -1);
    });
    pillDot_->setFrame([tint](const DSColors& c, bool) { return frame(tint(c), std::nullopt, -1); });
    pillText_->setText(activityStateLabel(data.state));
    pillText_->setColorRole(tint);
    summary_->setText(activitySummary(data));

    // Cards.
    setCard(liveRow_, liveCards_, liveShown_, liveCards(data, telemetry, source.baseline()),
            QStringLiteral("liveCard"));
    setCard(totalsRow_, totalsCards_, totalsShown_, totalsCards(telemetry), QStringLiteral("totalsCard"));

    // Top consumers.
    const auto bars = topConsumers(data.topTalkers);
    consumersBox_->setVisible(!bars.empty());
    consumersEmpty_->setVisible(bars.empty());
    consumerRows_->sync(
        bars, [](const TopConsumerBar& b) { return b.key; },
        [this](const TopConsumerBar&) { return new ConsumerRow(consumersBox_); },
        [](QWidget* w, const TopConsumerBar& b, std::size_t) { static_cast<ConsumerRow*>(w)->fill(b); });

    // Insights.
    const QStringList texts = insightTexts(source.refreshCount(), data);
    const std::vector<QString> lines(texts.begin(), texts.end());
    QWidget* insightsBox = content()->findChild<QWidget*>(QStringLiteral("insightsBox"));
    insightRows_->sync(
        lines, [](const QString& t) { return t; },
        [insightsBox](const QString&) {
            auto* line = new QWidget(insightsBox);
            auto* row = makeRow(8);
            row->addWidget(
                makeText(QStringLiteral("\u2022"), DSFont::caption(), token(&DSColors::textSecondary), line, 1), 0,
                Qt::AlignTop);
            auto* text = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), line);
            text->setObjectName(QStringLiteral("insightText"));
            row->addWidget(text, 1);
            line->setLayout(row);
            return line;
        },
        [](QWidget* w, const QString& t, std::size_t) {
            w->findChild<DSText*>(QStringLiteral("insightText"))->setText(t);
        });

    banner_->setVisible(isHighActivity(telemetry, data.state));
    refreshFirewall();
}

void NetworkOverviewPage::refreshFirewall()
{
    const FirewallState& fw = view_.state().firewall;
    const ColorRole tint = firewallColor(fw.enabled);
    firewallIcon_->setFrame([tint](const DSColors& c, bool) {
        QColor fill = tint(c);
        fill.setAlphaF(0.15);
        return frame(fill, std::nullopt, 20);
    });
    firewallSymbol_->setColorRole(tint);
    firewallBadge_->setFrame([tint](const DSColors& c, bool) {
        QColor fill = tint(c);
        fill.setAlphaF(0.1);
        return frame(fill, std::nullopt, -1);
    });
    firewallBadgeDot_->setFrame([tint](const DSColors& c, bool) { return frame(tint(c), std::nullopt, -1); });
    firewallBadgeText_->setText(L10n::string(firewallBadgeKey(fw)));
    firewallBadgeText_->setColorRole(tint);
    firewallSentence_->setText(firewallSentence(fw));
    // The platform's settings page and the stealth and block-all rows are the Mac's.
    firewallEnable_->setVisible(fw.enabled && !*fw.enabled && !fw.hostReading);
    firewallCard_->update();

    const bool on = fw.enabled && *fw.enabled;
    firewallDetails_->setVisible(on && !fw.hostReading);
    stealthIcon_->setSymbolName(fw.stealthMode ? QStringLiteral("eye.slash.fill") : QStringLiteral("eye.fill"));
    stealthIcon_->setColorRole(fw.stealthMode ? token(&DSColors::success) : token(&DSColors::textSecondary));
    stealthBadge_->setText(l10n(fw.stealthMode ? "status.on" : "status.off"));
    stealthBadge_->setVariant(fw.stealthMode ? DSBadgeVariant::success : DSBadgeVariant::secondary);
    stealthDesc_->setText(
        l10n(fw.stealthMode ? "network.stealthMode.enabledDesc" : "network.stealthMode.disabledDesc"));
    blockAllIcon_->setSymbolName(fw.blockAll ? QStringLiteral("xmark.shield.fill")
                                             : QStringLiteral("checkmark.shield.fill"));
    blockAllIcon_->setColorRole(fw.blockAll ? token(&DSColors::warning) : token(&DSColors::textSecondary));
    blockAllBadge_->setText(l10n(fw.blockAll ? "status.on" : "status.off"));
    blockAllBadge_->setVariant(fw.blockAll ? DSBadgeVariant::warning : DSBadgeVariant::secondary);
    blockAllDesc_->setText(l10n(fw.blockAll ? "network.blockAll.enabledDesc" : "network.blockAll.disabledDesc"));

    if (fw.hostReading) {
        // Our filter's rules as they are now (a change of the rules refreshes the page); none while it is off.
        NetworkRuleAccess* rules = view_.services().rules;
        view_.mutableState().firewall.appRules =
            fw.filterRunning == true && rules ? filterAppRules(rules->rules()) : std::vector<FirewallAppRule>{};
    }
    const qint64 total = qint64(fw.appRules.size());
    const qint64 allowed =
        std::count_if(fw.appRules.begin(), fw.appRules.end(), [](const FirewallAppRule& r) { return r.isAllowed; });
    const QString placeholder = firewallAppsPlaceholder(fw);
    firewallApps_->setVisible(fw.hostReading ? fw.readFinished : on && total > 0);
    firewallAppsEmpty_->setText(placeholder);
    firewallAppsEmpty_->setVisible(!placeholder.isEmpty());
    firewallAppsHeader_->setVisible(total > 0);
    firewallAppsCount_->setText(L10n::format(QStringLiteral("network.firewall.appsWithRules"), {L10n::arg(total)}));
    firewallAppsSplit_->setText(L10n::format(QStringLiteral("network.firewall.allowedBlocked"),
                                             {L10n::arg(allowed), L10n::arg(total - allowed)}));
    firewallAppsChevron_->setSymbolName(fw.showApps ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    // Without entries the whole section is hidden and the list takes the state at once.
    firewallAppsSlide_->setOpen(fw.showApps && total > 0, animateFirewallApps_ && total > 0);
    // The list is rebuilt only when shown (at most 20 rows; every read makes new identities); a closing list
    // keeps its rows until it is hidden.
    if (fw.showApps) {
        while (QLayoutItem* item = firewallAppsRows_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        const int shown = int(std::min<qint64>(total, 20));
        for (int i = 0; i < shown; ++i) {
            const FirewallAppRule& rule = fw.appRules[std::size_t(i)];
            auto* line = new QWidget(firewallAppsBox_);
            auto* row = makeRow(8, QMargins(0, 4, 0, 4));
            const ColorRole verdict = rule.isAllowed ? token(&DSColors::success) : token(&DSColors::error);
            row->addWidget(new DSSymbol(rule.isAllowed ? QStringLiteral("checkmark.circle.fill")
                                                       : QStringLiteral("xmark.circle.fill"),
                                        11, verdict, line));
            row->addWidget(makeText(rule.displayName(), DSFont::small(), token(&DSColors::textPrimary), line, 1), 1);
            row->addWidget(makeText(rule.isAllowed ? l10n("status.allowed") : l10n("network.firewall.blocked"),
                                    DSFont::small(), verdict, line, 1));
            auto* wrap = new QWidget(firewallAppsBox_);
            auto* wrapColumn = makeColumn(0);
            line->setLayout(row);
            wrapColumn->addWidget(line);
            if (i < shown - 1) {
                auto* divider = new DSBox(tokenAt(&DSColors::border, 0.5), std::nullopt, 0, wrap);
                divider->setFixedHeight(1);
                wrapColumn->addWidget(divider);
            }
            wrap->setLayout(wrapColumn);
            line->setParent(wrap);
            firewallAppsRows_->addWidget(wrap);
        }
    }
    firewallAppsMore_->setVisible(total > 20);
    firewallAppsMore_->setText(L10n::format(QStringLiteral("network.firewall.moreApps"), {L10n::arg(total - 20)}));
}

}  // namespace tc
