#include "ui/screens/system/battery_view.h"

#include "cleanup/engine/quick_win_engine.h"
#include "core/l10n.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "telemetry/linux/power_supply.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/containers.h"
#include "ui/design/controls.h"
#include "ui/design/profile_chip.h"
#include "ui/screens/common/app_icons.h"
#include "ui/screens/system/battery_widgets.h"

#include <QGridLayout>
#include <QPointer>

#include <cstdlib>
#include <unistd.h>

namespace tc {

namespace {

QString t(const char* key) { return L10n::string(QString::fromLatin1(key)); }

constexpr std::chrono::seconds kRefreshInterval{30};

class SystemBatteryReader final : public BatteryReader {
public:
    SystemBatteryReader(UserDefaults* defaults, const Clock& clock) : defaults_(defaults), clock_(clock) {}

    BatteryReadings read() const override
    {
        BatteryReadings r;
        const PowerSupplyReading supply = readPowerSupply(LinuxRoots());
        r.sources = std::vector<QVariant>{};
        if (supply.firstSource) r.sources->push_back(*supply.firstSource);
        r.measured = supply.registry;
        if (defaults_) r.storedCycleCount = defaults_->intValue(QStringLiteral("estimatedCycleCount"));
        // Asked only where there is a battery to show it for; without a power-profile service there is no mode.
        if (supply.firstSource)
            if (const std::optional<QString> profile = readActivePowerProfile()) r.powerMode = powerModeFromProfile(*profile);
        double load[3] = {0, 0, 0};
        if (::getloadavg(load, 3) > 0) r.loadAverage = load[0];
        const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
        r.activeProcessors = cores > 0 ? int(cores) : 1;
        const QDateTime now = clock_.now();
        r.last12Hours = ApplicationCpuHistory::shared().usage(std::chrono::hours(12), now);
        r.last24Hours = ApplicationCpuHistory::shared().usage(std::chrono::hours(24), now);
        return r;
    }

private:
    UserDefaults* defaults_;
    const Clock& clock_;
};

QWidget* card(QWidget* content, QWidget* parent) { return new DSCard(content, 16, parent); }

QWidget* box(QBoxLayout* layout, QWidget* parent = nullptr)
{
    auto* w = new QWidget(parent);
    w->setLayout(layout);
    return w;
}

DSText* heading(const char* key, QWidget* parent)
{
    return makeText(t(key), DSFont::subheadline(), token(&DSColors::textPrimary), parent);
}

}  // namespace

BatteryReader::~BatteryReader() = default;

std::shared_ptr<BatteryReader> systemBatteryReader(UserDefaults* defaults, const Clock& clock)
{
    return std::make_shared<SystemBatteryReader>(defaults, clock);
}

BatteryView::BatteryView(const ScreenEnvironment& env, QWidget* parent)
    : BatteryView(env, systemBatteryReader(env.defaults, env.clock ? *env.clock : Clock::system()), parent)
{}

BatteryView::BatteryView(const ScreenEnvironment& env, std::shared_ptr<BatteryReader> reader, QWidget* parent)
    : ScreenPage(parent), env_(env), reader_(std::move(reader)), clock_(env.clock ? env.clock : &Clock::system())
{
    setObjectName(QStringLiteral("batteryScreen"));
    if (env_.profiles && env_.data) chipSource_ = new ScreenProfileChipSource(*env_.profiles, *env_.data, this);
    // The consumers' application icons arrive off the UI thread; a row shows the "app" symbol until then.
    icons_ = new AppIconCache(env_.workspace, this);
    connect(icons_, &AppIconCache::iconReady, this, [this] { requestRefresh(); });
    addSection(makeHeader());
    addSection(makeBatteryCard());
    addSection(makePowerCard());
    addSection(makeEnergySection());
    addSection(makeConsumers());
    addSection(makeTips());
    refreshNow();
}

BatteryView::~BatteryView() { stopMonitoring(); }

QWidget* BatteryView::makeHeader()
{
    auto* column = makeColumn(8);
    auto* header = box(column, content());
    auto* title = makeRow(8);
    title->addWidget(new DSSymbol(QStringLiteral("battery.100.bolt"), 24, token(&DSColors::success), header));
    title->addWidget(makeText(t("battery.title"), DSFont::title(), token(&DSColors::textPrimary), header), 1);
    modeBox_ = new ScreenBox({}, header);
    modeBox_->setObjectName(QStringLiteral("powerModeIndicator"));
    modeBox_->setHoverAnimation(-1);
    auto* mode = makeRow(4, QMargins(8, 4, 8, 4));
    modeBox_->setLayout(mode);
    modeIcon_ = new DSSymbol(QString(), 12, token(&DSColors::primary), modeBox_);
    modeLabel_ = makeText({}, DSFont::small(), token(&DSColors::primary), modeBox_);
    modeLabel_->setSingleLine();
    modeLabel_->setObjectName(QStringLiteral("powerModeLabel"));
    mode->addWidget(modeIcon_);
    mode->addWidget(modeLabel_);
    title->addWidget(modeBox_, 0, Qt::AlignVCenter);
    column->addLayout(title);
    column->addWidget(makeText(t("battery.subtitle"), DSFont::body(), token(&DSColors::textSecondary), header));
    if (chipSource_) {
        auto* chipRow = makeRow(0, QMargins(0, 2, 0, 0));
        chipRow->addWidget(new DSProfileChip(QStringLiteral("battery"), chipSource_, header));
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    return header;
}

QWidget* BatteryView::makeBatteryCard()
{
    auto* column = makeColumn(16);
    auto* content = box(column);
    auto* gaugeRow = makeRow(24);
    gauge_ = new BatteryGaugeWidget(content);
    gaugeRow->addWidget(gauge_, 0, Qt::AlignTop);
    auto* divider = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, content);
    divider->setFixedSize(1, 80);
    gaugeRow->addWidget(divider, 0, Qt::AlignTop);
    auto* stats = makeColumn(12);
    auto stat = [&](const char* icon, const char* label, const char* name) {
        auto* row = makeRow(8);
        auto* symbol = new DSSymbol(QString::fromLatin1(icon), 12, token(&DSColors::textSecondary), content);
        symbol->setFrameWidth(16);
        row->addWidget(symbol);
        auto* l = makeText(t(label), DSFont::caption(), token(&DSColors::textSecondary), content);
        l->setSingleLine();
        row->addWidget(l);
        row->addStretch(1);
        auto* value = makeText({}, DSFont::monoCaption(), token(&DSColors::textPrimary), content);
        value->setSingleLine();
        value->setObjectName(QString::fromLatin1(name));
        row->addWidget(value);
        stats->addLayout(row);
        return value;
    };
    chargeValue_ = stat("battery.100", "battery.currentCharge", "chargeValue");
    healthValue_ = stat("heart.fill", "battery.health", "healthValue");
    cyclesValue_ = stat("arrow.triangle.2.circlepath", "battery.cycleCount", "cycleValue");
    auto* statsBox = box(stats, content);
    statsBox->setMinimumWidth(200);
    gaugeRow->addWidget(statsBox, 0, Qt::AlignTop);
    gaugeRow->addStretch(1);
    auto* time = makeColumn(4);
    calculating_ = makeText(t("battery.calculating"), DSFont::body(), token(&DSColors::textSecondary), content);
    calculating_->setSingleLine();
    calculating_->setObjectName(QStringLiteral("timeCalculating"));
    QFont timeFont = DSFont::mono();
    timeFont.setPixelSize(24);
    timeFont.setWeight(QFont::DemiBold);
    timeValue_ = makeText({}, timeFont, token(&DSColors::success), content);
    timeValue_->setSingleLine();
    timeValue_->setObjectName(QStringLiteral("timeValue"));
    timeBolt_ = new DSSymbol(QStringLiteral("bolt.fill"), 20, token(&DSColors::success), content);
    timeCaption_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), content);
    timeCaption_->setSingleLine();
    timeCaption_->setObjectName(QStringLiteral("timeCaption"));
    for (QWidget* w : {static_cast<QWidget*>(calculating_), static_cast<QWidget*>(timeValue_),
                       static_cast<QWidget*>(timeBolt_), static_cast<QWidget*>(timeCaption_)})
        time->addWidget(w, 0, Qt::AlignRight);
    gaugeRow->addLayout(time);
    column->addLayout(gaugeRow);

    auto* warningRow = makeRow(8, QMargins(8, 8, 8, 8));
    auto* warning = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.warning(), 0.1), std::nullopt, 6); }, content);
    warning->setHoverAnimation(-1);
    warning->setObjectName(QStringLiteral("healthWarning"));
    warning->setLayout(warningRow);
    warningRow->addWidget(
        new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 12, token(&DSColors::warning), warning));
    warningRow->addWidget(
        makeText(t("battery.healthWarning"), DSFont::caption(), token(&DSColors::textPrimary), warning), 1);
    auto* learnMore = new DSButton(
        t("battery.learnMore"), std::nullopt, DSButtonVariant::link, DSButtonSize::sm,
        [engine = env_.quickWins] {
            if (engine) engine->openBatterySettings();
        },
        warning);
    learnMore->setObjectName(QStringLiteral("learnMore"));
    // The desktop's power settings; drawn disabled with the reason where none is installed.
    if (!env_.quickWins || !env_.quickWins->canOpenBatterySettings()) {
        learnMore->setDisabledState(true);
        learnMore->setToolTip(t("battery.settingsUnavailable"));
    }
    warningRow->addWidget(learnMore);
    healthWarning_ = warning;
    column->addWidget(warning);
    batteryEstimate_ = new DSEstimatedNote(t("battery.figuresEstimated"), content);
    batteryEstimate_->setObjectName(QStringLiteral("batteryEstimated"));
    column->addWidget(batteryEstimate_);
    batteryCard_ = card(content, this->content());
    batteryCard_->setObjectName(QStringLiteral("batteryCard"));
    return batteryCard_;
}

QWidget* BatteryView::makePowerCard()
{
    auto* column = makeColumn(8);
    auto* content = box(column);
    auto* row = makeRow(12);
    powerIcon_ = new DSSymbol(QString(), 24, token(&DSColors::success), content);
    powerIcon_->setFrameWidth(40);
    row->addWidget(powerIcon_);
    auto* source = makeColumn(2);
    powerSource_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), content);
    powerSource_->setObjectName(QStringLiteral("powerSource"));
    chargingStatus_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), content);
    chargingStatus_->setObjectName(QStringLiteral("chargingStatus"));
    source->addWidget(powerSource_);
    source->addWidget(chargingStatus_);
    row->addLayout(source, 1);
    auto* draw = makeColumn(2);
    drawValue_ = makeText({}, DSFont::mono(), token(&DSColors::textPrimary), content);
    drawValue_->setSingleLine();
    drawValue_->setObjectName(QStringLiteral("powerDraw"));
    drawLabel_ = makeText(t("battery.powerDraw"), DSFont::small(), token(&DSColors::textSecondary), content);
    auto* drawLabel = drawLabel_;
    drawLabel->setSingleLine();
    draw->addWidget(drawValue_, 0, Qt::AlignRight);
    draw->addWidget(drawLabel, 0, Qt::AlignRight);
    row->addLayout(draw);
    column->addLayout(row);
    return card(content, this->content());
}

QWidget* BatteryView::makeEnergySection()
{
    auto* outer = makeColumn(12);
    auto* section = box(outer, content());
    outer->addWidget(heading("battery.energyImpact", section));
    auto* column = makeColumn(12);
    auto* inner = box(column);
    auto* row = makeRow(8);
    row->addWidget(makeText(t("battery.systemImpact"), DSFont::body(), token(&DSColors::textPrimary), inner), 1);
    overall_ = new ImpactGaugeWidget(inner);
    overall_->setObjectName(QStringLiteral("overallImpact"));
    row->addWidget(overall_);
    column->addLayout(row);
    auto* line = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, inner);
    line->setFixedHeight(1);
    column->addWidget(line);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    const struct {
        const char* icon;
        const char* label;
    } cats[] = {{"cpu", "battery.cpu"},
                {"memorychip", "battery.gpu"},
                {"display", "battery.display"},
                {"network", "battery.network"}};
    for (int i = 0; i < 4; ++i) {
        auto* cell = makeRow(8);
        auto* icon = new DSSymbol(QString::fromLatin1(cats[i].icon), 14, token(&DSColors::textSecondary), inner);
        icon->setFrameWidth(20);
        cell->addWidget(icon);
        cell->addWidget(makeText(t(cats[i].label), DSFont::caption(), token(&DSColors::textPrimary), inner, 1), 1);
        categories_[i].level = makeText({}, DSFont::small(), token(&DSColors::success), inner);
        categories_[i].level->setSingleLine();
        cell->addWidget(categories_[i].level);
        auto* cellBox = box(cell, inner);
        cellBox->setMinimumWidth(120);
        grid->addWidget(cellBox, i / 2, i % 2);
    }
    column->addLayout(grid);
    column->addWidget(new DSEstimatedNote(t("battery.energyEstimated"), inner));
    outer->addWidget(card(inner, section));
    return section;
}

QWidget* BatteryView::makeConsumers()
{
    auto* outer = makeColumn(12);
    auto* section = box(outer, content());
    auto* header = makeRow(8);
    header->addWidget(heading("battery.topConsumers", section), 1);
    range_ = new DSSegmentedControl(
        {t("battery.last12h"), t("battery.last24h")}, 0,
        [this](int index) {
            model_.setConsumerTimeRange(index == 1 ? ConsumerTimeRange::last24Hours : ConsumerTimeRange::last12Hours);
            requestRefresh();
        },
        section);
    range_->setObjectName(QStringLiteral("consumerTimeRange"));
    range_->setFixedWidth(std::max(160, range_->sizeHint().width()));
    header->addWidget(range_);
    outer->addLayout(header);
    outer->addWidget(new DSEstimatedNote(t("battery.consumersEstimated"), section));
    auto* list = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, section);
    list->setHoverAnimation(-1);
    list->setObjectName(QStringLiteral("consumerList"));
    auto* rows = makeColumn(0);
    list->setLayout(rows);
    consumerRows_ = std::make_unique<KeyedRows<QString, EnergyConsumerRowView>>(rows);
    consumerList_ = list;
    outer->addWidget(list);
    auto* emptyColumn = makeColumn(8, QMargins(16, 16, 16, 16));
    auto* empty = box(emptyColumn);
    emptyColumn->addWidget(new DSSymbol(QStringLiteral("leaf.fill"), 24, token(&DSColors::success), empty), 0,
                           Qt::AlignHCenter);
    auto* none = makeText(t("battery.noHighConsumers"), DSFont::body(), token(&DSColors::textSecondary), empty);
    none->setTextAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(none);
    noConsumers_ = card(empty, section);
    noConsumers_->setObjectName(QStringLiteral("noConsumers"));
    outer->addWidget(noConsumers_);
    return section;
}

QWidget* BatteryView::makeTips()
{
    auto* outer = makeColumn(12);
    auto* section = box(outer, content());
    section->setObjectName(QStringLiteral("tipsSection"));
    outer->addWidget(heading("battery.tips", section));
    auto* rows = makeColumn(12);
    outer->addLayout(rows);
    tipRows_ = std::make_unique<KeyedRows<QString, TipCardView>>(rows);
    tipsSection_ = section;
    return section;
}

void BatteryView::refresh()
{
    const BatteryViewModel& m = model_;
    modeBox_->setVisible(m.powerModeKnown);
    const ColorRole modeColor = tintRole(powerModeTint(m.powerMode));
    modeIcon_->setSymbolName(powerModeIcon(m.powerMode));
    modeIcon_->setColorRole(modeColor);
    modeLabel_->setText(powerModeLabel(m.powerMode));
    modeLabel_->setColorRole(modeColor);
    modeBox_->setFrame(
        [modeColor](const DSColors& c, bool) { return frame(withOpacity(modeColor(c), 0.15), std::nullopt, -1); });

    batteryCard_->setVisible(m.hasBattery);
    gauge_->fill(m.batteryLevel, m.isCharging);
    chargeValue_->setText(wholePercentText(m.batteryLevel));
    healthValue_->setText(m.batteryHealth ? wholePercentText(*m.batteryHealth) : t("battery.notReported"));
    healthValue_->setColorRole(m.batteryHealth ? tintRole(batteryHealthTint(*m.batteryHealth))
                                               : token(&DSColors::textSecondary));
    cyclesValue_->setText(m.cycleCount ? QString::number(*m.cycleCount) : t("battery.notReported"));
    const BatteryTimeColumn time = batteryTimeColumn(m);
    calculating_->setVisible(time.kind == BatteryTimeColumn::Kind::calculating);
    timeValue_->setVisible(time.kind == BatteryTimeColumn::Kind::time);
    timeBolt_->setVisible(time.kind == BatteryTimeColumn::Kind::adapter);
    timeCaption_->setVisible(time.kind != BatteryTimeColumn::Kind::calculating);
    timeValue_->setText(time.value);
    timeValue_->setColorRole(tintRole(time.tint));
    timeCaption_->setText(time.caption);
    healthWarning_->setVisible(m.batteryHealth && showsHealthWarning(*m.batteryHealth));
    batteryEstimate_->setVisible(m.cycleCountEstimated || m.healthEstimated);

    // Without a battery the machine runs from the mains: no charging state and no draw, which nothing measures.
    const bool mains = m.isPluggedIn || !m.hasBattery;
    powerIcon_->setSymbolName(mains ? QStringLiteral("powerplug.fill") : QStringLiteral("battery.100"));
    powerIcon_->setColorRole(mains ? token(&DSColors::success) : token(&DSColors::warning));
    powerSource_->setText(!m.hasBattery   ? t("battery.noBattery")
                          : m.isPluggedIn ? t("battery.powerAdapter")
                                          : t("battery.batteryPower"));
    chargingStatus_->setVisible(m.hasBattery && m.isPluggedIn);
    chargingStatus_->setText(
        L10n::format(QStringLiteral("battery.chargingStatus"),
                     {L10n::arg(m.isCharging ? t("battery.charging") : t("battery.notCharging"))}));
    drawValue_->setText(powerDrawText(m.currentPowerDraw));
    drawValue_->setVisible(m.hasBattery);
    drawLabel_->setVisible(m.hasBattery);

    overall_->fill(m.overallEnergyImpact);
    const EnergyImpactLevel levels[] = {m.cpuEnergyImpact, m.gpuEnergyImpact, m.displayEnergyImpact,
                                        m.networkEnergyImpact};
    for (int i = 0; i < 4; ++i) {
        categories_[i].level->setText(impactLabel(levels[i]));
        categories_[i].level->setColorRole(tintRole(impactTint(levels[i])));
    }

    const QString lastId = m.topConsumers.empty() ? QString() : m.topConsumers.back().id;
    consumerRows_->sync(
        m.topConsumers, [](const EnergyConsumer& c) { return c.id; },
        [this](const EnergyConsumer&) { return new EnergyConsumerRowView(consumerList_); },
        [this, lastId](EnergyConsumerRowView* row, const EnergyConsumer& c, std::size_t) {
            row->fill(c, c.id != lastId, icons_);
        });
    consumerList_->setVisible(!m.topConsumers.empty());
    noConsumers_->setVisible(m.topConsumers.empty());

    tipsSection_->setVisible(!m.tips.empty());
    tipRows_->sync(
        m.tips, [](const EnergyTip& tip) { return tip.id; },
        [this](const EnergyTip&) { return new TipCardView(tipsSection_); },
        [](TipCardView* card, const EnergyTip& tip, std::size_t) { card->fill(tip); });
}

void BatteryView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    startMonitoring();
}

void BatteryView::hideEvent(QHideEvent* event)
{
    stopMonitoring();
    ScreenPage::hideEvent(event);
}

void BatteryView::startMonitoring()
{
    if (timer_ != 0) return;
    read(true);
    scheduleTick();
}

void BatteryView::stopMonitoring()
{
    if (timer_ != 0) clock_->cancelScheduled(timer_);
    timer_ = 0;
}

void BatteryView::scheduleTick()
{
    QPointer<BatteryView> self(this);
    timer_ = clock_->schedule(kRefreshInterval, [self] {
        if (!self || self->timer_ == 0) return;
        self->timer_ = 0;
        self->read(false);
        self->scheduleTick();
    });
}

void BatteryView::read(bool first)
{
    const int generation = ++generation_;
    QPointer<BatteryView> self(this);
    dispatchGlobal(QoS::userInitiated, [self, reader = reader_, generation, first] {
        BatteryReadings readings = reader->read();
        MainExecutor::post([self, generation, first, readings = std::move(readings)]() mutable {
            if (self) self->apply(generation, first, std::move(readings));
        });
    });
}

void BatteryView::apply(int generation, bool first, BatteryReadings readings)
{
    // A first refresh is never dropped (it builds the tips); a tick overtaken by a newer read is.
    if (!first && generation != generation_) return;
    if (first)
        model_.start(readings);
    else
        model_.tick(readings);
    ++applied_;
    requestRefresh();
}

}  // namespace tc
