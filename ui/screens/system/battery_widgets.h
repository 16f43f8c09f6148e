#pragma once

// The battery screen's small value views: the charge gauge, the four-bar impact gauge, a consumer row
// and a tip card. They draw what they are given and keep no state of their own.

#include "ui/screens/common/screen_frame.h"
#include "ui/screens/system/battery_model.h"

namespace tc {

class AppIconCache;

ColorRole tintRole(SystemTint tint);

// The circular charge gauge: track, arc from the top, and in the centre the whole percentage (or a bolt
// while charging) above "%".
class BatteryGaugeWidget : public DSWidget {
    Q_OBJECT
public:
    explicit BatteryGaugeWidget(QWidget* parent = nullptr);
    void fill(double level, bool isCharging);
    QString numberText() const { return number_->text(); }
    bool showsBolt() const { return bolt_->isVisibleTo(this); }
    QSize sizeHint() const override { return QSize(80, 80); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double level_ = 0;
    DSText* number_;
    DSSymbol* bolt_;
};

// Four bars (as many filled as the level's rank) and the level's label.
class ImpactGaugeWidget : public QWidget {
    Q_OBJECT
public:
    explicit ImpactGaugeWidget(QWidget* parent = nullptr);
    void fill(EnergyImpactLevel level);
    EnergyImpactLevel level() const { return level_; }
    DSText* label() const { return label_; }

private:
    EnergyImpactLevel level_ = EnergyImpactLevel::low;
    ScreenBox* bars_[4];
    DSText* label_;
};

class EnergyConsumerRowView : public QWidget {
    Q_OBJECT
public:
    explicit EnergyConsumerRowView(QWidget* parent = nullptr);
    void fill(const EnergyConsumer& consumer, bool divider, AppIconCache* icons);
    DSText* nameLabel() const { return name_; }
    bool hasDivider() const { return !divider_->isHidden(); }
    // True while the application's own icon is shown instead of the "app" symbol.
    bool showsAppIcon() const { return iconImage_ && !iconImage_->isHidden(); }

private:
    DSSymbol* fallback_;
    QWidget* iconHolder_;
    DSText* name_;
    DSText* reason_;
    ImpactGaugeWidget* gauge_;
    DSText* energy_;
    QWidget* divider_;
    QWidget* iconImage_ = nullptr;
};

class TipCardView : public ScreenBox {
    Q_OBJECT
public:
    explicit TipCardView(QWidget* parent = nullptr);
    void fill(const EnergyTip& tip);
    DSText* titleLabel() const { return title_; }

private:
    DSSymbol* icon_;
    DSText* title_;
    DSText* description_;
    QWidget* savings_;
    DSText* minutes_;
};

}  // namespace tc
