#include "app/ui/screen_shell.h"

#include "app/shell/app_mode.h"
#include "app/shell/appearance.h"
#include "app/shell/login_item.h"
#include "app/shell/navigation.h"
#include "app/shell/relaunch.h"
#include "app/shell/updater.h"

namespace tc {

namespace {

class CoordinatorNavigation final : public ScreenNavigation {
public:
    explicit CoordinatorNavigation(NavigationCoordinator& coordinator) : coordinator_(coordinator)
    {
        connect(&coordinator_, &NavigationCoordinator::storageTabChanged, this, &ScreenNavigation::storageTabChanged);
        connect(&coordinator_, &NavigationCoordinator::settingsCategoryChanged, this,
                &ScreenNavigation::settingsCategoryChanged);
    }
    std::optional<SidebarItem> selection() const override { return coordinator_.selection(); }
    void navigate(SidebarItem to) override { coordinator_.navigate(to); }
    StorageTab storageTab() const override { return coordinator_.storageTab(); }
    void setStorageTab(StorageTab tab) override { coordinator_.setStorageTab(tab); }
    std::optional<SettingsCategory> settingsCategory() const override { return coordinator_.settingsCategory(); }
    void setSettingsCategory(std::optional<SettingsCategory> category) override
    {
        coordinator_.setSettingsCategory(category);
    }

private:
    NavigationCoordinator& coordinator_;
};

class ManagerAppearance final : public AppearanceSetting {
public:
    explicit ManagerAppearance(AppearanceManager& manager) : manager_(manager)
    {
        connect(&manager_, &AppearanceManager::modeChanged, this, &AppearanceSetting::changed);
        connect(&manager_, &AppearanceManager::schemeApplied, this, &AppearanceSetting::changed);
    }
    AppearanceMode mode() const override { return manager_.mode(); }
    void setMode(AppearanceMode mode) override { manager_.setMode(mode); }
    EffectiveScheme effectiveScheme() const override { return manager_.effectiveScheme(); }

private:
    AppearanceManager& manager_;
};

class ManagerLoginItem final : public LoginItemSetting {
public:
    explicit ManagerLoginItem(LoginItemManager& manager) : manager_(manager)
    {
        connect(&manager_, &LoginItemManager::isEnabledChanged, this, &LoginItemSetting::changed);
    }
    bool isEnabled() const override { return manager_.isEnabled(); }
    void setEnabled(bool on) override { manager_.setEnabled(on); }
    void refresh() override { manager_.refresh(); }

private:
    LoginItemManager& manager_;
};

class CheckerUpdates final : public UpdateControl {
public:
    explicit CheckerUpdates(UpdateChecker& checker) : checker_(checker)
    {
        connect(&checker_, &UpdateChecker::canCheckForUpdatesChanged, this, &UpdateControl::changed);
    }
    bool canCheckForUpdates() const override { return checker_.canCheckForUpdates(); }
    bool hasFeed() const override { return checker_.feedUrl().has_value(); }
    void checkForUpdates() override { checker_.checkForUpdates(); }
    bool automaticChecks() const override { return checker_.automaticChecks(); }
    void setAutomaticChecks(bool on) override
    {
        checker_.setAutomaticChecks(on);
        emit changed();
    }

private:
    UpdateChecker& checker_;
};

class ShellRelaunch final : public RelaunchControl {
public:
    ShellRelaunch(std::function<bool()> start, std::function<void()> quit, Clock& clock)
        : start_(std::move(start)), quit_(std::move(quit)), clock_(clock)
    {}
    bool relaunch() override { return relaunchThenQuit(start_, clock_, quit_); }

private:
    std::function<bool()> start_;
    std::function<void()> quit_;
    Clock& clock_;
};

class ManagerTrayMode final : public TrayModeSetting {
public:
    explicit ManagerTrayMode(AppModeManager& manager) : manager_(manager)
    {
        connect(&manager_, &AppModeManager::modeChanged, this, &TrayModeSetting::changed);
    }
    AppMode mode() const override { return manager_.mode(); }
    bool setMode(AppMode mode) override { return manager_.setMode(mode); }
    bool trayAvailable() const override { return manager_.trayAvailable(); }

private:
    AppModeManager& manager_;
};

}  // namespace

ScreenShell::ScreenShell(const ScreenShellParts& parts)
{
    if (parts.navigation) navigation_ = std::make_unique<CoordinatorNavigation>(*parts.navigation);
    if (parts.appearance) appearance_ = std::make_unique<ManagerAppearance>(*parts.appearance);
    if (parts.loginItem) loginItem_ = std::make_unique<ManagerLoginItem>(*parts.loginItem);
    if (parts.updater) updates_ = std::make_unique<CheckerUpdates>(*parts.updater);
    if (parts.startNewInstance && parts.quit && parts.clock)
        relaunch_ = std::make_unique<ShellRelaunch>(parts.startNewInstance, parts.quit, *parts.clock);
    if (parts.appMode) trayMode_ = std::make_unique<ManagerTrayMode>(*parts.appMode);
}

ScreenShell::~ScreenShell() = default;

ShellServices ScreenShell::services() const
{
    return {navigation_.get(), appearance_.get(), loginItem_.get(), updates_.get(), relaunch_.get(), trayMode_.get()};
}

}  // namespace tc
