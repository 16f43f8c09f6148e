// The system screen's energy and thermal section: the sensor readings, the estimate from the thermal state, the
// power report and the fallback card.

#include "ui/screens/system/system_view.h"

#include "core/l10n.h"
#include "telemetry/linux/thermal_sensors.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/primitives.h"
#include "ui/screens/system/battery_widgets.h"
#include "ui/screens/system/system_view_parts.h"

namespace tc {

using namespace system_parts;

namespace {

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
        symbol_->setSymbolName(isHot(sensor) ? QStringLiteral("exclamationmark.triangle.fill")
                                             : QStringLiteral("thermometer.high"));
        symbol_->setColorRole(isHot(sensor) ? token(&DSColors::error) : token(&DSColors::warning));
    }

private:
    DSText* label_;
    DSText* subtitle_;
    DSText* value_;
    DSSymbol* symbol_;
};

struct SensorRowItem {
    QString key;
    QString label;
    std::optional<QString> subtitle;
    ThermalSensor sensor;
};

}  // namespace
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
    header->addWidget(
        makeText(t("system.thermalStatus"), DSFont::body(), token(&DSColors::textSecondary), sensorsBody_), 1);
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
    } factors[] = {{"cpu", "system.thermal.cpuPressure"},
                   {"memorychip", "system.thermal.systemLoad"},
                   {"fan", "system.thermal.cooling"}};
    for (int i = 0; i < 3; ++i) {
        auto* row = makeRow(8);
        auto* symbol =
            new DSSymbol(QString::fromLatin1(factors[i].symbol), 12, token(&DSColors::textSecondary), estimatedForm_);
        symbol->setFrameWidth(20);
        row->addWidget(symbol);
        row->addWidget(
            makeText(t(factors[i].title), DSFont::caption(), token(&DSColors::textSecondary), estimatedForm_), 1);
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
    recColumn->addWidget(tintedNote(QStringLiteral("lightbulb.fill"), &DSColors::warning, &recommendationText_,
                                    recommendation_, &DSColors::textPrimary));
    estimated->addWidget(recommendation_);
    estimated->addWidget(divider(estimatedForm_));
    auto* chipNote = makeRow(8, QMargins(0, 4, 0, 0));
    chipNote->addWidget(new DSSymbol(QStringLiteral("cpu.fill"), 12, token(&DSColors::textSecondary), estimatedForm_));
    chipNote->addWidget(
        makeText(t("system.chipDesc"), DSFont::small(), token(&DSColors::textSecondary), estimatedForm_), 1);
    estimated->addLayout(chipNote);
    sensors->addWidget(estimatedForm_);

    auto* tagRow = makeRow(0);
    chipTag_ = box(tagRow, sensorsBody_);
    tagRow->addStretch(1);
    auto* tag = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, -1); }, chipTag_);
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
        row->addWidget(makeText(t("system.condition"), DSFont::body(), token(&DSColors::textSecondary), reportBody_),
                       1);
        row->addWidget(statusBadge(&reportDot_, &reportStatus_, reportBody_));
        report->addLayout(row);
    }
    outer->addWidget(reportBody_);
    report->addWidget(divider(reportBody_));
    auto* metrics = makeColumn(8);
    report->addLayout(metrics);
    metricRows_ = std::make_unique<KeyedRows<QString>>(metrics);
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
        row->addWidget(makeText(t("system.condition"), DSFont::body(), token(&DSColors::textSecondary), fallbackBody_),
                       1);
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
    auto* unavailable =
        makeText(t("status.unavailable"), DSFont::bodyMedium(), token(&DSColors::warning), fallbackBody_);
    unavailable->setSingleLine();
    fallback->addLayout(labelValue(t("system.sensors"), unavailable, fallbackBody_));
    fallback->addWidget(divider(fallbackBody_));
    fallbackExplanation_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), fallbackBody_);
    fallbackExplanation_->setObjectName(QStringLiteral("fallbackExplanation"));
    fallback->addWidget(fallbackExplanation_);
    outer->addWidget(fallbackBody_);
    return section;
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
                [](QWidget* w, const SensorRowItem& i, std::size_t) {
                    static_cast<SensorRowView*>(w)->fill(i.label, i.subtitle, i.sensor);
                });
            verdict_->setText(thermalVerdict(level));
            sensorsDetected_->setText(
                L10n::format(QStringLiteral("system.sensorsDetected"), {L10n::arg(qint64(thermal.sensors.size()))}));
        } else {
            const EstimatedThermalTexts texts = estimatedThermalTexts(level);
            const ColorRole color = tintRole(thermalLevelTint(level));
            estimatedCircle_->setFrame(
                [color](const DSColors& c, bool) { return frame(withOpacity(color(c), 0.15), std::nullopt, -1); });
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
            report->metrics, [](const Metric& m) { return m.title; },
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
        fallbackChip_->setText(fallbackChipText(energy, processorName_));
        fallbackExplanation_->setText(fallbackExplanation(energy));
    }
}

}  // namespace tc
