#pragma once

// The battery screen: header with the power-mode capsule and the profile chip, the battery card (gauge,
// charge, health, cycles, time column, health warning), the power status, the energy impact, the top
// consumers and the tips. The model is refreshed when the screen is shown and every 30 s on the clock
// while it is shown; the reads (power supply, power mode, load, the applications' processor time) run off the UI
// thread.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/system/battery_model.h"

#include <memory>

namespace tc {

class DSEstimatedNote;
class DSSegmentedControl;
class DSButton;
class BatteryGaugeWidget;
class ImpactGaugeWidget;
class EnergyConsumerRowView;
class TipCardView;
class AppIconCache;

// Where the battery screen's readings come from; read() runs on a pool thread.
class BatteryReader {
public:
    virtual ~BatteryReader();
    virtual BatteryReadings read() const = 0;
};

// The machine: /sys/class/power_supply, the power-profiles daemon, getloadavg, the online processors,
// the applications' processor time of the last 12 and 24 hours (ApplicationCpuHistory::shared() at the clock's now)
// and the stored "estimatedCycleCount".
std::shared_ptr<BatteryReader> systemBatteryReader(UserDefaults* defaults, const Clock& clock);

class BatteryView : public ScreenPage {
    Q_OBJECT
public:
    BatteryView(const ScreenEnvironment& env, QWidget* parent = nullptr);
    BatteryView(const ScreenEnvironment& env, std::shared_ptr<BatteryReader> reader, QWidget* parent = nullptr);
    ~BatteryView() override;

    const BatteryViewModel& model() const { return model_; }
    // True while the 30 s refresh is scheduled.
    bool isMonitoring() const { return timer_ != 0; }
    // Reads now (off the UI thread); the answer arrives later.
    void startMonitoring();
    void stopMonitoring();
    // How many readings were applied (for tests).
    int readingsApplied() const { return applied_; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void read(bool first);
    void apply(int generation, bool first, BatteryReadings readings);
    void scheduleTick();
    QWidget* makeHeader();
    QWidget* makeBatteryCard();
    QWidget* makePowerCard();
    QWidget* makeEnergySection();
    QWidget* makeConsumers();
    QWidget* makeTips();

    ScreenEnvironment env_;
    std::shared_ptr<BatteryReader> reader_;
    BatteryViewModel model_;
    Clock* clock_;
    quint64 timer_ = 0;
    int generation_ = 0;
    int applied_ = 0;
    DSProfileChipSource* chipSource_ = nullptr;
    AppIconCache* icons_ = nullptr;

    DSSymbol* modeIcon_ = nullptr;
    DSText* modeLabel_ = nullptr;
    ScreenBox* modeBox_ = nullptr;
    QWidget* batteryCard_ = nullptr;
    BatteryGaugeWidget* gauge_ = nullptr;
    DSText* chargeValue_ = nullptr;
    DSText* healthValue_ = nullptr;
    DSText* cyclesValue_ = nullptr;
    DSText* timeValue_ = nullptr;
    DSSymbol* timeBolt_ = nullptr;
    DSText* timeCaption_ = nullptr;
    DSText* calculating_ = nullptr;
    QWidget* healthWarning_ = nullptr;
    DSEstimatedNote* batteryEstimate_ = nullptr;
    DSSymbol* powerIcon_ = nullptr;
    DSText* powerSource_ = nullptr;
    DSText* chargingStatus_ = nullptr;
    DSText* drawValue_ = nullptr;
    DSText* drawLabel_ = nullptr;
    ImpactGaugeWidget* overall_ = nullptr;
    struct Category {
        DSText* level = nullptr;
    };
    Category categories_[4];
    DSSegmentedControl* range_ = nullptr;
    QWidget* consumerList_ = nullptr;
    std::unique_ptr<KeyedRows<QString, EnergyConsumerRowView>> consumerRows_;
    QWidget* noConsumers_ = nullptr;
    QWidget* tipsSection_ = nullptr;
    std::unique_ptr<KeyedRows<QString, TipCardView>> tipRows_;
};

}  // namespace tc
