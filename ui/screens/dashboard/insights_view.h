#pragma once

// The insights screen: a header with the problem summary and the profile chip, the thresholds note, one
// card per report not dismissed, the history of dismissals with restore buttons, and the about box. Its
// dismissals and history start from user defaults and are written back whole after every change.

#include "ui/screens/dashboard/insights_model.h"
#include "ui/screens/dashboard/screen_environment.h"
#include "ui/screens/dashboard/screen_widgets.h"

namespace tc {

class InsightsView : public ScreenPage {
    Q_OBJECT
public:
    explicit InsightsView(ScreenEnvironment env, QWidget* parent = nullptr);

    const InsightsState& state() const { return state_; }
    // Hides the report's card and records the dismissal (stored at once).
    void dismissInsight(const DomainReport& report);
    // Undoes a domain's dismissal and removes its history entries (stored at once).
    void restoreInsight(const QString& domain);

protected:
    void build() override;

private:
    QWidget* buildHeader();
    QWidget* buildThresholdsNote();
    QWidget* buildHistory();
    QWidget* buildAbout();

    ScreenEnvironment env_;
    InsightsState state_;
};

// The card of one report (private to the insights screen; public for tests).
QWidget* makeInsightCard(const DomainReport& report, std::function<void(const QString&)> onSelect,
                         std::function<void()> onDismiss, QWidget* parent);

}  // namespace tc
