#pragma once

// The insights screen: a header with the problem summary and the profile chip, the thresholds note, one
// card per report not dismissed, the history of dismissals with restore buttons, and the about box. Its
// dismissals and history start from user defaults and are written back whole, through the environment's
// writer, after every change. Cards (by domain) and history rows are kept and refreshed in place.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/dashboard/insights_model.h"

#include <memory>

namespace tc {

class DSSymbol;
class DSText;
class InsightCard;

class InsightsView : public ScreenPage {
    Q_OBJECT
public:
    explicit InsightsView(ScreenEnvironment env, QWidget* parent = nullptr);

    const InsightsState& state() const { return state_; }
    // Hides the report's card and records the dismissal (queued to the writer at once).
    void dismissInsight(const DomainReport& report);
    // Undoes a domain's dismissal and removes its history entries (queued to the writer at once).
    void restoreInsight(const QString& domain);

protected:
    void refresh() override;

private:
    QWidget* makeHeader();
    QWidget* makeThresholdsNote();
    QWidget* makeHistory();
    QWidget* makeAbout();
    void storeState();

    ScreenEnvironment env_;
    InsightsState state_;
    DSSymbol* chipIcon_ = nullptr;
    DSText* chipName_ = nullptr;
    DSText* summary_ = nullptr;
    DSText* thresholds_ = nullptr;
    QWidget* cards_ = nullptr;
    std::unique_ptr<KeyedRows<QString, InsightCard>> cardRows_;
    QWidget* history_ = nullptr;
    QWidget* historyBox_ = nullptr;
    std::unique_ptr<KeyedRows<QString>> historyRows_;
};

}  // namespace tc
