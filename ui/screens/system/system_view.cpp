#include "ui/screens/system/system_view.h"

#include "cleanup/engine/quick_win_engine.h"
#include "core/l10n.h"
#include "core/security/security_checks.h"
#include "cleanup/performance/performance_signals.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "telemetry/linux/thermal_sensors.h"
#include "platform/process.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/painting.h"
#include "ui/design/containers.h"
#include "ui/design/profile_chip.h"
#include "ui/design/quick_wins.h"
#include "ui/design/security_section.h"
#include "ui/screens/common/ds_inputs.h"
#include "ui/screens/common/host_firewall_inputs.h"
#include "ui/screens/common/security_inputs.h"
#include "ui/screens/system/battery_widgets.h"

#include <QPainter>
#include <QPointer>

namespace tc {

namespace {

QString t(const char* key) { return L10n::string(QString::fromLatin1(key)); }

QWidget* box(QBoxLayout* layout, QWidget* parent = nullptr)
{
    auto* w = new QWidget(parent);
    w->setLayout(layout);
    return w;
}

// The card frame of the screen's sections: surface, border, radius 8, padding 16.
ScreenBox* sectionCard(QBoxLayout* layout, QWidget* parent, int radius = 8, int padding = 16)
{
    auto* card = new ScreenBox([radius](const DSColors& c, bool) { return frame(c.surface(), c.border(), radius); }, parent);
    card->setHoverAnimation(-1);
    layout->setContentsMargins(padding, padding, padding, padding);
    card->setLayout(layout);
    return card;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, parent);
    line->setFixedHeight(1);
    return line;
}

DSText* sectionTitle(const char* key, QWidget* parent)
{
    return makeText(t(key), DSFont::bodySemibold(), token(&DSColors::textPrimary), parent);
}

// A tinted note: symbol and text on the primary (or warning) colour at 0.1 dark / 0.05 light.
QWidget* tintedNote(const QString& symbol, const QColor& (DSColors::*tint)() const, DSText** textOut, QWidget* parent,
                    const QColor& (DSColors::*textColor)() const = &DSColors::textSecondary)
{
    auto* row = makeRow(8, QMargins(8, 8, 8, 8));
    auto* note = new ScreenBox([tint](const DSColors& c, bool) { return frame(withOpacity((c.*tint)(), c.isDark() ? 0.1 : 0.05), std::nullopt, 6); },
                               parent);
    note->setHoverAnimation(-1);
    note->setLayout(row);
    row->addWidget(new DSSymbol(symbol, 12, token(tint == &DSColors::warning ? &DSColors::warning : &DSColors::primary), note), 0,
                   Qt::AlignTop);
    *textOut = makeText({}, DSFont::caption(), token(textColor), note);
    row->addWidget(*textOut, 1);
    return note;
}

QWidget* statusBadge(ScreenBox** dot, DSText** label, QWidget* parent)
{
    auto* row = makeRow(4);
    auto* w = box(row, parent);
    *dot = makeDot(8, token(&DSColors::success), w);
    *label = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), w);
    (*label)->setSingleLine();
    row->addWidget(*dot, 0, Qt::AlignVCenter);
    row->addWidget(*label);
    return w;
}

void tintDot(ScreenBox* dot, ColorRole color)
{
    dot->setFrame([color](const DSColors& c, bool) { return frame(color(c), std::nullopt, -1); });
}

// A label on the left and a value on the right.
QHBoxLayout* labelValue(const QString& label, DSText* value, QWidget* parent)
{
    auto* row = makeRow(8);
    row->addWidget(makeText(label, DSFont::body(), token(&DSColors::textSecondary), parent), 1);
    row->addWidget(value, 0, Qt::AlignRight);
    return row;
}

// The sensor row of the thermal card.
class SensorRowView : public QWidget {
public:
    explicit SensorRowView(QWidget* parent) : QWidget(parent)
    {
        auto* row = makeRow(8);
        setLayout(row);
        auto* texts = makeColumn(2);
        label_ = makeText({}, DSFont::body(), token(&DSColors::textSecondary), this);
        subtitle_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), this);
        texts->addWidget(label_);
        texts->addWidget(subtitle_);
        row->addLayout(texts, 1);
        value_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
        value_->setSingleLine();
        value_->setObjectName(QStringLiteral("sensorValue"));
        symbol_ = new DSSymbol(QString(), 12, token(&DSColors::warning), this);
        row->addWidget(value_, 0, Qt::AlignVCenter);
        row->addWidget(symbol_, 0, Qt::AlignVCenter);
    }
    void fill(const QString& label, const std::optional<QString>& subtitle, const ThermalSensor& sensor)
    {
        label_->setText(label);
        subtitle_->setText(subtitle.value_or(QString()));
        subtitle_->setVisible(subtitle.has_value());
        value_->setText(temperatureText(sensor.temperature));
        value_->setColorRole(tintRole(temperatureTint(sensor)));
        symbol_->setVisible(isWarm(sensor));
        symbol_->setSymbolName(isHot(sensor) ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("thermometer.high"));
        symbol_->setColorRole(isHot(sensor) ? token(&DSColors::error) : token(&DSColors::warning));
    }

private:
    DSText* label_;
    DSText* subtitle_;
    DSText* value_;
    DSSymbol* symbol_;
};

}  // namespace

// The charge bar of the battery details: a track and a fill as wide as the charge.
class ChargeBar : public DSWidget {
public:
    explicit ChargeBar(QWidget* parent) : DSWidget(parent) { setFixedHeight(8); }
    void fill(double fraction, ColorRole color)
    {
        fraction_ = fraction;
        color_ = std::move(color);
        update();
    }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const DSColors c = colors();
        paintFrame(p, QRectF(rect()), frame(c.surfaceSecondary(), std::nullopt, 4));
        if (fraction_ > 0 && color_)
            paintFrame(p, QRectF(0, 0, width() * fraction_, height()), frame(color_(c), std::nullopt, 4));
    }

private:
    double fraction_ = 0;
    ColorRole color_;
};

namespace {

struct SensorRowItem {
    QString key;
    QString label;
    std::optional<QString> subtitle;
    ThermalSensor sensor;
};

}  // namespace

SecurityRunner systemSecurityRunner()
{
    return [](std::function<void(SecurityStatus)> done) {
        std::shared_ptr<const SecurityChecking> checks = systemSecurityChecks(Clock::system());
        auto run = [](std::shared_ptr<const SecurityChecking> checks,
                      std::function<void(SecurityStatus)> done) -> Task<void> {
            Task<SecurityStatus> pending = runSecurityChecks(checks);
            SecurityStatus status = co_await std::move(pending);
            done(std::move(status));
        };
        spawn(run(std::move(checks), std::move(done)));
    };
}

SystemView::SystemView(const ScreenEnvironment& env, QWidget* parent)
    : SystemView(env, systemSecurityRunner(), ChipType::unknown, parent)
{
    // The chip of the fallback card comes from /proc/cpuinfo: read off the UI thread.
    QPointer<SystemView> self(this);
    dispatchGlobal(QoS::utility, [self] {
        const ChipType chip = LinuxThermalMonitor(LinuxRoots()).chipType();
        MainExecutor::post([self, chip] {
            if (!self)
                return;
            self->chip_ = chip;
            self->requestRefresh();
        });
    });
}

SystemView::SystemView(const ScreenEnvironment& env, SecurityRunner security, ChipType chip, QWidget* parent)
    : ScreenPage(parent), env_(env), security_(std::move(security)), chip_(chip), engine_(env.quickWins)
{
    setObjectName(QStringLiteral("systemScreen"));
    if (!engine_)
        engine_ = std::make_shared<QuickWinEngine>();
    if (env_.profiles && env_.data)
        chipSource_ = new ScreenProfileChipSource(*env_.profiles, *env_.data, this);
    addSection(makeHeader());
    addSection(makeActions());
    addSection(makeQuickWin());
    addSection(makeOverview());
    addSection(makeBatteryDetails());
    addSection(makeSecurity());
    addSection(makeStartup());
    addSection(makeEnergy());
    if (env_.data)
        connect(env_.data, &ScreenData::changed, this, &ScreenPage::requestRefresh);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::requestRefresh);
    refreshNow();
}

SystemView::~SystemView() = default;

QWidget* SystemView::makeHeader()
{
    auto* column = makeColumn(8);
    auto* header = box(column, content());
    auto* title = makeRow(12);
    pill_ = new ScreenBox({}, header);
    pill_->setHoverAnimation(-1);
    pill_->setObjectName(QStringLiteral("statusPill"));
    auto* pillRow = makeRow(4, QMargins(8, 4, 8, 4));
    pill_->setLayout(pillRow);
    pillDot_ = makeDot(8, token(&DSColors::success), pill_);
    pillText_ = makeText({}, DSFont::small(), token(&DSColors::success), pill_);
    pillText_->setSingleLine();
    pillText_->setObjectName(QStringLiteral("statusText"));
    pillRow->addWidget(pillDot_, 0, Qt::AlignVCenter);
    pillRow->addWidget(pillText_);
    title->addWidget(pill_, 0, Qt::AlignVCenter);
    title->addWidget(makeText(t("system.title"), DSFont::title(), token(&DSColors::textPrimary), header), 1);
    column->addLayout(title);
    summary_ = makeText({}, DSFont::body(), token(&DSColors::textPrimary), header);
    summary_->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary_);
    auto* description = makeText(t("system.description"), DSFont::small(), token(&DSColors::textSecondary), header);
    description->setContentsMargins(0, 2, 0, 0);
    column->addWidget(description);
    if (chipSource_) {
        auto* chipRow = makeRow(0, QMargins(0, 2, 0, 0));
        chipRow->addWidget(new DSProfileChip(std::nullopt, chipSource_, header));
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    return header;
}

QWidget* SystemView::makeActions()
{
    auto* row = makeRow(8);
    auto* actions = box(row, content());
    const QuickWinEngine& engine = *engine_;
    auto* battery = new DSButton(t("system.batterySettings"), QStringLiteral("battery.100"), DSButtonVariant::secondary,
                                 DSButtonSize::sm, [engine = engine_] { engine->openBatterySettings(); }, actions);
    battery->setObjectName(QStringLiteral("batterySettings"));
    auto* monitor = new DSButton(t("actions.activityMonitor"), QStringLiteral("chart.bar"), DSButtonVariant::secondary,
                                 DSButtonSize::sm, [engine = engine_] { engine->openActivityMonitor(); }, actions);
    monitor->setObjectName(QStringLiteral("activityMonitor"));
    // The desktop's power settings and system monitor; drawn disabled with the reason where none is installed.
    if (!engine.canOpenBatterySettings()) {
        battery->setDisabledState(true);
        battery->setToolTip(t("system.settingsUnavailable"));
    }
    if (!engine.canOpenActivityMonitor()) {
        monitor->setDisabledState(true);
        monitor->setToolTip(t("apps.activityMonitorUnavailable"));
    }
    row->addWidget(battery);
    row->addWidget(monitor);
    row->addStretch(1);
    return actions;
}

QWidget* SystemView::makeQuickWin()
{
    auto* column = makeColumn(12);
    quickWinSection_ = box(column, content());
    quickWinSection_->setObjectName(QStringLiteral("startupQuickWin"));
    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("sparkles"), 14, token(&DSColors::warning), quickWinSection_));
    header->addWidget(makeText(t("quickWins.title"), DSFont::bodySemibold(), token(&DSColors::textPrimary), quickWinSection_), 1);
    column->addLayout(header);
    auto* rows = makeColumn(0);
    column->addLayout(rows);
    quickWinRows_ = std::make_unique<KeyedRows<QString>>(rows);
    return quickWinSection_;
}

QWidget* SystemView::makeOverview()
{
    auto* row = makeRow(12);
    auto* overview = box(row, content());
    overview->setObjectName(QStringLiteral("overviewCards"));
    overviewRows_ = std::make_unique<KeyedRows<QString>>(row, 0, 1);
    return overview;
}

QWidget* SystemView::makeBatteryDetails()
{
    auto* outer = makeColumn(12);
    batterySection_ = box(outer, content());
    batterySection_->setObjectName(QStringLiteral("batteryDetails"));
    outer->addWidget(sectionTitle("system.batteryDetails", batterySection_));
    auto* column = makeColumn(12);
    auto* card = sectionCard(column, batterySection_);
    chargeBar_ = new ChargeBar(card);
    chargeBar_->setObjectName(QStringLiteral("chargeBar"));
    column->addWidget(chargeBar_);
    healthNote_ = tintedNote(QStringLiteral("info.circle"), &DSColors::primary, &healthNoteText_, card);
    healthNote_->setObjectName(QStringLiteral("healthNote"));
    column->addWidget(healthNote_);
    column->addWidget(divider(card));
    auto labelRow = [&](LabelRow& r, const char* label, const char* name) {
        auto* row = makeRow(8);
        r.row = box(row, card);
        r.row->setObjectName(QString::fromLatin1(name));
        row->addWidget(makeText(t(label), DSFont::body(), token(&DSColors::textSecondary), r.row), 1);
        auto* right = makeColumn(2);
        r.value = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), r.row);
        r.value->setSingleLine();
        r.note = makeText({}, DSFont::small(), token(&DSColors::textTertiary), r.row);
        r.note->setSingleLine();
        right->addWidget(r.value, 0, Qt::AlignRight);
        right->addWidget(r.note, 0, Qt::AlignRight);
        row->addLayout(right);
        column->addWidget(r.row);
    };
    labelRow(healthRow_, "battery.health", "healthRow");
    labelRow(cyclesRow_, "battery.cycleCount", "cyclesRow");
    labelRow(capacityRow_, "battery.currentCharge", "capacityRow");
    auto* powerColumn = makeColumn(12);
    powerSection_ = box(powerColumn, card);
    powerSection_->setObjectName(QStringLiteral("powerRow"));
    powerColumn->addWidget(divider(powerSection_));
    auto* powerRow = makeRow(8);
    powerIcon_ = new DSSymbol(QString(), 14, token(&DSColors::success), powerSection_);
    powerRow->addWidget(powerIcon_, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(2);
    powerTitle_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), powerSection_);
    powerDetail_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), powerSection_);
    powerDetail_->setObjectName(QStringLiteral("powerDetail"));
    texts->addWidget(powerTitle_);
    texts->addWidget(powerDetail_);
    powerRow->addLayout(texts, 1);
    powerColumn->addLayout(powerRow);
    column->addWidget(powerSection_);
    outer->addWidget(card);
    return batterySection_;
}

QWidget* SystemView::makeSecurity()
{
    auto* outer = makeColumn(12);
    auto* section = box(outer, content());
    section->setObjectName(QStringLiteral("securitySection"));
    outer->addWidget(sectionTitle("system.builtInSecurity", section));
    auto* row = makeRow(8);
    row->addStretch(1);
    row->addWidget(new DSSpinner(20, 0.8, token(&DSColors::textSecondary), section));
    auto* loadingText = makeText(t("system.loadingSecurityStatus"), DSFont::caption(), token(&DSColors::textSecondary), section);
    loadingText->setSingleLine();
    row->addWidget(loadingText);
    row->addStretch(1);
    securityLoading_ = sectionCard(row, section);
    securityLoading_->setObjectName(QStringLiteral("securityLoading"));
    outer->addWidget(securityLoading_);
    auto* holderLayout = makeColumn(0);
    securityHolder_ = box(holderLayout, section);
    outer->addWidget(securityHolder_);
    return section;
}

QWidget* SystemView::makeStartup()
{
    auto* outer = makeColumn(12);
    auto* section = box(outer, content());
    section->setObjectName(QStringLiteral("startupSection"));
    auto* header = makeRow(8);
    header->addWidget(sectionTitle("system.startupImpact", section), 1);
    startupBadge_ = new DSBadge(QString(), DSBadgeVariant::success, std::nullopt, section);
    startupBadge_->setObjectName(QStringLiteral("startupBadge"));
    header->addWidget(startupBadge_);
    outer->addLayout(header);

    auto* column = makeColumn(12);
    auto* card = sectionCard(column, section);
    startupCard_ = card;
    DSText* explanation = nullptr;
    column->addWidget(tintedNote(QStringLiteral("info.circle"), &DSColors::primary, &explanation, card));
    explanation->setText(t("system.startupDesc"));
    auto* counts = makeRow(16);
    auto group = [&](const QString& symbol, ColorRole color, const char* label, DSText** value) {
        auto* g = makeRow(4);
        g->addWidget(new DSSymbol(symbol, 12, color, card));
        auto* l = makeText(t(label), DSFont::small(), token(&DSColors::textSecondary), card);
        l->setSingleLine();
        g->addWidget(l);
        *value = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), card);
        (*value)->setSingleLine();
        g->addWidget(*value);
        counts->addLayout(g);
    };
    group(QStringLiteral("checkmark.circle.fill"), token(&DSColors::success), "startup.enabled", &enabledCount_);
    enabledCount_->setObjectName(QStringLiteral("enabledCount"));
    group(QStringLiteral("list.bullet"), token(&DSColors::textSecondary), "system.startup.total", &totalCount_);
    totalCount_->setObjectName(QStringLiteral("totalCount"));
    counts->addStretch(1);
    auto* manageRow = makeRow(4);
    auto* manage = new ScreenBox({}, card);
    manage->setObjectName(QStringLiteral("manageLoginItems"));
    manage->setLayout(manageRow);
    manageRow->addWidget(makeText(t("actions.manageSettings"), DSFont::caption(), token(&DSColors::textTertiary), manage));
    manageRow->addWidget(new DSSymbol(QStringLiteral("arrow.up.forward"), 10, token(&DSColors::textTertiary), manage));
    // No login-items settings panel to open here: inert, with the reason.
    manage->setOnClick({});
    manage->setToolTip(t("system.startup.settingsUnavailable"));
    counts->addWidget(manage);
    column->addLayout(counts);
    startupDivider_ = divider(card);
    column->addWidget(startupDivider_);
    auto* rows = makeColumn(0);
    column->addLayout(rows);
    startupRows_ = std::make_unique<KeyedRows<QString>>(rows);
    moreItems_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), card);
    moreItems_->setObjectName(QStringLiteral("moreItems"));
    moreItems_->setContentsMargins(0, 4, 0, 0);
    column->addWidget(moreItems_);
    outer->addWidget(card);
    startupEmpty_ = new DSEmptyState(QStringLiteral("power"), t("system.startup.unavailableTitle"),
                                     t("system.startup.unavailableMessage"), section);
    startupEmpty_->setObjectName(QStringLiteral("startupUnavailable"));
    outer->addWidget(startupEmpty_);
    return section;
}

QWidget* SystemView::makeEnergy()
{
    auto* outer = makeColumn(12);
    auto* section = box(outer, content());
    section->setObjectName(QStringLiteral("energySection"));
    outer->addWidget(sectionTitle("system.energy", section));

    // Sensors body: the thermal sensors card.
    auto* sensors = makeColumn(8);
    sensorsBody_ = sectionCard(sensors, section);
    sensorsBody_->setObjectName(QStringLiteral("thermalSensorsCard"));
    auto* header = makeRow(8);
    header->addWidget(makeText(t("system.thermalStatus"), DSFont::body(), token(&DSColors::textSecondary), sensorsBody_), 1);
    auto* badge = statusBadge(&thermalDot_, &thermalBadge_, sensorsBody_);
    thermalBadge_->setObjectName(QStringLiteral("thermalBadge"));
    header->addWidget(badge);
    sensors->addLayout(header);
    sensors->addWidget(divider(sensorsBody_));
    auto* form = makeColumn(8);
    sensorForm_ = box(form, sensorsBody_);
    sensorForm_->setObjectName(QStringLiteral("sensorForm"));
    auto* rows = makeColumn(8);
    form->addLayout(rows);
    sensorRows_ = std::make_unique<KeyedRows<QString>>(rows);
    form->addWidget(divider(sensorForm_));
    verdict_ = makeText({}, DSFont::body(), token(&DSColors::textPrimary), sensorForm_);
    verdict_->setObjectName(QStringLiteral("thermalVerdict"));
    sensorsDetected_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), sensorForm_);
    sensorsDetected_->setObjectName(QStringLiteral("sensorsDetected"));
    form->addWidget(verdict_);
    form->addWidget(sensorsDetected_);
    sensors->addWidget(sensorForm_);

    auto* estimated = makeColumn(8);
    estimatedForm_ = box(estimated, sensorsBody_);
    estimatedForm_->setObjectName(QStringLiteral("estimatedThermal"));
    auto* panel = makeRow(12, QMargins(0, 8, 0, 8));
    estimatedCircle_ = new ScreenBox({}, estimatedForm_);
    estimatedCircle_->setHoverAnimation(-1);
    estimatedCircle_->setFixedSize(48, 48);
    auto* circleLayout = makeRow(0);
    estimatedCircle_->setLayout(circleLayout);
    estimatedSymbol_ = new DSSymbol(QString(), 22, token(&DSColors::success), estimatedCircle_);
    circleLayout->addWidget(estimatedSymbol_, 0, Qt::AlignCenter);
    panel->addWidget(estimatedCircle_);
    auto* panelTexts = makeColumn(4);
    estimatedTitle_ = makeText({}, DSFont::subheadline(), token(&DSColors::textPrimary), estimatedForm_);
    estimatedTitle_->setObjectName(QStringLiteral("estimatedTitle"));
    estimatedDescription_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), estimatedForm_, 2);
    panelTexts->addWidget(estimatedTitle_);
    panelTexts->addWidget(estimatedDescription_);
    panel->addLayout(panelTexts, 1);
    estimated->addLayout(panel);
    estimated->addWidget(divider(estimatedForm_));
    const struct {
        const char* symbol;
        const char* title;
    } factors[] = {{"cpu", "system.thermal.cpuPressure"}, {"memorychip", "system.thermal.systemLoad"}, {"fan", "system.thermal.cooling"}};
    for (int i = 0; i < 3; ++i) {
        auto* row = makeRow(8);
        auto* symbol = new DSSymbol(QString::fromLatin1(factors[i].symbol), 12, token(&DSColors::textSecondary), estimatedForm_);
        symbol->setFrameWidth(20);
        row->addWidget(symbol);
        row->addWidget(makeText(t(factors[i].title), DSFont::caption(), token(&DSColors::textSecondary), estimatedForm_), 1);
        factorDots_[i] = makeDot(6, token(&DSColors::success), estimatedForm_);
        row->addWidget(factorDots_[i], 0, Qt::AlignVCenter);
        factorValues_[i] = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), estimatedForm_);
        factorValues_[i]->setSingleLine();
        row->addWidget(factorValues_[i]);
        estimated->addLayout(row);
    }
    auto* recColumn = makeColumn(8);
    recommendation_ = box(recColumn, estimatedForm_);
    recommendation_->setObjectName(QStringLiteral("thermalRecommendation"));
    recColumn->addWidget(divider(recommendation_));
    recColumn->addWidget(tintedNote(QStringLiteral("lightbulb.fill"), &DSColors::warning, &recommendationText_, recommendation_,
                                    &DSColors::textPrimary));
    estimated->addWidget(recommendation_);
    estimated->addWidget(divider(estimatedForm_));
    auto* chipNote = makeRow(8, QMargins(0, 4, 0, 0));
    // The chip glyph of this platform (a neutral chip, see the symbol table).
    chipNote->addWidget(new DSSymbol(QStringLiteral("apple.logo"), 12, token(&DSColors::textSecondary), estimatedForm_));
    chipNote->addWidget(makeText(t("system.chipDesc"), DSFont::small(), token(&DSColors::textSecondary), estimatedForm_), 1);
    estimated->addLayout(chipNote);
    sensors->addWidget(estimatedForm_);

    auto* tagRow = makeRow(0);
    chipTag_ = box(tagRow, sensorsBody_);
    tagRow->addStretch(1);
    auto* tag = new ScreenBox([](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, -1); }, chipTag_);
    tag->setHoverAnimation(-1);
    auto* tagLayout = makeRow(0, QMargins(4, 2, 4, 2));
    tag->setLayout(tagLayout);
    chipTagText_ = makeText({}, DSFont::small(), token(&DSColors::primary), tag);
    chipTagText_->setSingleLine();
    chipTagText_->setObjectName(QStringLiteral("chipTag"));
    tagLayout->addWidget(chipTagText_);
    tagRow->addWidget(tag);
    sensors->addWidget(chipTag_);
    outer->addWidget(sensorsBody_);

    // Report body.
    auto* report = makeColumn(8);
    reportBody_ = sectionCard(report, section);
    reportBody_->setObjectName(QStringLiteral("energyReport"));
    {
        auto* row = makeRow(8);
        row->addWidget(makeText(t("system.condition"), DSFont::body(), token(&DSColors::textSecondary), reportBody_), 1);
        row->addWidget(statusBadge(&reportDot_, &reportStatus_, reportBody_));
        report->addLayout(row);
    }
    outer->addWidget(reportBody_);
    report->addWidget(divider(reportBody_));
    auto* metrics = makeColumn(8);
    report->addLayout(metrics);
    metricRows_ = std::make_unique<KeyedRows<QUuid>>(metrics);
    report->addWidget(divider(reportBody_));
    observation_ = makeText({}, DSFont::body(), token(&DSColors::textPrimary), reportBody_);
    interpretation_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), reportBody_);
    report->addWidget(observation_);
    report->addWidget(interpretation_);

    // Fallback body.
    auto* fallback = makeColumn(8);
    fallbackBody_ = sectionCard(fallback, section);
    fallbackBody_->setObjectName(QStringLiteral("energyFallback"));
    {
        auto* row = makeRow(8);
        row->addWidget(makeText(t("system.condition"), DSFont::body(), token(&DSColors::textSecondary), fallbackBody_), 1);
        ScreenBox* dot = nullptr;
        DSText* label = nullptr;
        row->addWidget(statusBadge(&dot, &label, fallbackBody_));
        tintDot(dot, token(&DSColors::textSecondary));
        label->setText(t("status.noData"));
        fallback->addLayout(row);
    }
    fallback->addWidget(divider(fallbackBody_));
    fallbackChip_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::primary), fallbackBody_);
    fallbackChip_->setSingleLine();
    fallbackChip_->setObjectName(QStringLiteral("fallbackChip"));
    fallback->addLayout(labelValue(t("system.chip"), fallbackChip_, fallbackBody_));
    auto* unavailable = makeText(t("status.unavailable"), DSFont::bodyMedium(), token(&DSColors::warning), fallbackBody_);
    unavailable->setSingleLine();
    fallback->addLayout(labelValue(t("system.sensors"), unavailable, fallbackBody_));
    fallback->addWidget(divider(fallbackBody_));
    fallbackExplanation_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), fallbackBody_);
    fallbackExplanation_->setObjectName(QStringLiteral("fallbackExplanation"));
    fallback->addWidget(fallbackExplanation_);
    outer->addWidget(fallbackBody_);
    return section;
}

void SystemView::refresh()
{
    const dashboard::SnapshotMap empty;
    const dashboard::SnapshotMap& snapshots = env_.data ? env_.data->snapshots() : empty;
    const auto battery = batteryOf(snapshots);
    const auto energy = energyOf(snapshots);
    const auto startup = startupOf(snapshots);
    const ThermalLevel thermal = screenThermalLevel(energy);

    const ColorRole status = tintRole(systemStatusTint(thermal, battery));
    pillText_->setText(systemStatusText(thermal, battery));
    pillText_->setColorRole(status);
    tintDot(pillDot_, status);
    pill_->setFrame([status](const DSColors& c, bool) { return frame(withOpacity(status(c), 0.15), std::nullopt, -1); });
    summary_->setText(systemSummaryText(
        battery, securityStatus_ ? std::optional(securityStatus_->overallStatus) : std::nullopt));

    // The startup quick win: shown with the reason as tooltip and no action (no login-items panel here).
    std::vector<QuickWin> wins;
    if (startup && env_.profiles)
        wins = engine_->startupQuickWins(startup->items, env_.profiles->currentProfile());
    if (wins.size() > 1)
        wins.resize(1);
    quickWinSection_->setVisible(!wins.empty());
    quickWinRows_->sync(
        wins, [](const QuickWin& w) { return w.title; },
        [this](const QuickWin& w) -> QWidget* {
            auto* holder = new QWidget(quickWinSection_);
            auto* layout = makeColumn(0);
            holder->setLayout(layout);
            auto* card = new DSRecommendedActionCompact(toDSQuickWin(w), {}, holder);
            card->setToolTip(t("system.startup.settingsUnavailable"));
            layout->addWidget(card);
            return holder;
        },
        [](QWidget*, const QuickWin&, std::size_t) {});

    overviewRows_->sync(
        overviewCards(battery, energy), [](const OverviewCard& c) { return c.id; },
        [this](const OverviewCard&) -> QWidget* {
            auto* column = makeColumn(4);
            auto* card = sectionCard(column, content(), 6, 12);
            auto* header = makeRow(4);
            auto* symbol = new DSSymbol(QString(), 12, token(&DSColors::success), card);
            symbol->setObjectName(QStringLiteral("cardSymbol"));
            auto* title = makeText({}, DSFont::small(), token(&DSColors::textSecondary), card, 1);
            title->setObjectName(QStringLiteral("cardTitle"));
            header->addWidget(symbol);
            header->addWidget(title, 1);
            column->addLayout(header);
            auto* value = makeText({}, DSFont::subheadline(), token(&DSColors::textPrimary), card, 1);
            value->setObjectName(QStringLiteral("cardValue"));
            auto* subtitle = makeText({}, DSFont::small(), token(&DSColors::textTertiary), card, 1);
            subtitle->setObjectName(QStringLiteral("cardSubtitle"));
            column->addWidget(value);
            column->addWidget(subtitle);
            return card;
        },
        [](QWidget* card, const OverviewCard& c, std::size_t) {
            card->setObjectName(QStringLiteral("overview_") + c.id);
            auto* symbol = card->findChild<DSSymbol*>(QStringLiteral("cardSymbol"));
            symbol->setSymbolName(c.symbol);
            symbol->setColorRole(tintRole(c.tint));
            card->findChild<DSText*>(QStringLiteral("cardTitle"))->setText(c.title);
            card->findChild<DSText*>(QStringLiteral("cardValue"))->setText(c.value);
            card->findChild<DSText*>(QStringLiteral("cardSubtitle"))->setText(c.subtitle);
        });

    refreshBattery(battery);
    securityLoading_->setVisible(!securityStatus_);
    securityHolder_->setVisible(securityStatus_.has_value());
    if (securityStatus_) {
        const DSSecurityStatus ds = toDSSecurityStatus(*securityStatus_, env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc());
        if (!securitySection_) {
            securitySection_ = new DSSecuritySection(ds, nullptr, securityHolder_);
            securitySection_->setObjectName(QStringLiteral("securityResult"));
            securityHolder_->layout()->addWidget(securitySection_);
        } else {
            securitySection_->setStatus(ds);
        }
    }
    refreshStartup(startup);
    refreshEnergy(energy);
}

void SystemView::refreshBattery(const std::optional<BatteryTelemetry>& battery)
{
    batterySection_->setVisible(battery && battery->isAvailable);
    if (!battery || !battery->isAvailable)
        return;
    const BatteryTelemetry& b = *battery;
    const double fraction = chargeFraction(b);
    const ColorRole level = tintRole(batteryLevelTint(b));
    static_cast<ChargeBar*>(chargeBar_)->fill(fraction, level);

    const qint64 cycles = b.cycleCount.value_or(0);
    healthNote_->setVisible(b.healthPercentage.has_value());
    healthRow_.row->setVisible(b.healthPercentage.has_value());
    if (b.healthPercentage) {
        healthNoteText_->setText(healthDescription(*b.healthPercentage, cycles));
        healthRow_.value->setText(QString::number(*b.healthPercentage) + QLatin1Char('%'));
        healthRow_.note->setText(healthCondition(*b.healthPercentage));
        healthRow_.note->setColorRole(tintRole(healthTint(*b.healthPercentage)));
    }
    cyclesRow_.row->setVisible(b.cycleCount.has_value());
    cyclesRow_.value->setText(QString::number(cycles));
    cyclesRow_.note->setText(cycleDescription(cycles));
    // Named in the battery's own unit; without a known unit the row stays out.
    const auto capacity = capacityRow(b);
    capacityRow_.row->setVisible(capacity.has_value());
    if (capacity) {
        capacityRow_.value->setText(capacity->value);
        capacityRow_.note->setText(capacity->note);
    }
    powerSection_->setVisible(b.isPluggedIn);
    powerIcon_->setSymbolName(b.isCharging ? QStringLiteral("bolt.fill") : QStringLiteral("powerplug.fill"));
    powerIcon_->setColorRole(b.isCharging ? token(&DSColors::success) : token(&DSColors::textSecondary));
    powerTitle_->setText(b.isCharging ? t("battery.charging") : t("battery.powerAdapter"));
    const auto detail = powerRowDetail(b);
    powerDetail_->setVisible(detail.has_value());
    powerDetail_->setText(detail.value_or(QString()));
}

void SystemView::refreshStartup(const std::optional<StartupTelemetry>& startup)
{
    startupBadge_->setVisible(startup.has_value());
    const bool available = startup && startup->isAvailable;
    startupCard_->setVisible(available);
    startupEmpty_->setVisible(!available);
    if (!startup)
        return;
    const qint64 enabled = countEnabledStartupItems(startup->items);
    const int load = systemStartupLoad(enabled);
    startupBadge_->setText(startupLoadLabel(StartupLoadLevel(load)));
    startupBadge_->setVariant(load == 2 ? DSBadgeVariant::warning : load == 1 ? DSBadgeVariant::secondary : DSBadgeVariant::success);
    enabledCount_->setText(QString::number(enabled));
    totalCount_->setText(QString::number(startup->items.size()));
    startupDivider_->setVisible(!startup->items.empty());
    startupRows_->sync(
        startupRows(*startup), [](const StartupRow& r) { return r.kind + QLatin1Char(':') + r.name; },
        [this](const StartupRow&) -> QWidget* {
            auto* row = makeRow(8, QMargins(0, 2, 0, 2));
            auto* w = box(row, startupCard_);
            auto* dot = makeDot(6, token(&DSColors::success), w);
            dot->setObjectName(QStringLiteral("itemDot"));
            auto* name = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), w, 1);
            name->setObjectName(QStringLiteral("itemName"));
            auto* kind = makeText({}, DSFont::small(), token(&DSColors::textTertiary), w);
            kind->setSingleLine();
            kind->setObjectName(QStringLiteral("itemKind"));
            row->addWidget(dot, 0, Qt::AlignVCenter);
            row->addWidget(name, 1);
            row->addWidget(kind);
            return w;
        },
        [](QWidget* w, const StartupRow& r, std::size_t) {
            tintDot(w->findChild<ScreenBox*>(QStringLiteral("itemDot")),
                    r.enabled ? token(&DSColors::success) : tokenAt(&DSColors::textSecondary, 0.3));
            auto* name = w->findChild<DSText*>(QStringLiteral("itemName"));
            name->setText(r.name);
            name->setColorRole(r.enabled ? token(&DSColors::textPrimary) : token(&DSColors::textSecondary));
            w->findChild<DSText*>(QStringLiteral("itemKind"))->setText(r.kind);
        });
    const qint64 more = moreStartupItems(*startup);
    moreItems_->setVisible(more > 0);
    moreItems_->setText(L10n::format(QStringLiteral("system.startup.moreItems"), {L10n::arg(more)}));
}

void SystemView::refreshEnergy(const std::optional<EnergyTelemetry>& energy)
{
    static const std::vector<DomainReport> noReports;
    const std::vector<DomainReport>& reports = env_.data ? env_.data->reports() : noReports;
    const EnergyBody body = energyBody(energy, reports);
    sensorsBody_->setVisible(body == EnergyBody::sensors);
    reportBody_->setVisible(body == EnergyBody::report);
    fallbackBody_->setVisible(body == EnergyBody::fallback);

    if (body == EnergyBody::sensors) {
        const ThermalTelemetry& thermal = *energy->thermalData;
        const ThermalLevel level = thermalLevelOf(thermal.sensors);
        tintDot(thermalDot_, tintRole(thermalLevelTint(level)));
        thermalBadge_->setText(thermalBadgeLabel(level));
        const bool estimated = isEstimatedReading(energy);
        sensorForm_->setVisible(!estimated);
        estimatedForm_->setVisible(estimated);
        if (!estimated) {
            const SensorSplit split = splitSensors(thermal.sensors);
            std::vector<SensorRowItem> items;
            auto group = [&](const std::vector<ThermalSensor>& list, const char* key, const char* label) {
                if (const auto hottest = hottestSensor(list)) {
                    std::optional<QString> subtitle;
                    if (list.size() >= 2)
                        subtitle = L10n::format(QStringLiteral("system.sensorCount"), {L10n::arg(qint64(list.size()))});
                    items.push_back({QString::fromLatin1(key), t(label), subtitle, *hottest});
                }
            };
            group(split.cpu, "#cpu", "performance.cpu");
            group(split.gpu, "#gpu", "system.thermal.gpu");
            for (const ThermalSensor& s : representativeSensors(split.other))
                items.push_back({s.id, rawText(s.category), std::nullopt, s});
            sensorRows_->sync(
                items, [](const SensorRowItem& i) { return i.key; },
                [this](const SensorRowItem&) -> QWidget* { return new SensorRowView(sensorForm_); },
                [](QWidget* w, const SensorRowItem& i, std::size_t) { static_cast<SensorRowView*>(w)->fill(i.label, i.subtitle, i.sensor); });
            verdict_->setText(thermalVerdict(level));
            sensorsDetected_->setText(L10n::format(QStringLiteral("system.sensorsDetected"), {L10n::arg(qint64(thermal.sensors.size()))}));
        } else {
            const EstimatedThermalTexts texts = estimatedThermalTexts(level);
            const ColorRole color = tintRole(thermalLevelTint(level));
            estimatedCircle_->setFrame([color](const DSColors& c, bool) { return frame(withOpacity(color(c), 0.15), std::nullopt, -1); });
            estimatedSymbol_->setSymbolName(texts.symbol);
            estimatedSymbol_->setColorRole(color);
            estimatedTitle_->setText(texts.title);
            estimatedDescription_->setText(texts.description);
            const QString values[] = {texts.pressure, texts.load, texts.cooling};
            for (int i = 0; i < 3; ++i) {
                factorValues_[i]->setText(values[i]);
                tintDot(factorDots_[i], color);
            }
            recommendation_->setVisible(texts.recommendation.has_value());
            recommendationText_->setText(texts.recommendation.value_or(QString()));
        }
        chipTag_->setVisible(thermal.chipInfo.has_value());
        chipTagText_->setText(cleanChipTag(thermal.chipInfo.value_or(QString())));
    } else if (body == EnergyBody::report) {
        const DomainReport* report = nullptr;
        for (const DomainReport& r : reports)
            if (r.domain == Domain::energy) {
                report = &r;
                break;
            }
        const SystemTint tint = report->status == DomainStatus::green    ? SystemTint::success
                                : report->status == DomainStatus::yellow ? SystemTint::warning
                                : report->status == DomainStatus::red    ? SystemTint::error
                                                                         : SystemTint::textSecondary;
        tintDot(reportDot_, tintRole(tint));
        reportStatus_->setText(localizedLabel(report->status));
        metricRows_->sync(
            report->metrics, [](const Metric& m) { return m.id; },
            [this](const Metric&) -> QWidget* {
                auto* value = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), nullptr);
                value->setSingleLine();
                value->setObjectName(QStringLiteral("metricValue"));
                auto* row = new QWidget(reportBody_);
                auto* layout = makeRow(8);
                row->setLayout(layout);
                auto* label = makeText({}, DSFont::body(), token(&DSColors::textSecondary), row);
                label->setObjectName(QStringLiteral("metricTitle"));
                layout->addWidget(label, 1);
                value->setParent(row);
                layout->addWidget(value);
                return row;
            },
            [](QWidget* row, const Metric& m, std::size_t) {
                row->findChild<DSText*>(QStringLiteral("metricTitle"))->setText(m.title);
                row->findChild<DSText*>(QStringLiteral("metricValue"))->setText(m.value);
            });
        observation_->setText(report->diagnostic.observation);
        interpretation_->setVisible(report->diagnostic.interpretation.has_value());
        interpretation_->setText(report->diagnostic.interpretation.value_or(QString()));
    } else {
        fallbackChip_->setText(fallbackChipText(energy, chip_));
        fallbackExplanation_->setText(fallbackExplanation(energy));
    }
}

void SystemView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    runSecurity();
}

void SystemView::runSecurity()
{
    // Once per screen: a re-render with new snapshots keeps the status; a new screen runs the checks again.
    if (securityStarted_ || securityStatus_ || !security_)
        return;
    securityStarted_ = true;
    ++securityRuns_;
    QPointer<SystemView> self(this);
    security_([self](SecurityStatus status) {
        if (!self)
            return;
        self->securityStatus_ = std::move(status);
        self->requestRefresh();
    });
}

}  // namespace tc
