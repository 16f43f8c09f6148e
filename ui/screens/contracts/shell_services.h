#pragma once

// What screens may ask of the application shell, each behind a narrow interface: the navigation, the
// light/dark choice, the login item, the update checks, a relaunch and the tray mode. The shell implements
// them (app/ui/screen_shell.h); tests use the fakes in tests/support/shell_fakes.h. Screens include this, never app/.

#include "ui/screens/contracts/navigation_targets.h"

#include <QObject>

#include <optional>

namespace tc {

enum class AppearanceMode { system, light, dark };

// The scheme actually in force.
enum class EffectiveScheme { light, dark };

// Where the application lives: a window, or only the tray (menu bar) icon.
enum class AppMode { window, menuBar };

// The shared selection of the main window as a screen sees it.
class ScreenNavigation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<SidebarItem> selection() const = 0;
    // Shows `to`; the storage items open the storage screen on their tab.
    virtual void navigate(SidebarItem to) = 0;
    virtual StorageTab storageTab() const = 0;
    virtual void setStorageTab(StorageTab tab) = 0;
    // The category the settings screen is asked to open, until it takes it (setSettingsCategory(none)).
    virtual std::optional<SettingsCategory> settingsCategory() const = 0;
    virtual void setSettingsCategory(std::optional<SettingsCategory> category) = 0;
    // Opens settings on `category`.
    void openSettings(SettingsCategory category)
    {
        setSettingsCategory(category);
        navigate(SidebarItem::settings);
    }

signals:
    void storageTabChanged(tc::StorageTab tab);
    void settingsCategoryChanged(std::optional<tc::SettingsCategory> category);
};

// The user's light/dark choice.
class AppearanceSetting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AppearanceMode mode() const = 0;
    virtual void setMode(AppearanceMode mode) = 0;
    virtual EffectiveScheme effectiveScheme() const = 0;

signals:
    // The mode or the scheme in force changed.
    void changed();
};

// Whether the application starts when the user logs in.
class LoginItemSetting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    // Reads the state again from where it is kept (someone else may have changed it); changed() follows when it
    // differs.
    virtual void refresh() {}

signals:
    void changed();
};

// The update checks.
class UpdateControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool canCheckForUpdates() const = 0;
    // Whether this build names an update feed; without one no check ever runs.
    virtual bool hasFeed() const = 0;
    // A check the user started; its outcome is shown by the shell.
    virtual void checkForUpdates() = 0;
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;

signals:
    void changed();
};

// Starts a new instance of the application and quits this one.
class RelaunchControl {
public:
    virtual ~RelaunchControl();
    // False when the new instance could not be started (this one then keeps running).
    virtual bool relaunch() = 0;
};

// Window or tray-only mode.
class TrayModeSetting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AppMode mode() const = 0;
    // False when the mode cannot be taken (tray-only without a tray host).
    virtual bool setMode(AppMode mode) = 0;
    virtual bool trayAvailable() const = 0;

signals:
    void changed();
};

// The shell's services for screens. Any pointer may be null: the screen then leaves out what needs it.
struct ShellServices {
    ScreenNavigation* navigation = nullptr;
    AppearanceSetting* appearance = nullptr;
    LoginItemSetting* loginItem = nullptr;
    UpdateControl* updates = nullptr;
    RelaunchControl* relaunch = nullptr;
    TrayModeSetting* trayMode = nullptr;
};

}  // namespace tc
