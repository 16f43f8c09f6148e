#pragma once

// The home dashboard: greeting, profile line and update time; the profile-suggestion banner; the primary
// focus card; three quick-action cards; nine module rows. Every card and row navigates through onSelect.
// It rebuilds from the current reports whenever the data, the profile or the suggestion changes.

#include "ui/screens/dashboard/screen_environment.h"
#include "ui/screens/dashboard/screen_widgets.h"

namespace tc {

class ComputerDashboardView : public ScreenPage {
    Q_OBJECT
public:
    explicit ComputerDashboardView(ScreenEnvironment env, QWidget* parent = nullptr);

protected:
    void build() override;

private:
    QWidget* buildHeader();
    QWidget* buildSuggestion();
    QWidget* buildFocus();
    QWidget* buildQuickActions();
    QWidget* buildModules();
    void select(const QString& item) const;

    ScreenEnvironment env_;
};

}  // namespace tc
