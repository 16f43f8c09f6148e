#pragma once

// The home dashboard: greeting, profile line and update time; the profile-suggestion banner; the primary
// focus card; three quick-action cards; nine module rows. Every card and row navigates through the environment's navigation.
// The sections are made once; a publication, a new profile or a new suggestion only refreshes them.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"

#include <memory>

namespace tc {

class DSSymbol;
class DSText;
struct ModuleItem;
struct QuickAction;

class ComputerDashboardView : public ScreenPage {
    Q_OBJECT
public:
    explicit ComputerDashboardView(ScreenEnvironment env, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    QWidget* makeHeader();
    QWidget* makeSuggestion();
    QWidget* makeFocus();
    QWidget* makeQuickActions();
    QWidget* makeModules();
    ScreenBox* makeQuickActionCard(const QuickAction& action);
    ScreenBox* makeModuleRow(const ModuleItem& item);
    void fillQuickActionCard(ScreenBox* card, const QuickAction& action);
    void fillModuleRow(ScreenBox* row, const ModuleItem& item);
    void select(SidebarItem item) const;

    ScreenEnvironment env_;
    // Header.
    DSText* greeting_ = nullptr;
    DSSymbol* profileIcon_ = nullptr;
    DSText* profileText_ = nullptr;
    ScreenBox* updatePill_ = nullptr;
    DSText* updateText_ = nullptr;
    // Suggestion banner.
    ScreenBox* suggestion_ = nullptr;
    DSSymbol* suggestionIcon_ = nullptr;
    DSText* suggestionTitle_ = nullptr;
    DSText* suggestionBody_ = nullptr;
    // Focus card.
    ScreenBox* focusCard_ = nullptr;
    ScreenBox* focusBar_ = nullptr;
    ScreenBox* focusCircle_ = nullptr;
    DSSymbol* focusIcon_ = nullptr;
    DSText* focusTitle_ = nullptr;
    DSText* focusSubtitle_ = nullptr;
    DSSymbol* focusChevron_ = nullptr;
    // Keyed by title (fixed lists; a language change makes a new screen).
    std::unique_ptr<KeyedRows<QString, ScreenBox>> quickActions_;
    std::unique_ptr<KeyedRows<QString, ScreenBox>> modules_;
};

}  // namespace tc
