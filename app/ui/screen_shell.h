#pragma once

// The shell's side of the screens' narrow interfaces (ShellServices): adapters over the navigation
// coordinator, the appearance, login-item, update and app-mode managers and the relaunch.

#include "ui/screens/contracts/shell_services.h"

#include <functional>
#include <memory>

namespace tc {

class AppearanceManager;
class AppModeManager;
class Clock;
class LoginItemManager;
class NavigationCoordinator;
class UpdateChecker;

// The shell's objects the adapters forward to. Every object must outlive the ScreenShell; a null one
// leaves its service out (null in services()).
struct ScreenShellParts {
    NavigationCoordinator* navigation = nullptr;
    AppearanceManager* appearance = nullptr;
    LoginItemManager* loginItem = nullptr;
    UpdateChecker* updater = nullptr;
    AppModeManager* appMode = nullptr;
    // Starts a new instance (answers whether it did) and quits; both needed for a relaunch.
    std::function<bool()> startNewInstance{};
    std::function<void()> quit{};
    Clock* clock = nullptr;
};

class ScreenShell {
public:
    explicit ScreenShell(const ScreenShellParts& parts);
    ~ScreenShell();
    ScreenShell(const ScreenShell&) = delete;
    ScreenShell& operator=(const ScreenShell&) = delete;

    ShellServices services() const;

private:
    std::unique_ptr<ScreenNavigation> navigation_;
    std::unique_ptr<AppearanceSetting> appearance_;
    std::unique_ptr<LoginItemSetting> loginItem_;
    std::unique_ptr<UpdateControl> updates_;
    std::unique_ptr<RelaunchControl> relaunch_;
    std::unique_ptr<TrayModeSetting> trayMode_;
};

}  // namespace tc
