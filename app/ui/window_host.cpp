#include "app/ui/window_host.h"

#include "app/ui/tray_controller.h"

#include <QWidget>

namespace tc {

WindowHost::WindowHost(ShellContext context, std::function<void(MainWindow*)> onAppeared, QObject* parent)
    : QObject(parent), context_(context), onAppeared_(std::move(onAppeared)),
      tray_(new TrayController(*context.appMode, *context.navigation, this))
{}

WindowHost::~WindowHost()
{
    if (window_) delete window_.data();
}

MainWindow* WindowHost::openMainWindow()
{
    if (window_) {
        window_->show();
        return window_;
    }
    auto* window = new MainWindow(context_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window_ = window;
    connect(window, &MainWindow::appeared, this, [this, window] {
        if (onAppeared_) onAppeared_(window);
    });
    window->show();
    return window;
}

void WindowHost::bringForward()
{
    if (context_.appMode && context_.appMode->mode() == AppMode::menuBar && tray_->isInstalled()) {
        if (!tray_->popover() || !tray_->popover()->isVisible()) tray_->togglePopover();
        return;
    }
    if (!raiseMainWindow()) {
        openMainWindow();
        raiseMainWindow();
    }
}

void WindowHost::activateApplication()
{
    if (window_) window_->activateWindow();
}

bool WindowHost::raiseMainWindow()
{
    if (!window_) return false;
    // A minimized window stays minimized through show() and raise(), and the window manager ignores an
    // activation of a window it holds iconified: the window leaves that state first (a hidden window, in tray
    // mode, may have been minimized before it was hidden).
    const Qt::WindowStates state = window_->windowState();
    if (state & Qt::WindowMinimized) window_->setWindowState((state & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

void WindowHost::hideMainWindows()
{
    if (window_ && window_->isVisible()) window_->hide();
}

void WindowHost::installStatusItem() { tray_->install(); }

}  // namespace tc
