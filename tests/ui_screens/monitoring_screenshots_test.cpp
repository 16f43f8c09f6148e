// Renders the tray panel, the two monitoring settings pages and the jobs screen with fixture stores in both
// appearances when TC_SCREENSHOT_DIR names a folder (skipped otherwise). Run offscreen, inside a fresh
// network namespace.

#include "tests/support/screenshots.h"
#include "ui/screens/common/tab_bar.h"
#include "ui/screens/jobs/jobs_view.h"
#include "ui/screens/menubar/menubar_panel.h"
#include "ui/screens/menubar/monitoring_settings_view.h"

#include "monitoring/config/monitoring_store.h"
#include "platform/system_uptime.h"
#include "tests/monitoring_jobs/scheduler_fixture.h"
#include "tests/ui_screens/screen_fixture_data.h"
#include "ui/design/switch_control.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct ShotUptime : UptimeSource {
    double uptimeSeconds() const override { return 3 * 86400 + 5 * 3600; }
};

class ShotProfiles : public ProfileSource {
public:
    ProfileManager* manager = nullptr;
    MonitorProfile currentProfile() const override { return {manager->currentProfile().id, 10}; }
    void subscribe(QObject*, std::function<void()>) override {}
};

class ShotMode : public AppModeSwitch {
public:
    bool isMenuBar() const override { return false; }
    bool trayAvailable() const override { return true; }
    void setMenuBar(bool) override {}
};

class FixedJobs : public JobsSource {
public:
    std::vector<Job> list;
    std::vector<Job> jobs() const override { return list; }
    void cancel(const QUuid&) override {}
    void clearFinished() override {}
};

Job makeJob(JobKind kind, const QString& title, JobState state, const QDateTime& now,
            std::optional<double> progress = {}, std::optional<QString> detail = {}, std::optional<QString> error = {},
            int seconds = 0)
{
    Job j;
    j.id = QUuid::createUuid();
    j.kind = kind;
    j.title = title;
    j.state = state;
    j.progress = progress;
    j.detail = std::move(detail);
    j.error = std::move(error);
    j.createdAt = now;
    if (state != JobState::queued) j.startedAt = now.addSecs(-seconds);
    if (!isActive(state)) j.finishedAt = now;
    return j;
}

class MonitoringScreenshots : public test::SchedulerFixture {};

TEST_F(MonitoringScreenshots, RenderPanelSettingsAndJobs)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    JobScheduler& sched = make();
    sched.setInterval(ScheduledTaskKind::duplicates, ScheduleInterval::daily);
    tasks.storeDates[ScheduledTaskKind::storageGrowth] = clock.now().addSecs(-2 * 86400);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::ScreenWorld world;
        ShotProfiles source;
        source.manager = world.profiles.get();
        MonitoringStore store(*world.defaults, source, TesmirLogger::shared());
        ShotUptime uptime;
        ShotMode mode;
        MonitoringInputs in;
        in.data = &world.data;
        in.profiles = world.profiles.get();
        in.monitoring = &store;
        in.uptime = &uptime;
        in.appMode = &mode;
        const QString id = world.profiles->currentProfile().id;

        // Panel: all four styles without values, then each tab with values, then the empty state.
        {
            MenuBarPanelView panel(in);
            panel.show();
            test::pumpFor(30);
            saveShot(&panel, dir, "panel-overview-missing" + suffix);
        }
        world.data.setSnapshots(test::busySnapshots(world.clock.now()));
        for (MonitorTab tab : allMonitorTabs()) {
            MenuBarPanelView panel(in, tab);
            panel.show();
            test::pumpFor(30);
            saveShot(&panel, dir, "panel-" + rawText(tab) + suffix);
        }
        {
            MonitorItemConfig memory = store.config(id).item(MetricKind::memory);
            memory.style = MetricStyle::state;
            store.updateItem(memory, id);
            MonitorItemConfig cpu = store.config(id).item(MetricKind::cpu);
            cpu.style = MetricStyle::number;
            store.updateItem(cpu, id);
            MenuBarPanelView panel(in);
            panel.show();
            test::pumpFor(30);
            saveShot(&panel, dir, "panel-styles" + suffix);
        }
        {
            store.configsByProfile()[QStringLiteral("empty")] = [] {
                MonitorConfig c = MonitorConfig::defaultConfig();
                for (auto& i : c.items) i.enabled = false;
                return c;
            }();
            const MonitorConfig keep = store.config(id);
            store.configsByProfile()[id] = store.configsByProfile()[QStringLiteral("empty")];
            MenuBarPanelView panel(in);
            panel.show();
            test::pumpFor(30);
            saveShot(&panel, dir, "panel-empty" + suffix);
            store.configsByProfile().erase(id);
            Q_UNUSED(keep);
        }

        // Settings pages: fresh profile, then rows expanded.
        {
            MonitoringSettingsScreen screen(in);
            screen.resize(760, 2400);
            screen.show();
            test::pumpFor(50);
            saveShot(screen.widget(), dir, "settings-fresh" + suffix);
            screen.settings()->row(MetricKind::cpu)->findChild<ScreenBox*>(QStringLiteral("rowChevron"))->click();
            screen.settings()
                ->row(MetricKind::temperature)
                ->findChild<ScreenBox*>(QStringLiteral("rowChevron"))
                ->click();
            ThresholdAlertRow* cpuAlert = screen.alerts()->row(MetricKind::cpu);
            cpuAlert->findChild<SettingsRowHeader*>()->toggle()->click();
            MonitorItemConfig battery = store.config(id).item(MetricKind::battery);
            battery.alert.enabled = true;
            battery.alert.criticalEnabled = true;
            store.updateItem(battery, id);
            test::pumpFor(20);
            screen.alerts()->row(MetricKind::battery)->findChild<ScreenBox*>(QStringLiteral("rowChevron"))->click();
            test::pumpFor(300);  // rows open over 0.15 s
            saveShot(screen.widget(), dir, "settings-expanded" + suffix);
        }

        // Jobs: empty, active and recent, scheduled.
        {
            FixedJobs jobs;
            JobsView view(jobs, sched, nullptr, clock);
            view.resize(900, 700);
            view.show();
            test::pumpFor(30);
            saveShot(&view, dir, "jobs-empty" + suffix);
            const QDateTime now = clock.now();
            jobs.list = {
                makeJob(JobKind::duplicates, QStringLiteral("Finding duplicates"), JobState::queued, now),
                makeJob(JobKind::diskScan, QStringLiteral("Scanning the home folder"), JobState::running, now, 0.999,
                        QStringLiteral("/home/user/Projects/very/long/path/to/a/folder/with/many/levels/file.bin")),
                makeJob(JobKind::storageGrowth, QStringLiteral("Measuring storage growth"), JobState::running, now),
                makeJob(JobKind::cleanup, QStringLiteral("Cleaning Caches"), JobState::completed, now, 1.0, {}, {},
                        3725),
                makeJob(JobKind::orphans, QStringLiteral("Looking for leftovers"), JobState::failed, now, {}, {},
                        QStringLiteral("The folder could not be read")),
                makeJob(JobKind::network, QStringLiteral("Network scan"), JobState::cancelled, now, {}, {}, {}, 4),
            };
            emit jobs.changed();
            view.activity()->refreshNow();
            test::pumpFor(50);
            saveShot(&view, dir, "jobs-activity" + suffix);
            view.selectTab(jobs::JobsTab::scheduled);
            view.tabBar()->fade()->finish();
            view.resize(900, 1200);
            test::pumpFor(50);
            saveShot(&view, dir, "jobs-scheduled" + suffix);
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
