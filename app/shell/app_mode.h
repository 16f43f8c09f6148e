#pragma once

// Window mode and menu-bar mode: the stored choice, the switch between them and what a switch does to
// the windows, the tray icon and the activation policy.

#include "ui/screens/contracts/shell_services.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tc {

class Clock;
class UserDefaults;

// "window" / "menuBar".
QString rawValue(AppMode mode);
// Exactly "window" or "menuBar"; none for anything else (other letter case included).
std::optional<AppMode> appModeFromRaw(const QString& text);
// The mode a stored "appMode" starts in: menu bar only for exactly "menuBar" and only when a tray host
// exists; window for everything else.
AppMode startingAppMode(const std::optional<QString>& stored, bool trayAvailable);

// Whether the application shows a taskbar presence of its own. Linux has no such switch: the value is
// kept as recorded state only.
enum class ActivationPolicy { regular, accessory };

// What a mode switch asks of the windowed application. The widget layer implements it.
class AppModeHost {
public:
    virtual ~AppModeHost();
    // Brings the application to the front.
    virtual void activateApplication() = 0;
    // Raises the first main window that exists; false when there is none.
    virtual bool raiseMainWindow() = 0;
    // Hides every visible main window (only ever called while a tray icon is installed).
    virtual void hideMainWindows() = 0;
    // Shows the tray icon; it then stays until the application ends, whatever the mode.
    virtual void installStatusItem() = 0;
};

// Holds the mode, stores it and carries out a switch. Main thread only.
class AppModeManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDefaultsKey = "appMode";

    // Reads "appMode" once (see startingAppMode). Does not apply the mode. `defaults` and `clock` must
    // outlive the manager.
    AppModeManager(UserDefaults& defaults, Clock& clock, bool trayAvailable, QObject* parent = nullptr);
    ~AppModeManager() override;

    AppMode mode() const { return mode_; }
    // Assigns the mode. The same mode again does nothing. Menu-bar mode without a tray host is refused
    // (nothing stored, the mode stays window) and answers false. Otherwise stores the new mode, emits
    // modeChanged, writes "appMode" and applies the mode; answers true.
    bool setMode(AppMode mode);

    bool trayAvailable() const { return trayAvailable_; }
    // True from the start of a switch to window mode until 1.0 s later (while true the last window's
    // closing does not quit the application).
    bool isSwitchingToWindow() const { return switchingToWindow_; }

    ActivationPolicy activationPolicy() const { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) { policy_ = policy; }

    // The widget layer; may be null (apply then only changes the recorded state).
    void setHost(AppModeHost* host) { host_ = host; }
    // Opens a new main window when none is left; set by the main window each time it is shown.
    void setReopenMainWindow(std::function<void()> reopen) { reopen_ = std::move(reopen); }
    bool hasReopenMainWindow() const { return bool(reopen_); }

    // Carries out the current mode. Window: switching flag on (off 1.0 s later), policy regular,
    // activate, raise the main window (un-minimized) or else reopen one; the tray icon stays, so the window
    // can always be found again. Menu bar: install the tray icon, then hide the windows at once and 0.15,
    // 0.4 and 0.8 s later, each time only while the mode is still menu bar.
    void apply();
    // What the tray panel's "open window" asks: window mode, and the main window in front even when the mode
    // already was window (a minimized window comes back, a closed one is opened again).
    void openWindow();

signals:
    void modeChanged(tc::AppMode mode);

private:
    void hideWindows();
    void showMainWindow();

    UserDefaults& defaults_;
    Clock& clock_;
    bool trayAvailable_;
    AppMode mode_ = AppMode::window;
    bool switchingToWindow_ = false;
    quint64 switchingTimer_ = 0;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    AppModeHost* host_ = nullptr;
    std::function<void()> reopen_;
    std::shared_ptr<bool> alive_;
};

// The last-window rule: false while switching to window mode; otherwise false only when the stored
// "appMode" is exactly "menuBar" (absent or any other text: true).
bool shouldQuitAfterLastWindowClosed(bool switchingToWindow, const std::optional<QString>& storedAppMode);

}  // namespace tc
