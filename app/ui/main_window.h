#pragma once

// The main window: onboarding gate, then the split view of sidebar and detail column, or the settings
// screen over the whole window.

#include "app/shell/navigation.h"
#include "app/ui/detail_column.h"
#include "app/ui/screens.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/settings/settings_view.h"

#include <QMainWindow>

#include <memory>

class QSplitter;
class QStackedWidget;

namespace tc {

class AppearanceManager;
class AppModeManager;
class LanguageManager;
class LoginItemManager;
class OnboardingView;
class ProfileManager;
class ScreenData;
class ScreenShell;
class SidebarColumn;
class UpdateChecker;
class UserDefaults;

// The shared objects the window shows and changes. They outlive every window.
struct ShellContext {
    UserDefaults* defaults = nullptr;
    NavigationCoordinator* navigation = nullptr;
    AppModeManager* appMode = nullptr;
    AppearanceManager* appearance = nullptr;
    LanguageManager* language = nullptr;
    LoginItemManager* loginItem = nullptr;
    UpdateChecker* updater = nullptr;
    DetailScreenFactory screens{};       // the real detail screens; empty shows placeholders
    ScreenData* screenData = nullptr;    // feeds the sidebar's status dots; null: no dots
    ProfileManager* profiles = nullptr;  // feeds the toolbar's profile chip; null: no chip
    // The settings window's screen environment (empty: the user defaults and this context's shell objects
    // alone) and its services; the window fills in the language and the back action.
    std::function<ScreenEnvironment()> settingsEnvironment{};
    SettingsInputs settingsInputs{};
};

inline constexpr const char* kHasCompletedOnboardingKey = "hasCompletedOnboarding";

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ShellContext context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // "app-language-<language>": a new value rebuilds everything below the window.
    QString rootIdentity() const { return rootIdentity_; }
    SidebarItem previousSelection() const { return previousSelection_; }

    // The parts now shown (nullptr for those that are not).
    OnboardingView* onboarding() const { return onboarding_; }
    SidebarColumn* sidebar() const { return sidebar_; }
    DetailColumn* detail() const { return detail_; }
    SettingsView* settings() const { return settings_; }

    // Rebuilds the content when the language changed (new identity); otherwise shows the right state.
    void rebuild();
    // The settings screen's back action.
    void goBackFromSettings();

signals:
    // The content was shown (the window's appear steps hang on this).
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildContent();
    void onSelectionChanged(std::optional<SidebarItem> previous, std::optional<SidebarItem> current);
    void buildMenus();
    void feedColumns();

    ShellContext context_;
    QString rootIdentity_;
    SidebarItem previousSelection_ = SidebarItem::overview;
    QWidget* root_ = nullptr;
    OnboardingView* onboarding_ = nullptr;
    SidebarColumn* sidebar_ = nullptr;
    DetailColumn* detail_ = nullptr;
    SettingsView* settings_ = nullptr;
    std::unique_ptr<ScreenShell> ownShell_;  // the shell's services when the context gives no environment
    bool showingSettings_ = false;
};

}  // namespace tc
