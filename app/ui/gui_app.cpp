#include "app/ui/gui_app.h"

#include "app/shell/app_delegate.h"
#include "app/shell/app_info.h"
#include "app/shell/appearance.h"
#include "app/shell/defaults_problems.h"
#include "app/shell/stored_files_at_start.h"
#include "app/shell/firewall_services.h"
#include "app/shell/launch_record.h"
#include "app/shell/login_item.h"
#include "app/shell/navigation.h"
#include "platform/system_log.h"
#include "app/shell/relaunch.h"
#include "app/shell/updater.h"
#include "app/shell/windowed_services.h"
#include "app/ui/decision_prompt_box.h"
#include "app/ui/fda_prompts.h"
#include "app/ui/set_aside_alert.h"
#include "app/ui/detail_screens.h"
#include "app/ui/screen_shell.h"
#include "app/ui/shell_palette.h"
#include "app/ui/tray_controller.h"
#include "app/ui/monitoring_hosts.h"
#include "monitoring/config/monitoring_store.h"
#include "platform/serial_queue.h"
#include "platform/single_instance.h"
#include "platform/termination_signal.h"
#include "platform/thread_pool.h"
#include "telemetry/workspace/desktop_tools.h"
#include "monitoring/notifications/keychain.h"
#include "monitoring/notifications/local_notification_manager.h"
#include "monitoring/notifications/pellostra_client.h"
#include "network/firewall/filter_rule_store.h"
#include "ui/screens/settings/settings_model.h"
#include "ui/screens/settings/settings_services.h"
#include "app/ui/window_host.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "core/permissions/permissions_manager.h"
#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "ui/design/keyboard_focus.h"
#include "ui/design/style/appearance.h"
#include "ui/screens/common/screen_environment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace tc {

using namespace std::chrono_literals;

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

std::optional<QUrl> configuredFeed()
{
#ifdef TC_UPDATE_FEED_URL
    const QString url = QStringLiteral(TC_UPDATE_FEED_URL);
    if (!url.isEmpty()) return QUrl(url);
#endif
    return std::nullopt;
}

}  // namespace

int runWindowed(int argc, char** argv)
{
    const bool display = hasDisplay();
    if (!display) {
        std::fprintf(stderr, "No display found: starting on Qt's offscreen platform.\n");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    applyApplicationIdentity();
    // One windowed instance per user: a second start brings the first one's window forward and ends.
    SingleInstance instance(SingleInstance::folderFor(Paths::system()));
    switch (instance.claim()) {
    case SingleInstance::Claim::forwarded:
        std::fprintf(stderr, "Tesmir Control is already running: its window was brought forward.\n");
        return 0;
    case SingleInstance::Claim::unavailable:
        std::fprintf(stderr, "Could not reach a running Tesmir Control; starting anyway.\n");
        break;
    case SingleInstance::Claim::refused:
        // Without a private lock folder a second instance could run beside this one and their scans collide.
        TesmirLogger::shared().error(LogCategory::lifecycle, QStringLiteral("The lock folder is not private; not starting"),
                                     std::nullopt, LogMetadata{{QStringLiteral("reason"), instance.refusal()}});
        std::fprintf(stderr, "Tesmir Control does not start: its lock folder is not private (%s).\n",
                     qUtf8Printable(instance.refusal()));
        return 1;
    case SingleInstance::Claim::first: break;
    }
    // Before anything loads them (the log included): damaged stored files are set aside, told below.
    const std::vector<SetAsideFile> setAside =
        instance.isFirst() ? setAsideDamagedStoredFiles(Paths::system(), QDateTime::currentSecsSinceEpoch())
                           : std::vector<SetAsideFile>{};
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    DSKeyboardFocus::install();
    // The desktop's system monitor and settings pages are looked up once off the UI thread; the screens' buttons
    // then only read the answer.
    dispatchGlobal(QoS::utility, [] {
        for (DesktopTool tool : {DesktopTool::systemMonitor, DesktopTool::networkSettings, DesktopTool::powerSettings,
                                 DesktopTool::diskUsage, DesktopTool::firewallSettings})
            DesktopTools::system().isAvailable(tool);
    });

    LanguageManager& language = LanguageManager::shared();
    // Arabic and Hebrew texts lay the whole window out from the right.
    QGuiApplication::setLayoutDirection(language.layoutDirection());
    UserDefaults& defaults = UserDefaults::standard();
    reportDefaultsProblemsTo(defaults, TesmirLogger::shared());
    reportStartupFindings(setAside, Paths::system(), TesmirLogger::shared());
    Clock& clock = Clock::system();

    UpdateChecker updater(defaults, SyslogSink::shared(), configuredFeed(), applicationVersion());
    updater.configure();
    updater.start();
    recordLaunch(defaults, TesmirLogger::shared(), clock);

    PortalSchemeSource portal;
    portal.start();
    AppearanceManager appearance(defaults, portal);
    QObject::connect(
        &appearance, &AppearanceManager::schemeApplied, &app, [](EffectiveScheme s) { applyScheme(s); },
        Qt::QueuedConnection);
    applyScheme(appearance.effectiveScheme());

    AppModeManager appMode(defaults, clock, QSystemTrayIcon::isSystemTrayAvailable());
    LoginItemManager login(Paths::system().autostartDir(), QString::fromLatin1(kDesktopId),
                           QCoreApplication::applicationFilePath());
    NavigationCoordinator& navigation = NavigationCoordinator::shared();

    // The monitoring store and the alert engine exist before anything of the launch plan reads them, and
    // before the dashboard store, whose passes feed the alert engine.
    WindowedServices services(clock, Paths::system().home());
    // The shared dashboard store starts its refresh loop when it is made; the screens read it from here.
    StoreScreenData screenData(services.dashboardStore());
    QObject::connect(&DSNavigation::shared(), &DSNavigation::selectionRequested, &navigation,
                     [&navigation](const QString& raw) {
                         if (const auto item = sidebarItemFromRaw(raw)) navigation.navigate(*item);
                     });
    QObject::connect(&DSNavigation::shared(), &DSNavigation::settingsRequested, &navigation,
                     [&navigation](const QString& raw) {
                         if (const auto category = settingsCategoryFromRaw(raw)) {
                             navigation.setSettingsCategory(*category);
                             navigation.navigate(SidebarItem::settings);
                         }
                     });
    const QString executable = QCoreApplication::applicationFilePath();
    // A relaunch starts the new instance while this one still runs: it is told this one is ending, waits for it
    // and takes over.
    const auto relaunch = [executable, &instance] {
        instance.setEnding(true);
        const bool started = startDetachedInstance(executable, {});
        instance.setEnding(started);
        return started;
    };
    ScreenShell screenShell(
        {&navigation, &appearance, &login, &updater, &appMode, relaunch, [] { QCoreApplication::quit(); }, &clock});
    // The settings window's services; the firewall's objects are made on first use (FirewallServices below).
    FirewallServices* firewallServices = nullptr;
    ServiceSettingsFirewall settingsFirewall(
        [&firewallServices]() -> NetworkFilterManager& { return firewallServices->manager(); },
        FilterRuleStore::shared());
    ServiceSettingsNotifications settingsNotifications(LocalNotificationManager::shared(),
                                                       PellostraNotificationClient::shared(), Keychain::shared(),
                                                       TesmirLogger::shared());
    ShellContext context{&defaults, &navigation, &appMode, &appearance,
                         &language, &login,      &updater, makeDetailScreenFactory(screenData, screenShell.services())};
    context.screenData = &screenData;
    context.profiles = &ProfileManager::shared();
    // The monitoring saves leave the UI thread (a slider drag saves at every step); drained before exit.
    auto monitoringSaves = std::make_shared<SerialQueue>(QStringLiteral("monitoring.save"), QoS::utility);
    MonitoringStore::shared().setSaveQueue(monitoringSaves);
    ShellAppModeSwitch modeSwitch(appMode);
    const MonitoringInputs monitoringInputs = applicationMonitoringInputs(screenData, modeSwitch, appMode, navigation);
    context.settingsEnvironment = [&screenData, &screenShell] {
        return ScreenEnvironment::system(screenData, screenShell.services());
    };
    context.settingsInputs.notifications = &settingsNotifications;
    context.settingsInputs.firewall = &settingsFirewall;
    context.settingsInputs.monitoring = monitoringInputs;
    context.settingsInputs.version = QCoreApplication::applicationVersion().isEmpty()
                                         ? QVariant()
                                         : QVariant(QCoreApplication::applicationVersion());
    context.settingsInputs.build = QCoreApplication::instance()->property(kApplicationBuildProperty);
    WindowHost* hostPtr = nullptr;
    auto onAppeared = [&appMode, &updater, &clock, &hostPtr](MainWindow* window) {
        TesmirLogger::shared().info(LogCategory::lifecycle, QStringLiteral("Main window appeared"));
        appMode.setReopenMainWindow([&hostPtr] {
            if (hostPtr) hostPtr->openMainWindow();
        });
        QPointer<MainWindow> guard(window);
        QTimer::singleShot(0, window, [&appMode, guard] {
            if (appMode.mode() == AppMode::menuBar)
                appMode.apply();
            else if (guard && !guard->isMaximized())
                guard->showMaximized();
        });
        clock.schedule(5000ms, [&updater] { updater.startupBackgroundCheck(); });
    };
    WindowHost host(context, onAppeared);
    hostPtr = &host;
    appMode.setHost(&host);

    AppDelegate delegate({defaults, clock, appMode, SyslogSink::shared(), Paths::system().home(), services.notifier(),
                          [&services] { return services.deliveredIdentifiers(); }});
    delegate.setMonitorItemRestorer(&WindowedServices::restoreMonitorItem);
    delegate.addPerformers(services.performers(delegate.alertTestBackup()));
    MessageBoxDecisionPrompt firewallPrompt([&host]() -> QWidget* { return host.mainWindow(); });
    FirewallServices firewall(defaults, clock, SyslogSink::shared(), firewallPrompt);
    delegate.addPerformers(firewall.performers());

    firewallServices = &firewall;

    FullDiskAccessPrompts prompts(PermissionsManager::shared(), [&host]() -> QWidget* { return host.mainWindow(); });
    // The files set aside at start, told once over the window (free-standing when the window is not open).
    QTimer::singleShot(0, &app,
                       [&host, notices = setAsideNotices(setAside)] { openSetAsideAlert(notices, host.mainWindow()); });
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&delegate] {
        if (delegate.shouldTerminateAfterLastWindowClosed()) QCoreApplication::quit();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&delegate, &instance] {
        instance.setEnding(true);
        delegate.quitSteps();
    });
    // A stop from outside (the session ending, kill, Ctrl+C or a closed terminal) quits as the menu's Quit does:
    // the quit steps run, the jobs are cancelled and the private temporary folder goes with the process.
    const TerminationSignal terminate([] { QCoreApplication::quit(); });
    QObject::connect(&instance, &SingleInstance::activationRequested, &host, &WindowHost::bringForward);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [&services](Qt::ApplicationState state) {
        const char* message = nullptr;
        if (state == Qt::ApplicationActive) {
            message = "App became active";
            services.applicationDidBecomeActive();
        } else if (state == Qt::ApplicationInactive)
            message = "App became inactive";
        else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
            message = "App moved to background";
        if (message) TesmirLogger::shared().info(LogCategory::lifecycle, QString::fromLatin1(message));
    });
    QObject::connect(
        &language, &LanguageManager::languageChanged, &app,
        [&host, &services, &language] {
            QGuiApplication::setLayoutDirection(language.layoutDirection());
            if (MainWindow* window = host.mainWindow()) window->rebuild();
            // The reports again, with texts in the new language.
            spawn(services.dashboardStore().refresh());
        },
        Qt::QueuedConnection);

    delegate.launchWindowed(QCoreApplication::arguments());
    host.tray()->setFeed(&services.statusItemFeed());
    host.tray()->setPanelInputs(monitoringInputs);
    // The tray icon is there from the start and stays while the application runs, in both modes: whatever
    // happens to the window, it can always be found again from the tray.
    if (appMode.trayAvailable()) host.installStatusItem();
    host.openMainWindow();

    if (!display) {
        std::fprintf(stderr, "Reports folder: %s\n", qPrintable(Paths::system().reportsDir()));
        std::fprintf(stderr, "Developer API address: http://127.0.0.1:%d (listens only when enabled in Settings)\n",
                     kDeveloperAPIDefaultPort);
    }
    const int status = app.exec();
    appMode.setHost(nullptr);
    appMode.setReopenMainWindow({});
    MonitoringStore::shared().setSaveQueue(nullptr);
    monitoringSaves.reset();         // the last saves reach the defaults
    TesmirLogger::shared().flush();  // this run's entries reach logs.json before the process ends
    return status;
}

}  // namespace tc
