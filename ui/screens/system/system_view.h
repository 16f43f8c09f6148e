#pragma once

// The system screen: header (status pill, summary, profile chip), the two action buttons, the startup
// quick win, the overview cards, the battery details, the built-in security (checks run off the UI
// thread once per screen), the startup items and the energy section (sensors card, estimated form,
// the energy report or the fallback card). Sections are made once and refreshed in place from the
// current snapshots and reports.

#include "core/security/security_records.h"
#include "telemetry/records/thermal_records.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/system/system_model.h"

#include <functional>
#include <memory>

namespace tc {

class DSBadge;
class DSButton;
class DSSecuritySection;
class QuickWinEngine;

// Runs the six security checks off the UI thread and calls back on it, once.
using SecurityRunner = std::function<void(std::function<void(SecurityStatus)>)>;
SecurityRunner systemSecurityRunner();

class SystemView : public ScreenPage {
    Q_OBJECT
public:
    SystemView(const ScreenEnvironment& env, QWidget* parent = nullptr);
    SystemView(const ScreenEnvironment& env, SecurityRunner security, QString processorName, QWidget* parent = nullptr);
    ~SystemView() override;

    const std::optional<SecurityStatus>& securityStatus() const { return securityStatus_; }
    int securityRuns() const { return securityRuns_; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeActions();
    QWidget* makeQuickWin();
    QWidget* makeOverview();
    QWidget* makeBatteryDetails();
    QWidget* makeSecurity();
    QWidget* makeStartup();
    QWidget* makeEnergy();
    void refreshBattery(const std::optional<BatteryTelemetry>& battery);
    void refreshStartup(const std::optional<StartupTelemetry>& startup);
    void refreshEnergy(const std::optional<EnergyTelemetry>& energy);
    void runSecurity();

    ScreenEnvironment env_;
    SecurityRunner security_;
    QString processorName_;  // the fallback card's chip text until a reading names one
    std::shared_ptr<QuickWinEngine> engine_;
    std::optional<SecurityStatus> securityStatus_;
    bool securityStarted_ = false;
    int securityRuns_ = 0;
    DSProfileChipSource* chipSource_ = nullptr;

    ScreenBox* pill_ = nullptr;
    ScreenBox* pillDot_ = nullptr;
    DSText* pillText_ = nullptr;
    DSText* summary_ = nullptr;
    QWidget* quickWinSection_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> quickWinRows_;
    std::unique_ptr<KeyedRows<QString>> overviewRows_;
    QWidget* batterySection_ = nullptr;
    QWidget* chargeBar_ = nullptr;
    QWidget* healthNote_ = nullptr;
    DSText* healthNoteText_ = nullptr;
    struct LabelRow {
        QWidget* row = nullptr;
        DSText* value = nullptr;
        DSText* note = nullptr;
    };
    LabelRow healthRow_, cyclesRow_, capacityRow_;
    QWidget* powerSection_ = nullptr;
    DSSymbol* powerIcon_ = nullptr;
    DSText* powerTitle_ = nullptr;
    DSText* powerDetail_ = nullptr;
    QWidget* securityLoading_ = nullptr;
    DSSecuritySection* securitySection_ = nullptr;
    QWidget* securityHolder_ = nullptr;
    DSBadge* startupBadge_ = nullptr;
    QWidget* startupCard_ = nullptr;
    QWidget* startupEmpty_ = nullptr;
    DSText* enabledCount_ = nullptr;
    DSText* totalCount_ = nullptr;
    QWidget* startupDivider_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> startupRows_;
    DSText* moreItems_ = nullptr;
    // Energy: the three bodies, one shown.
    QWidget* sensorsBody_ = nullptr;
    QWidget* reportBody_ = nullptr;
    QWidget* fallbackBody_ = nullptr;
    ScreenBox* thermalDot_ = nullptr;
    DSText* thermalBadge_ = nullptr;
    QWidget* sensorForm_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> sensorRows_;
    DSText* verdict_ = nullptr;
    DSText* sensorsDetected_ = nullptr;
    QWidget* estimatedForm_ = nullptr;
    ScreenBox* estimatedCircle_ = nullptr;
    DSSymbol* estimatedSymbol_ = nullptr;
    DSText* estimatedTitle_ = nullptr;
    DSText* estimatedDescription_ = nullptr;
    DSText* factorValues_[3] = {};
    ScreenBox* factorDots_[3] = {};
    QWidget* recommendation_ = nullptr;
    DSText* recommendationText_ = nullptr;
    QWidget* chipTag_ = nullptr;
    DSText* chipTagText_ = nullptr;
    ScreenBox* reportDot_ = nullptr;
    DSText* reportStatus_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> metricRows_;
    DSText* observation_ = nullptr;
    DSText* interpretation_ = nullptr;
    DSText* fallbackChip_ = nullptr;
    DSText* fallbackExplanation_ = nullptr;
};

}  // namespace tc
