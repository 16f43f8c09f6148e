#pragma once

// What the menu-bar panel and the monitoring settings pages read and call. The shell fills it; tests use
// fakes. Screens never include the shell: the mode switch, navigation, quit and the notification check come
// in as the narrow interface and callbacks below.

#include <QObject>

#include <functional>

namespace tc {

class MonitoringStore;
class NetworkCountsSource;
class ProfileManager;
class ScreenData;
class UptimeSource;

// The application's window / tray mode as the screens see it.
class AppModeSwitch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isMenuBar() const = 0;
    // False when the desktop has no tray: tray mode cannot be chosen.
    virtual bool trayAvailable() const = 0;
    // Assigns the mode (the shell applies it: the window hides or comes back, the tray icon comes or goes).
    virtual void setMenuBar(bool on) = 0;

signals:
    void changed();
};

struct MonitoringInputs {
    ScreenData* data = nullptr;             // the dashboard's snapshots
    ProfileManager* profiles = nullptr;     // the current profile
    MonitoringStore* monitoring = nullptr;  // configurations and revision
    const UptimeSource* uptime = nullptr;
    const NetworkCountsSource* network = nullptr;  // null: the four counts read 0
    AppModeSwitch* appMode = nullptr;              // null: no tray-mode switch
    // Empties the alert engine's remembered states.
    std::function<void()> clearAlertStates;
    // Asks, without waiting, whether notifications can be shown (answer unused; a failure is logged).
    std::function<void()> requestNotificationAuthorization;
    // The panel's actions: monitoring settings in the window, back to the window, quit the application.
    std::function<void()> onConfigure;
    std::function<void()> onOpenWindow;
    std::function<void()> onQuit;
};

}  // namespace tc
