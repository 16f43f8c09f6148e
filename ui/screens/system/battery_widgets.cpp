#include "ui/screens/system/battery_widgets.h"

#include "core/l10n.h"
#include "ui/design/painting.h"
#include "ui/screens/common/app_icons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tc {

ColorRole tintRole(SystemTint tint)
{
    switch (tint) {
    case SystemTint::success: return token(&DSColors::success);
    case SystemTint::warning: return token(&DSColors::warning);
    case SystemTint::error: return token(&DSColors::error);
    case SystemTint::primary: return token(&DSColors::primary);
    case SystemTint::textPrimary: return token(&DSColors::textPrimary);
    case SystemTint::textSecondary: break;
    }
    return token(&DSColors::textSecondary);
}

BatteryGaugeWidget::BatteryGaugeWidget(QWidget* parent) : DSWidget(parent)
{
    setObjectName(QStringLiteral("batteryGauge"));
    setFixedSize(80, 80);
    auto* column = makeColumn(2);
    column->setAlignment(Qt::AlignCenter);
    setLayout(column);
    number_ = makeText({}, DSFont::system(20, QFont::DemiBold), token(&DSColors::textPrimary), this);
    number_->setSingleLine();
    number_->setObjectName(QStringLiteral("gaugeNumber"));
    bolt_ = new DSSymbol(QStringLiteral("bolt.fill"), 20, token(&DSColors::success), this);
    auto* percent = makeText(QStringLiteral("%"), DSFont::small(), token(&DSColors::textSecondary), this);
    percent->setSingleLine();
    column->addWidget(number_, 0, Qt::AlignHCenter);
    column->addWidget(bolt_, 0, Qt::AlignHCenter);
    column->addWidget(percent, 0, Qt::AlignHCenter);
}

void BatteryGaugeWidget::fill(double level, bool isCharging)
{
    level_ = level;
    number_->setText(gaugeNumberText(level));
    number_->setVisible(!isCharging);
    bolt_->setVisible(isCharging);
    update();
}

void BatteryGaugeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DSColors c = colors();
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    QPen track(c.surfaceSecondary(), 8, Qt::SolidLine, Qt::FlatCap);
    p.setPen(track);
    p.drawEllipse(r);
    const double level = std::isfinite(level_) ? std::clamp(level_, 0.0, 1.0) : 0.0;
    if (level > 0) {
        QPen arc(tintRole(gaugeTint(level_))(c), 8, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        // From the top, clockwise (counter-clockwise in a right-to-left layout).
        p.drawArc(r, 90 * 16, ringFillSpan(layoutDirection(), level));
    }
}

ImpactGaugeWidget::ImpactGaugeWidget(QWidget* parent) : QWidget(parent)
{
    auto* row = makeRow(2);
    setLayout(row);
    for (int i = 0; i < 4; ++i) {
        bars_[i] = new ScreenBox({}, this);
        bars_[i]->setFixedSize(8, 16);
        row->addWidget(bars_[i]);
    }
    label_ = makeText({}, DSFont::small(), token(&DSColors::success), this);
    label_->setSingleLine();
    label_->setContentsMargins(visualMargins(QGuiApplication::layoutDirection(), QMargins(4, 0, 0, 0)));
    row->addWidget(label_);
    fill(EnergyImpactLevel::low);
}

void ImpactGaugeWidget::fill(EnergyImpactLevel level)
{
    level_ = level;
    const ColorRole color = tintRole(impactTint(level));
    for (int i = 0; i < 4; ++i) {
        const bool on = i < int(level);
        bars_[i]->setFrame([color, on](const DSColors& c, bool) {
            return frame(on ? color(c) : c.surfaceSecondary(), std::nullopt, 2);
        });
    }
    label_->setText(impactLabel(level));
    label_->setColorRole(color);
}

EnergyConsumerRowView::EnergyConsumerRowView(QWidget* parent) : QWidget(parent)
{
    auto* stack = makeColumn(0);
    setLayout(stack);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    stack->addLayout(row);
    iconHolder_ = new QWidget(this);
    iconHolder_->setFixedSize(32, 32);
    auto* iconLayout = makeRow(0);
    iconHolder_->setLayout(iconLayout);
    fallback_ = new DSSymbol(QStringLiteral("app"), 24, token(&DSColors::textSecondary), iconHolder_);
    fallback_->setFrameSide(32);
    iconLayout->addWidget(fallback_);
    row->addWidget(iconHolder_);
    auto* texts = makeColumn(2);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
    name_->setObjectName(QStringLiteral("consumerName"));
    reason_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    texts->addWidget(name_);
    texts->addWidget(reason_);
    row->addLayout(texts, 1);
    auto* right = makeColumn(2);
    gauge_ = new ImpactGaugeWidget(this);
    energy_ = makeText({}, DSFont::monoCaption(), token(&DSColors::textSecondary), this);
    energy_->setSingleLine();
    right->addWidget(gauge_, 0, Qt::AlignRight);
    right->addWidget(energy_, 0, Qt::AlignRight);
    row->addLayout(right);
    divider_ = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, this);
    divider_->setFixedHeight(1);
    stack->addWidget(divider_);
}

void EnergyConsumerRowView::fill(const EnergyConsumer& consumer, bool divider, AppIconCache* icons)
{
    name_->setText(consumer.name);
    reason_->setText(consumer.reason);
    gauge_->fill(consumer.impact);
    energy_->setText(consumer.energyUsed);
    divider_->setVisible(divider);
    std::optional<QImage> image;
    if (icons && consumer.bundleIdentifier) image = icons->icon(*consumer.bundleIdentifier);
    if (image && !image->isNull()) {
        if (!iconImage_) {
            auto* label = new QLabel(iconHolder_);
            label->setFixedSize(32, 32);
            label->setScaledContents(true);
            iconHolder_->layout()->addWidget(label);
            iconImage_ = label;
        }
        static_cast<QLabel*>(iconImage_)->setPixmap(QPixmap::fromImage(*image));
        iconImage_->show();
        fallback_->hide();
    } else {
        if (iconImage_) iconImage_->hide();
        fallback_->show();
    }
}

TipCardView::TipCardView(QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, parent)
{
    setHoverAnimation(-1);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    setLayout(row);
    icon_ = new DSSymbol(QString(), 20, token(&DSColors::primary), this);
    icon_->setFrameWidth(32);
    row->addWidget(icon_);
    auto* texts = makeColumn(4);
    title_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
    title_->setObjectName(QStringLiteral("tipTitle"));
    description_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), this);
    texts->addWidget(title_);
    texts->addWidget(description_);
    row->addLayout(texts, 1);
    savings_ = new QWidget(this);
    auto* column = makeColumn(2);
    savings_->setLayout(column);
    minutes_ = makeText({}, DSFont::mono(), token(&DSColors::success), savings_);
    minutes_->setSingleLine();
    auto* life = makeText(L10n::string(QStringLiteral("battery.batteryLife")), DSFont::small(),
                          token(&DSColors::textSecondary), savings_);
    life->setSingleLine();
    column->addWidget(minutes_, 0, Qt::AlignRight);
    column->addWidget(life, 0, Qt::AlignRight);
    row->addWidget(savings_);
}

void TipCardView::fill(const EnergyTip& tip)
{
    icon_->setSymbolName(tip.icon);
    title_->setText(tip.title);
    description_->setText(tip.description);
    savings_->setVisible(tip.estimatedSavings.has_value());
    if (tip.estimatedSavings)
        minutes_->setText(L10n::format(QStringLiteral("battery.estimatedSavingsMinutes"),
                                       {L10n::arg(qint64(*tip.estimatedSavings))}));
}

}  // namespace tc
