#pragma once

// The shell's side of the tray panel and the monitoring settings pages: the mode switch over the app-mode
// manager, the notification check, and the inputs every one of those screens is built with.

#include "ui/screens/menubar/monitoring_inputs.h"

namespace tc {

class AppModeManager;
class NavigationCoordinator;

// The window / tray mode of the app-mode manager (which refuses tray mode without a tray).
class ShellAppModeSwitch final : public AppModeSwitch {
    Q_OBJECT
public:
    explicit ShellAppModeSwitch(AppModeManager& manager, QObject* parent = nullptr);
    bool isMenuBar() const override;
    bool trayAvailable() const override;
    void setMenuBar(bool on) override;

private:
    AppModeManager& manager_;
};

// Asks the notification service, without waiting, whether notifications can be shown; a negative answer
// (no user bus, no service) logs "Local notification authorization failed" (app) with its type and text.
void requestNotificationAuthorization();

// The application's inputs: the shared monitoring store, profile manager, alert engine and system uptime,
// `data` for the snapshots, the mode switch, and the panel's configure / open window / quit actions
// (quit runs the application's quit steps). Every object must outlive the screens.
MonitoringInputs applicationMonitoringInputs(ScreenData& data, AppModeSwitch& mode, AppModeManager& appMode,
                                             NavigationCoordinator& navigation);

}  // namespace tc
