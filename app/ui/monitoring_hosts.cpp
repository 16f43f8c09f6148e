#include "app/ui/monitoring_hosts.h"

#include "app/shell/app_mode.h"
#include "app/shell/navigation.h"
#include "core/logger.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/alerts/alert_engine.h"
#include "monitoring/config/monitoring_store.h"
#include "monitoring/notifications/local_notification_manager.h"
#include "network/network_store.h"
#include "platform/system_uptime.h"

#include <QCoreApplication>

namespace tc {

ShellAppModeSwitch::ShellAppModeSwitch(AppModeManager& manager, QObject* parent)
    : AppModeSwitch(parent), manager_(manager)
{
    connect(&manager_, &AppModeManager::modeChanged, this, &AppModeSwitch::changed);
}

bool ShellAppModeSwitch::isMenuBar() const { return manager_.mode() == AppMode::menuBar; }

bool ShellAppModeSwitch::trayAvailable() const { return manager_.trayAvailable(); }

void ShellAppModeSwitch::setMenuBar(bool on)
{
    manager_.setMode(on ? AppMode::menuBar : AppMode::window);
    emit changed();  // also when refused: the switch shows the mode again
}

void requestNotificationAuthorization()
{
    LocalNotificationManager::shared().isAuthorized([](bool granted) {
        if (!granted)
            TesmirLogger::shared().error(
                LogCategory::app, QStringLiteral("Local notification authorization failed"),
                ErrorInfo{QStringLiteral("NotificationServiceUnavailable"),
                          QStringLiteral("No notification service on the user's session bus")});
    });
}

MonitoringInputs applicationMonitoringInputs(ScreenData& data, AppModeSwitch& mode, AppModeManager& appMode,
                                             NavigationCoordinator& navigation)
{
    MonitoringInputs in;
    in.data = &data;
    in.profiles = &ProfileManager::shared();
    in.monitoring = &MonitoringStore::shared();
    in.uptime = &UptimeSource::system();
    in.network = &NetworkStore::shared();  // the connection, destination, device and talker counts
    in.appMode = &mode;
    in.clearAlertStates = [] { AlertEngine::shared().states().clear(); };
    in.requestNotificationAuthorization = [] { requestNotificationAuthorization(); };
    AppModeManager* manager = &appMode;
    NavigationCoordinator* nav = &navigation;
    in.onOpenWindow = [manager] { manager->openWindow(); };
    in.onConfigure = [manager, nav] {
        nav->setSettingsCategory(SettingsCategory::monitoring);
        nav->setSelection(SidebarItem::settings);
        manager->setMode(AppMode::window);
    };
    in.onQuit = [] { QCoreApplication::quit(); };  // aboutToQuit runs the quit steps
    return in;
}

}  // namespace tc
