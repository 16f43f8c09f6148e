#include "ui/screens/menubar/monitoring_settings_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/config/monitoring_sources.h"
#include "monitoring/config/monitoring_store.h"
#include "ui/design/style/tokens.h"
#include "ui/design/switch_control.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/menubar/menubar_model.h"
#include "ui/screens/common/height_slide.h"
#include "ui/screens/common/row_alignment.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace tc {

namespace {
constexpr int kExpandMs = 150;  // rows open, close and turn their chevron over 0.15 s
}  // namespace

// Opens and closes a row's detail over 0.15 s (see HeightSlide).
class RowSlide : public HeightSlide {
public:
    explicit RowSlide(QWidget* detail) : HeightSlide(detail, kExpandMs, QStringLiteral("rowSlide")) {}
};

namespace {

DSBox* makeCard(QWidget* parent, QBoxLayout* layout)
{
    auto* card = new DSBox(token(&DSColors::surface), token(&DSColors::border), 8, parent);
    card->setLayout(layout);
    return card;
}

QWidget* divider(QWidget* parent, int inset = 0)
{
    auto* holder = new QWidget(parent);
    holder->setFixedHeight(1);
    auto* row = makeRow(0, QMargins(inset, 0, 0, 0));
    holder->setLayout(row);
    auto* line = new DSBox(token(&DSColors::border), std::nullopt, 0, holder);
    row->addWidget(line);
    return holder;
}

QWidget* textPair(const QString& title, const QFont& titleFont, ColorRole titleColor, const QString& help, int spacing,
                  QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = makeColumn(spacing);
    box->setLayout(column);
    column->addWidget(makeText(title, titleFont, std::move(titleColor), box));
    column->addWidget(makeText(help, DSFont::small(), token(&DSColors::textSecondary), box));
    return box;
}

QString bannerText(ProfileManager& profiles)
{
    return L10n::format(QStringLiteral("monitor.scopeBanner"), {L10n::arg(profiles.currentProfile().displayName())});
}

// Coalesces refresh requests into one from the event loop.
void queueRefresh(QObject* owner, bool& queued, std::function<void()> run)
{
    if (queued) return;
    queued = true;
    QTimer::singleShot(0, owner, std::move(run));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

SettingsRowHeader::SettingsRowHeader(QWidget* parent) : ScreenBox({}, parent)
{
    auto* row = makeRow(12, QMargins(16, 16, 16, 16));
    setLayout(row);
    symbol_ = new DSSymbol({}, 15, token(&DSColors::textSecondary), this);
    symbol_->setFrameWidth(22);
    row->addWidget(symbol_);
    auto* texts = makeColumn(1);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
    second_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    second_->setObjectName(QStringLiteral("rowSecondLine"));
    texts->addWidget(name_);
    texts->addWidget(second_);
    row->addLayout(texts, 1);
    switch_ = new DSSettingSwitch(false, this);
    switch_->setObjectName(QStringLiteral("rowSwitch"));
    row->addWidget(switch_);
    chevron_ = new ScreenBox({}, this);
    chevron_->setObjectName(QStringLiteral("rowChevron"));
    chevron_->setFixedSize(16, 16);
    auto* c = makeRow(0);
    chevron_->setLayout(c);
    chevronIcon_ = new DSSymbol(QStringLiteral("chevron.right"), 11, token(&DSColors::textSecondary), chevron_);
    chevronIcon_->setFrameSide(16);
    c->addWidget(chevronIcon_);
    row->addWidget(chevron_);
    centerRowItems(this);
    turn_ = new QVariantAnimation(this);
    turn_->setDuration(kExpandMs);
    turn_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(turn_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { chevronIcon_->setRotation(value.toDouble()); });
}

void SettingsRowHeader::fill(MetricKind kind, bool on, bool expanded, const QString& secondLine, bool animated)
{
    symbol_->setSymbolName(symbolName(kind));
    symbol_->setColorRole(on ? token(&DSColors::primary) : token(&DSColors::textSecondary));
    name_->setText(L10n::string(nameKey(kind)));
    second_->setText(secondLine);
    switch_->setCheckedSilently(on);
    const double rotation = expanded ? 90 : 0;
    if (rotation != turnTarget_) {
        turnTarget_ = rotation;
        turn_->stop();
        if (animated) {
            turn_->setStartValue(chevronIcon_->rotation());
            turn_->setEndValue(rotation);
            turn_->start();
        } else {
            chevronIcon_->setRotation(rotation);
        }
    }
    chevronIcon_->setColorRole(on ? token(&DSColors::textSecondary) : tokenAt(&DSColors::textSecondary, 0.35));
    chevron_->setClickEnabled(on);
    chevron_->setEnabled(on);
}

// ---------------------------------------------------------------------------------------------------------------

MetricConfigRow::MetricConfigRow(MetricKind kind, MonitoringWrites& writes, QWidget* parent)
    : QWidget(parent), kind_(kind), writes_(writes)
{
    setObjectName(QStringLiteral("configRow.") + rawText(kind));
    auto* column = makeColumn(0);
    setLayout(column);
    divider_ = divider(this);
    column->addWidget(divider_);
    header_ = new SettingsRowHeader(this);
    column->addWidget(header_);

    detail_ = new QWidget(this);
    detail_->setObjectName(QStringLiteral("rowDetail"));
    auto* detailColumn = makeColumn(0);
    detail_->setLayout(detailColumn);
    detailColumn->addWidget(divider(detail_, 40));
    auto* inner = makeColumn(12, QMargins(16, 0, 16, 12));
    detailColumn->addSpacing(12);
    detailColumn->addLayout(inner);

    // Tabs.
    auto* tabsBox = makeColumn(4);
    tabsBox->addWidget(
        makeText(l10n("monitor.appearsIn"), DSFont::captionMedium(), token(&DSColors::textPrimary), detail_));
    tabsBox->addWidget(
        makeText(l10n("monitor.appearsIn.help"), DSFont::small(), token(&DSColors::textSecondary), detail_));
    auto* chipsRow = makeRow(6);
    for (MonitorTab tab : allMonitorTabs()) {
        auto* chip = new ScreenBox({}, detail_);
        chip->setObjectName(QStringLiteral("chip.") + rawText(tab));
        chip->setCursor(Qt::PointingHandCursor);
        auto* r = makeRow(4, QMargins(9, 5, 9, 5));
        chip->setLayout(r);
        auto* icon = new DSSymbol(menubar::tabSymbol(tab), 10, token(&DSColors::textSecondary), chip);
        icon->setObjectName(QStringLiteral("chipIcon"));
        r->addWidget(icon);
        auto* label = makeText(title(tab), DSFont::system(11, QFont::Medium), token(&DSColors::textSecondary), chip, 1);
        label->setObjectName(QStringLiteral("chipLabel"));
        r->addWidget(label);
        chip->setOnClick([this, tab] { writes_.setItem(menubar::withTabToggled(writes_.item(kind_), tab)); });
        chipsRow->addWidget(chip);
        chips_.emplace_back(tab, chip);
    }
    chipsRow->addStretch(1);
    tabsBox->addLayout(chipsRow);
    inner->addLayout(tabsBox);

    // Style.
    auto* styleRow = makeRow(8);
    styleRow->addWidget(textPair(l10n("monitor.seenAs"), DSFont::captionMedium(), token(&DSColors::textPrimary),
                                 l10n("monitor.seenAs.help"), 1, detail_),
                        1);
    styleChoices_ = allowedStyles(kind);
    std::vector<DSSegment> segments;
    for (MetricStyle style : styleChoices_) segments.push_back({QString(), menubar::styleSymbol(style)});
    styles_ = new DSSettingSegments(segments, 140, detail_);
    styles_->setObjectName(QStringLiteral("styleChoice"));
    connect(styles_, &DSSettingSegments::selected, this, [this](int index) {
        if (index < 0 || index >= int(styleChoices_.size())) return;
        MonitorItemConfig item = writes_.item(kind_);
        item.style = styleChoices_[std::size_t(index)];
        writes_.setItem(item);
    });
    styleRow->addWidget(styles_);
    inner->addLayout(styleRow);
    column->addWidget(detail_);
    centerRowItems(detail_);
    slide_ = new RowSlide(detail_);

    header_->setOnClick([this] { setExpanded(menubar::toggledExpansion(expanded_, writes_.item(kind_).enabled)); });
    header_->chevron()->setOnClick([this] { setExpanded(!expanded_); });
    connect(header_->toggle(), &QAbstractButton::toggled, this, [this](bool on) {
        MonitorItemConfig item = writes_.item(kind_);
        item.enabled = on;
        writes_.setItem(item);
    });
}

void MetricConfigRow::setExpanded(bool expanded)
{
    expanded_ = expanded;
    animateNext_ = true;
    fill(divider_->isVisible());
    animateNext_ = false;
}

void MetricConfigRow::fill(bool withDivider)
{
    const MonitorItemConfig item = writes_.item(kind_);  // never cached
    divider_->setVisible(withDivider);
    header_->fill(kind_, item.enabled, expanded_, L10n::string(descriptionKey(kind_)), animateNext_);
    slide_->setOpen(expanded_, animateNext_);  // stays open when the metric is switched off
    for (auto& [tab, chip] : chips_) {
        const bool on = item.tabs.count(tab) > 0;
        chip->setFrame(
            [on](const DSColors& c, bool) { return frame(on ? c.primary() : c.textTertiary(), std::nullopt, -1); });
        const ColorRole ink = on ? fixedColor(Qt::white) : token(&DSColors::textSecondary);
        chip->findChild<DSSymbol*>(QStringLiteral("chipIcon"))->setColorRole(ink);
        chip->findChild<DSText*>(QStringLiteral("chipLabel"))->setColorRole(ink);
        chip->setProperty("on", on);
    }
    const auto at = std::find(styleChoices_.begin(), styleChoices_.end(), item.style);
    styles_->setCurrentIndexSilently(at == styleChoices_.end() ? 0 : int(at - styleChoices_.begin()));
}

// ---------------------------------------------------------------------------------------------------------------

MonitoringSettingsView::MonitoringSettingsView(MonitoringInputs inputs, std::vector<MonitorTab> groups, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)),
      writes_(std::make_shared<MonitoringWrites>(*in_.monitoring, *in_.profiles, in_.clearAlertStates)),
      groups_(std::move(groups))
{
    setObjectName(QStringLiteral("monitoringSettings"));
    auto* root = makeColumn(24);
    setLayout(root);

    // Header.
    auto* header = makeColumn(8);
    header->addWidget(
        makeText(l10n("monitor.settingsTitle"), DSFont::bodySemibold(), token(&DSColors::textPrimary), this));
    header->addWidget(makeText(l10n("monitor.intro"), DSFont::small(), token(&DSColors::textSecondary), this));
    auto* banner = new DSBox(tokenAt(&DSColors::textTertiary, 0.5), std::nullopt, 6, this);
    auto* bannerRow = makeRow(8, QMargins(8, 8, 8, 8));
    banner->setLayout(bannerRow);
    profileIcon_ = new DSSymbol({}, 12, token(&DSColors::primary), banner);
    bannerRow->addWidget(profileIcon_);
    banner_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), banner);
    banner_->setObjectName(QStringLiteral("scopeBanner"));
    bannerRow->addWidget(banner_, 1);
    auto* reset = new QPushButton(l10n("monitor.reset"), banner);
    reset->setObjectName(QStringLiteral("monitorReset"));
    reset->setFont(DSFont::small());
    connect(reset, &QPushButton::clicked, this, [this] { writes_->reset(); });
    bannerRow->addWidget(reset);
    header->addWidget(banner);
    root->addLayout(header);

    // Tray mode.
    auto* modeRow = makeRow(12, QMargins(16, 16, 16, 16));
    auto* modeCard = makeCard(this, modeRow);
    modeRow->addWidget(textPair(l10n("monitor.menuBarMode.toggle"), DSFont::bodyMedium(), token(&DSColors::textPrimary),
                                l10n("monitor.menuBarMode.desc"), 2, modeCard),
                       1);
    menuBar_ = new DSSettingSwitch(false, modeCard);
    menuBar_->setObjectName(QStringLiteral("menuBarModeSwitch"));
    modeRow->addWidget(menuBar_);
    if (!in_.appMode || !in_.appMode->trayAvailable()) {
        menuBar_->setEnabled(false);
        menuBar_->setToolTip(l10n("shell.menuBarMode.unavailable"));
    }
    connect(menuBar_, &QAbstractButton::toggled, this, [this](bool on) {
        if (in_.appMode) in_.appMode->setMenuBar(on);
        requestRefresh();  // a refused switch goes back
    });
    root->addWidget(modeCard);

    // Label metric.
    auto* labelRow = makeRow(12, QMargins(16, 16, 16, 16));
    auto* labelCard = makeCard(this, labelRow);
    labelRow->addWidget(textPair(l10n("monitor.labelMetric"), DSFont::bodyMedium(), token(&DSColors::textPrimary),
                                 l10n("monitor.labelMetric.desc"), 2, labelCard),
                        1);
    auto* chip = new DSBox(token(&DSColors::textTertiary), std::nullopt, -1, labelCard);
    auto* chipRow = makeRow(4, QMargins(8, 4, 8, 4));
    chip->setLayout(chipRow);
    previewIcon_ = new DSSymbol({}, 11, token(&DSColors::textPrimary), chip);
    chipRow->addWidget(previewIcon_);
    previewText_ = makeText({}, DSFont::system(12, QFont::DemiBold), token(&DSColors::textPrimary), chip, 1);
    previewText_->setObjectName(QStringLiteral("labelPreview"));
    chipRow->addWidget(previewText_);
    labelRow->addWidget(chip);
    labelMetric_ = new QComboBox(labelCard);
    labelMetric_->setObjectName(QStringLiteral("labelMetricChoice"));
    labelMetric_->setFixedWidth(150);
    for (MetricKind kind : allMetricKinds()) labelMetric_->addItem(L10n::string(nameKey(kind)), rawText(kind));
    connect(labelMetric_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(allMetricKinds().size()))
            writes_->setLabelMetric(allMetricKinds()[std::size_t(index)]);
    });
    labelRow->addWidget(labelMetric_);
    root->addWidget(labelCard);

    // Sections.
    for (MonitorTab group : groups_) {
        auto* section = makeColumn(8);
        auto* head = makeRow(4);
        head->addWidget(new DSSymbol(menubar::tabSymbol(group), 12, token(&DSColors::primary), this));
        head->addWidget(makeText(title(group), DSFont::bodySemibold(), token(&DSColors::textPrimary), this, 1), 1);
        section->addLayout(head);
        auto* cardColumn = makeColumn(0);
        auto* card = makeCard(this, cardColumn);
        card->setObjectName(QStringLiteral("section.") + rawText(group));
        for (MetricKind kind : menubar::settingsMetrics(group)) {
            auto* row = new MetricConfigRow(kind, *writes_, card);
            cardColumn->addWidget(row);
            rows_.push_back(row);
        }
        section->addWidget(card);
        root->addLayout(section);
    }
    root->addStretch(1);
    centerRowItems(this);

    connect(in_.monitoring, &MonitoringStore::revisionChanged, this, &MonitoringSettingsView::requestRefresh);
    connect(in_.profiles, &ProfileManager::currentProfileChanged, this, &MonitoringSettingsView::requestRefresh);
    if (in_.appMode) connect(in_.appMode, &AppModeSwitch::changed, this, &MonitoringSettingsView::requestRefresh);
    refreshNow();
}

void MonitoringSettingsView::requestRefresh()
{
    queueRefresh(this, queued_, [this] {
        if (queued_) refreshNow();
    });
}

void MonitoringSettingsView::refreshNow()
{
    queued_ = false;
    refresh();
}

MetricConfigRow* MonitoringSettingsView::row(MetricKind kind) const
{
    for (MetricConfigRow* r : rows_)
        if (r->kind() == kind) return r;
    return nullptr;
}

void MonitoringSettingsView::refresh()
{
    const MonitorConfig config = writes_->config();
    profileIcon_->setSymbolName(in_.profiles->currentProfile().icon);
    banner_->setText(bannerText(*in_.profiles));
    menuBar_->setCheckedSilently(in_.appMode && in_.appMode->isMenuBar());
    {
        const QSignalBlocker block(labelMetric_);
        labelMetric_->setCurrentIndex(int(config.labelMetric));
    }
    previewIcon_->setSymbolName(symbolName(config.labelMetric));
    static const dashboard::SnapshotMap noSnapshots;
    previewText_->setText(
        menubar::previewText(formattedValue(config.labelMetric, in_.data ? in_.data->snapshots() : noSnapshots,
                                            currentMonitorContext(in_.network), *in_.uptime)));
    std::optional<MonitorTab> previous;
    for (MetricConfigRow* r : rows_) {
        const MonitorTab group = primaryTab(r->kind());
        r->fill(previous == group);  // a divider before every row but the first of its card
        previous = group;
    }
}

// ---------------------------------------------------------------------------------------------------------------

ThresholdAlertRow::ThresholdAlertRow(MetricKind kind, MonitoringWrites& writes,
                                     std::function<void()> requestAuthorization, QWidget* parent)
    : QWidget(parent), kind_(kind), writes_(writes), requestAuthorization_(std::move(requestAuthorization))
{
    setObjectName(QStringLiteral("alertRow.") + rawText(kind));
    auto* column = makeColumn(0);
    setLayout(column);
    divider_ = divider(this);
    column->addWidget(divider_);
    header_ = new SettingsRowHeader(this);
    column->addWidget(header_);

    detail_ = new QWidget(this);
    detail_->setObjectName(QStringLiteral("rowDetail"));
    auto* detailColumn = makeColumn(0);
    detail_->setLayout(detailColumn);
    detailColumn->addWidget(divider(detail_, 40));
    detailColumn->addSpacing(12);
    auto* inner = makeColumn(12, QMargins(16, 0, 16, 12));
    detailColumn->addLayout(inner);

    auto* direction = makeRow(8);
    direction->addWidget(makeText(l10n("alerts.direction"), DSFont::small(), token(&DSColors::textSecondary), detail_),
                         1);
    comparator_ = new DSSettingSegments({{l10n("alert.comparator.above"), {}}, {l10n("alert.comparator.below"), {}}},
                                        150, detail_);
    comparator_->setObjectName(QStringLiteral("comparatorChoice"));
    connect(comparator_, &DSSettingSegments::selected, this, [this](int index) {
        write([index](AlertRule& rule) {
            rule.comparator = index == 0 ? AlertComparator::above : AlertComparator::below;
        });
    });
    direction->addWidget(comparator_);
    inner->addLayout(direction);
    warning_ = makeLevel(false, detail_);
    inner->addWidget(warning_.box);
    critical_ = makeLevel(true, detail_);
    inner->addWidget(critical_.box);
    column->addWidget(detail_);
    centerRowItems(detail_);
    slide_ = new RowSlide(detail_);

    header_->setOnClick(
        [this] { setExpanded(menubar::toggledExpansion(expanded_, writes_.item(kind_).alert.enabled)); });
    header_->chevron()->setOnClick([this] { setExpanded(!expanded_); });
    connect(header_->toggle(), &QAbstractButton::toggled, this, [this](bool on) {
        expanded_ = on;  // switching on opens the row, off closes it
        write([on](AlertRule& rule) { rule.enabled = on; });
        if (on && requestAuthorization_) requestAuthorization_();
        fill(divider_->isVisible());
    });
}

ThresholdAlertRow::Level ThresholdAlertRow::makeLevel(bool critical, QWidget* parent)
{
    Level level;
    level.box = new QWidget(parent);
    level.box->setObjectName(critical ? QStringLiteral("criticalBlock") : QStringLiteral("warningBlock"));
    auto* column = makeColumn(4);
    level.box->setLayout(column);
    auto* top = makeRow(8);
    top->addWidget(makeDot(7, critical ? token(&DSColors::error) : token(&DSColors::warning), level.box));
    top->addWidget(textPair(l10n(critical ? "alert.severity.critical" : "alert.severity.warning"),
                            DSFont::captionMedium(), token(&DSColors::textPrimary),
                            l10n(critical ? "alerts.critical.help" : "alerts.warning.help"), 1, level.box),
                   1);
    level.value = makeText({}, DSFont::captionMedium(), token(&DSColors::textPrimary), level.box, 1);
    level.value->setObjectName(QStringLiteral("thresholdText"));
    top->addWidget(level.value);
    level.toggle = new DSSettingSwitch(false, level.box);
    level.toggle->setObjectName(QStringLiteral("levelSwitch"));
    top->addWidget(level.toggle);
    column->addLayout(top);
    level.slider = new QSlider(Qt::Horizontal, level.box);
    level.slider->setObjectName(QStringLiteral("thresholdSlider"));
    const ThresholdBounds bounds = thresholdBounds(kind_);
    level.slider->setRange(int(bounds.lower), int(bounds.upper));
    level.slider->setSingleStep(1);
    level.slider->setPageStep(1);
    column->addWidget(level.slider);

    connect(level.toggle, &QAbstractButton::toggled, this, [this, critical](bool on) {
        write([critical, on](AlertRule& rule) { (critical ? rule.criticalEnabled : rule.warningEnabled) = on; });
    });
    connect(level.slider, &QSlider::valueChanged, this, [this, critical](int value) {
        write([critical, value](AlertRule& rule) {
            (critical ? rule.criticalThreshold : rule.warningThreshold) = value;
        });
    });
    return level;
}

void ThresholdAlertRow::write(const std::function<void(AlertRule&)>& change)
{
    MonitorItemConfig item = writes_.item(kind_);
    change(item.alert);
    writes_.setItem(item);
}

void ThresholdAlertRow::setExpanded(bool expanded)
{
    expanded_ = expanded;
    animateNext_ = true;
    fill(divider_->isVisible());
    animateNext_ = false;
}

void ThresholdAlertRow::fill(bool withDivider)
{
    const MonitorItemConfig item = writes_.item(kind_);  // never cached
    divider_->setVisible(withDivider);
    header_->fill(kind_, item.alert.enabled, expanded_, menubar::alertSummary(item), animateNext_);
    slide_->setOpen(menubar::alertDetailShown(expanded_, item), animateNext_);
    comparator_->setCurrentIndexSilently(item.alert.comparator == AlertComparator::above ? 0 : 1);
    const auto show = [&](Level& level, bool on, double threshold) {
        level.toggle->setCheckedSilently(on);
        level.value->setVisible(on);
        level.value->setText(menubar::thresholdText(item, threshold));
        level.slider->setVisible(on);
        const QSignalBlocker block(level.slider);  // showing a fractional value must not store it rounded
        level.slider->setValue(std::isfinite(threshold) ? int(std::lround(threshold)) : level.slider->minimum());
    };
    show(warning_, item.alert.warningEnabled, item.alert.warningThreshold);
    show(critical_, item.alert.criticalEnabled, item.alert.criticalThreshold);
}

// ---------------------------------------------------------------------------------------------------------------

MetricAlertsView::MetricAlertsView(MonitoringInputs inputs, std::vector<MonitorTab> groups, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)),
      writes_(std::make_shared<MonitoringWrites>(*in_.monitoring, *in_.profiles, in_.clearAlertStates))
{
    setObjectName(QStringLiteral("metricAlerts"));
    auto* root = makeColumn(12);
    setLayout(root);
    auto* header = makeColumn(2);
    header->addWidget(
        makeText(l10n("alerts.thresholdTitle"), DSFont::bodySemibold(), token(&DSColors::textPrimary), this));
    header->addWidget(makeText(l10n("alerts.thresholdIntro"), DSFont::small(), token(&DSColors::textSecondary), this));
    banner_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), this);
    banner_->setObjectName(QStringLiteral("alertsScopeBanner"));
    header->addWidget(banner_);
    root->addLayout(header);
    for (MonitorTab group : groups) {
        const auto metrics = menubar::alertMetrics(group);
        if (metrics.empty()) continue;  // neither title nor card
        auto* heading = makeText(title(group), DSFont::captionMedium(), token(&DSColors::textSecondary), this, 1);
        heading->setContentsMargins(0, 4, 0, 0);
        root->addWidget(heading);
        auto* cardColumn = makeColumn(0);
        auto* card = makeCard(this, cardColumn);
        card->setObjectName(QStringLiteral("alertSection.") + rawText(group));
        for (MetricKind kind : metrics) {
            auto* row = new ThresholdAlertRow(kind, *writes_, in_.requestNotificationAuthorization, card);
            cardColumn->addWidget(row);
            rows_.emplace_back(kind, row);
        }
        root->addWidget(card);
    }
    root->addStretch(1);
    connect(in_.monitoring, &MonitoringStore::revisionChanged, this, &MetricAlertsView::requestRefresh);
    connect(in_.profiles, &ProfileManager::currentProfileChanged, this, &MetricAlertsView::requestRefresh);
    refreshNow();
}

void MetricAlertsView::requestRefresh()
{
    queueRefresh(this, queued_, [this] {
        if (queued_) refreshNow();
    });
}

void MetricAlertsView::refreshNow()
{
    queued_ = false;
    refresh();
}

ThresholdAlertRow* MetricAlertsView::row(MetricKind kind) const
{
    for (const auto& [k, r] : rows_)
        if (k == kind) return r;
    return nullptr;
}

void MetricAlertsView::refresh()
{
    banner_->setText(bannerText(*in_.profiles));
    std::optional<MonitorTab> group;
    for (const auto& [kind, r] : rows_) {
        const bool first = group != primaryTab(kind);
        group = primaryTab(kind);
        r->fill(!first);
    }
}

// ---------------------------------------------------------------------------------------------------------------

MonitoringSettingsScreen::MonitoringSettingsScreen(MonitoringInputs inputs, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("monitoringSettingsScreen"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(this);
    auto* column = makeColumn(24, QMargins(24, 24, 24, 24));
    content->setLayout(column);
    const std::vector<MonitorTab> groups{MonitorTab::performance, MonitorTab::storage, MonitorTab::network};
    settings_ = new MonitoringSettingsView(inputs, groups, content);
    alerts_ = new MetricAlertsView(inputs, groups, content);
    column->addWidget(settings_);
    column->addWidget(alerts_);
    column->addStretch(1);
    setWidget(content);
}

}  // namespace tc
