// The system screen's battery details: charge bar, health, cycles, capacity and the power source.

#include "ui/screens/system/system_view.h"

#include "core/l10n.h"
#include "ui/design/painting.h"
#include "ui/design/primitives.h"
#include "ui/screens/system/battery_widgets.h"
#include "ui/screens/system/system_view_parts.h"

#include <QPainter>

namespace tc {

using namespace system_parts;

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
            // Fills from the leading edge: from the right in a right-to-left layout.
            paintFrame(p, visualRectF(layoutDirection(), QRectF(rect()), QRectF(0, 0, width() * fraction_, height())),
                       frame(color_(c), std::nullopt, 4));
    }

private:
    double fraction_ = 0;
    ColorRole color_;
};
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
void SystemView::refreshBattery(const std::optional<BatteryTelemetry>& battery)
{
    batterySection_->setVisible(battery && battery->isAvailable);
    if (!battery || !battery->isAvailable) return;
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

}  // namespace tc
