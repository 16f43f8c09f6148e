#include "app/shell/app_mode.h"

#include "platform/clock.h"
#include "platform/defaults.h"

#include <chrono>

namespace tc {

using namespace std::chrono_literals;

QString rawValue(AppMode mode)
{
    return mode == AppMode::menuBar ? QStringLiteral("menuBar") : QStringLiteral("window");
}

std::optional<AppMode> appModeFromRaw(const QString& text)
{
    if (text == QLatin1String("window")) return AppMode::window;
    if (text == QLatin1String("menuBar")) return AppMode::menuBar;
    return std::nullopt;
}

AppMode startingAppMode(const std::optional<QString>& stored, bool trayAvailable)
{
    if (trayAvailable && stored && *stored == QLatin1String("menuBar")) return AppMode::menuBar;
    return AppMode::window;
}

AppModeHost::~AppModeHost() = default;

AppModeManager::AppModeManager(UserDefaults& defaults, Clock& clock, bool trayAvailable, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock), trayAvailable_(trayAvailable),
      mode_(startingAppMode(defaults.stringValue(QString::fromLatin1(kDefaultsKey)), trayAvailable)),
      alive_(std::make_shared<bool>(true))
{}

AppModeManager::~AppModeManager()
{
    *alive_ = false;
    if (switchingTimer_ != 0) clock_.cancelScheduled(switchingTimer_);
}

bool AppModeManager::setMode(AppMode mode)
{
    if (mode == mode_) return true;
    if (mode == AppMode::menuBar && !trayAvailable_) return false;
    mode_ = mode;
    emit modeChanged(mode_);
    defaults_.setString(QString::fromLatin1(kDefaultsKey), rawValue(mode_));
    apply();
    return true;
}

void AppModeManager::apply()
{
    if (mode_ == AppMode::window) {
        switchingToWindow_ = true;
        policy_ = ActivationPolicy::regular;
        showMainWindow();
        if (switchingTimer_ != 0) clock_.cancelScheduled(switchingTimer_);
        std::weak_ptr<bool> alive = alive_;
        switchingTimer_ = clock_.schedule(1000ms, [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            switchingTimer_ = 0;
            switchingToWindow_ = false;
        });
        return;
    }
    if (host_) host_->installStatusItem();
    std::weak_ptr<bool> alive = alive_;
    for (auto delay : {0ms, 150ms, 400ms, 800ms}) {
        clock_.schedule(delay, [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            hideWindows();
        });
    }
}

void AppModeManager::showMainWindow()
{
    if (host_) {
        host_->activateApplication();
        if (!host_->raiseMainWindow() && reopen_) reopen_();
    } else if (reopen_) {
        reopen_();
    }
}

void AppModeManager::openWindow()
{
    if (mode_ != AppMode::window) {
        setMode(AppMode::window);
        return;
    }
    showMainWindow();
}

void AppModeManager::hideWindows()
{
    if (mode_ != AppMode::menuBar || !trayAvailable_) return;
    policy_ = ActivationPolicy::accessory;
    if (host_) host_->hideMainWindows();
}

bool shouldQuitAfterLastWindowClosed(bool switchingToWindow, const std::optional<QString>& storedAppMode)
{
    if (switchingToWindow) return false;
    if (!storedAppMode) return true;
    return *storedAppMode != QLatin1String("menuBar");
}

}  // namespace tc
