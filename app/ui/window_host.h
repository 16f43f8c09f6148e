#pragma once

// Owns the main window (and builds a new one when it was closed) and the tray icon; carries out what a
// mode switch asks of them.

#include "app/shell/app_mode.h"
#include "app/ui/main_window.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace tc {

class TrayController;

class WindowHost : public QObject, public AppModeHost {
    Q_OBJECT
public:
    // `onAppeared` runs each time a main window's content is shown.
    WindowHost(ShellContext context, std::function<void(MainWindow*)> onAppeared, QObject* parent = nullptr);
    ~WindowHost() override;

    // Builds and shows a new main window (closing one deletes it).
    MainWindow* openMainWindow();
    // What a second start of the application asks for: in window mode the main window comes forward,
    // un-minimized and focused (a new one when it was closed), in menu-bar mode the tray's panel opens.
    void bringForward();
    MainWindow* mainWindow() const { return window_; }
    TrayController* tray() const { return tray_; }

    void activateApplication() override;
    bool raiseMainWindow() override;
    void hideMainWindows() override;
    void installStatusItem() override;

private:
    ShellContext context_;
    std::function<void(MainWindow*)> onAppeared_;
    QPointer<MainWindow> window_;
    TrayController* tray_;
};

}  // namespace tc
