#include "ui/screens/system/performance_model.h"

#include "core/l10n.h"
#include "storage/detected_workflow.h"

#include "tests/ui_screens/screen_fixtures.h"

#include <gtest/gtest.h>

using namespace tc;

namespace {

QString tr(const char* key) { return L10n::string(QString::fromLatin1(key)); }

ProcessUsage proc(qint32 pid, const char* name, std::optional<double> value, ProcessType type = ProcessType::userApp,
                  const char* unit = "MB")
{
    return makeProcessUsage(pid, QString::fromLatin1(name), value, QString::fromLatin1(unit), std::nullopt, type);
}

StartupTelemetry startupWith(int enabled)
{
    StartupTelemetry s;
    for (int i = 0; i < enabled; ++i) {
        StartupItem item;
        item.name = QStringLiteral("i%1").arg(i);
        s.items.push_back(item);
    }
    return s;
}

DetectedWorkflowRef workflow(const char* name, std::vector<qint64> sizes)
{
    auto w = std::make_shared<DetectedWorkflow>();
    w->workflow.name = QString::fromLatin1(name);
    for (qint64 size : sizes) {
        DetectedWorkflowSource source;
        source.sizeBytes = size;
        w->sources.push_back(source);
    }
    return w;
}

}  // namespace

TEST(PerformanceModelTest, EmptySnapshotsGiveQuietDefaults)
{
    const PerformanceInputs in = PerformanceInputs::from({});
    const PerformanceStates s = performanceStates(in);
    EXPECT_EQ(s.state.kind, PerformanceState::Kind::normal);
    const auto cards = signalCards(in, s);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].metric, "—");
    EXPECT_EQ(cards[1].metric, "—");
    EXPECT_EQ(cards[2].metric, "0%");
    EXPECT_EQ(cards[3].metric, "—");
    EXPECT_EQ(cards[2].level, CardLevel::quiet);
    EXPECT_EQ(cards[3].level, CardLevel::light);
    for (const auto& c : cards) EXPECT_FALSE(c.emphasized);
    EXPECT_TRUE(actionHints(s, true).empty());
    const BannerModel banner = bannerModel(s.state);
    EXPECT_EQ(banner.level, BannerLevelKind::normal);
    EXPECT_FALSE(banner.useRedStyling);
}

TEST(PerformanceModelTest, StatesCardsBannerAndHints)
{
    struct Case {
        double load1;
        qint64 cores;
        std::optional<MemoryPressureLevel> pressure;
        double backgroundPercent;
        int startupEnabled;
        BannerLevelKind banner;
        bool red;
        int emphasized;  // index of the emphasised card, -1 for none
        QStringList hints;
    } cases[] = {
        // Memory constrained alone: pressure, memory card emphasised, review + system monitor hints.
        {0.8,
         8,
         MemoryPressureLevel::critical,
         0,
         0,
         BannerLevelKind::attention,
         false,
         1,
         {tr("performance.reviewTopConsumers"), tr("actions.activityMonitor")}},
        // CPU and memory elevated: pressure with several constraints, red, nothing emphasised.
        {9.0,
         8,
         MemoryPressureLevel::warn,
         0,
         0,
         BannerLevelKind::attention,
         true,
         -1,
         {tr("performance.reviewTopConsumers"), tr("actions.activityMonitor")}},
        // The processor judged as the CPU report judges it (Overview, Insights): yellow above 0.9 per core is
        // watched, red above 1.5 ("overloaded") limits performance, never "nothing needs doing".
        {7.6, 8, std::nullopt, 0, 0, BannerLevelKind::monitoring, false, 0, {tr("performance.reviewTopConsumers")}},
        {13.0,
         8,
         std::nullopt,
         0,
         0,
         BannerLevelKind::attention,
         false,
         0,
         {tr("performance.reviewTopConsumers"), tr("actions.activityMonitor")}},
        // Background exactly 30: active, no hint; 11 startup items: heavy and the startup hint.
        {0.8, 8, std::nullopt, 30, 11, BannerLevelKind::normal, false, -1, {tr("performance.reviewStartupItems")}},
        {0.8,
         8,
         std::nullopt,
         30.5,
         10,
         BannerLevelKind::monitoring,
         false,
         2,
         {tr("performance.checkBackgroundServices")}},
    };
    for (const Case& c : cases) {
        PerformanceInputs in;
        CPUTelemetry cpu;
        cpu.load1 = c.load1;
        cpu.coreCount = c.cores;
        if (c.backgroundPercent > 0)
            cpu.topProcesses = {proc(1, "daemon", c.backgroundPercent, ProcessType::systemDaemon, "%"),
                                proc(2, "app", 50, ProcessType::userApp, "%"),
                                proc(3, "none", std::nullopt, ProcessType::helper, "%")};
        in.cpu = cpu;
        MemoryTelemetry memory;
        memory.totalBytes = 16LL << 30;
        memory.freeBytes = 8LL << 30;
        memory.pressureLevel = c.pressure;
        in.memory = memory;
        in.startup = startupWith(c.startupEnabled);
        const PerformanceStates s = performanceStates(in);
        const BannerModel banner = bannerModel(s.state);
        EXPECT_EQ(banner.level, c.banner) << c.load1 << "/" << c.backgroundPercent;
        EXPECT_EQ(banner.useRedStyling, c.red);
        const auto cards = signalCards(in, s);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(cards[i].emphasized, i == c.emphasized) << i;
        QStringList titles;
        for (const auto& h : actionHints(s, true)) titles << h.title;
        EXPECT_EQ(titles, c.hints);
        // The system-monitor hint never shows where there is no monitor to open.
        for (const auto& h : actionHints(s, false)) EXPECT_NE(h.action, HintAction::activityMonitor);
    }
    CPUTelemetry cpu;
    cpu.load1 = 10;
    cpu.coreCount = 8;
    PerformanceInputs in;
    in.cpu = cpu;
    // The same figure, said the same way, as on the dashboard and the applications screen: the busy share of
    // processor time, never the load per core as a percentage ("125%").
    EXPECT_EQ(signalCards(in, performanceStates(in))[0].metric, "—");
    in.cpu->busyPercent = 64.4;
    EXPECT_EQ(signalCards(in, performanceStates(in))[0].metric, "64%");
    const auto hints = actionHints(performanceStates(in), true);
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints[0].subtitle, tr("cpu.elevated"));
}

TEST(PerformanceModelTest, StartupBandsDifferFromTheSystemScreen)
{
    const std::pair<int, StartupLoadLevel> cases[] = {{4, StartupLoadLevel::light},
                                                      {5, StartupLoadLevel::moderate},
                                                      {10, StartupLoadLevel::moderate},
                                                      {11, StartupLoadLevel::heavy}};
    for (const auto& [n, level] : cases) EXPECT_EQ(performanceStartupLoad(startupWith(n)), level) << n;
    EXPECT_EQ(performanceStartupLoad(std::nullopt), StartupLoadLevel::light);
}

TEST(PerformanceModelTest, BehaviourTags)
{
    struct Case {
        ProcessUsage p;
        std::optional<ProcessBehavior> tag;
    } cases[] = {
        {proc(1, "helper", 5.0, ProcessType::helper), std::nullopt},
        {proc(1, "helper", 5.1, ProcessType::helper), ProcessBehavior::idleHeavy},
        {proc(1, "SwiftCompiler", 0.1, ProcessType::systemDaemon), ProcessBehavior::bursty},
        // The build tools of this system, by their whole names; the short ones never inside another name.
        {proc(1, "cc1plus", 80, ProcessType::userApp), ProcessBehavior::bursty},
        {proc(1, "cc1", 80, ProcessType::userApp), ProcessBehavior::bursty},
        {proc(1, "rustc", 80, ProcessType::userApp), ProcessBehavior::bursty},
        {proc(1, "ld", 80, ProcessType::userApp), ProcessBehavior::bursty},
        {proc(1, "ld.lld", 80, ProcessType::userApp), ProcessBehavior::bursty},
        {proc(1, "shield", 80, ProcessType::userApp), std::nullopt},
        {proc(1, "xcodebuild", 80, ProcessType::userApp), std::nullopt},
        {proc(1, "ffmpeg", std::nullopt, ProcessType::userApp), std::nullopt},
        {proc(1, "editor", 90, ProcessType::userApp), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(processBehavior(c.p), c.tag) << c.p.name.toStdString();
}

TEST(PerformanceModelTest, CrossSignalsNeedBigMemoryAndMoreThanAGibibyteOnDisk)
{
    PerformanceInputs in;
    MemoryTelemetry memory;
    memory.topProcesses = {proc(1, "Builder", 800), proc(2, "exact", 500.0), proc(3, "Docker", 900),
                           proc(4, "cache", 700), proc(5, "secondtool", 600)};
    in.memory = memory;
    DiskTelemetry disk;
    disk.detectedWorkflows = {workflow("Builder caches", {1LL << 30, 1LL << 30}), workflow("Exact data", {4LL << 30}),
                              workflow("docker images", {1'073'741'824}), workflow("cache store", {1'073'741'825}),
                              workflow("big second", {8LL << 30})};
    in.disk = disk;
    const auto crossSignals = memoryDiskCrossSignals(in);
    QStringList names;
    for (const auto& s : crossSignals) names << s.name;
    // Builder: W contains P. exact: 500.0 is not above 500. Docker: exactly 1 GiB is not above. cache: one
    // byte more. "secondtool" shares only the workflow's second word.
    EXPECT_EQ(names, (QStringList{"Builder", "cache"}));
    EXPECT_TRUE(crossSignalMatches(crossSignals[0], proc(9, "builder", 1)));
    EXPECT_FALSE(crossSignals[0].diskSize.isEmpty());
    EXPECT_TRUE(memoryDiskCrossSignals(PerformanceInputs{}).empty());

    // P contains W's first word; at most three crossSignals.
    MemoryTelemetry many;
    many.topProcesses = {proc(1, "big-a", 600), proc(2, "big-b", 600), proc(3, "big-c", 600), proc(4, "big-d", 600)};
    in.memory = many;
    EXPECT_EQ(memoryDiskCrossSignals(in).size(), 3u);
}

TEST(PerformanceModelTest, QuitFindsTheApplicationByPidAndNeverThisOne)
{
    const OwnApplication own{QStringLiteral("com.tesmir.control"), 4242};
    const QDateTime now(QDate(2025, 3, 4), QTime(15, 0), Qt::UTC);
    auto app = [](qint32 pid, const char* name, std::optional<QString> id) {
        WorkspaceApplication a;
        a.pid = pid;
        a.localizedName = QString::fromLatin1(name);
        a.bundleIdentifier = std::move(id);
        return a;
    };
    const std::vector<WorkspaceApplication> running{app(10, "Editor", QStringLiteral("org.example.Editor")),
                                                    app(11, "Browser", std::nullopt),
                                                    app(4242, "TesmirControl", QStringLiteral("com.tesmir.control")),
                                                    app(12, "Clone", QStringLiteral("com.tesmir.control"))};
    // A row named like another application still quits only the application with the row's pid.
    const auto win = quitQuickWin(proc(10, "Browser", 300), true, running, own, now);
    ASSERT_TRUE(win);
    const auto* quit = std::get_if<QuickWinAction::QuitApp>(&win->action.payload);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->bundleId, "org.example.Editor");
    EXPECT_EQ(quit->pid, 10);
    EXPECT_EQ(win->impact.freedMemoryBytes, qint64(300) * 1048576);
    EXPECT_EQ(win->safetyTier, SafetyTier::review);
    // From the CPU list no memory figure is claimed.
    EXPECT_FALSE(quitQuickWin(proc(10, "Editor", 37.5, ProcessType::userApp, "%"), false, running, own, now)
                     ->impact.freedMemoryBytes);
    struct Refused {
        ProcessUsage p;
        const char* why;
    } refused[] = {
        {proc(10, "Editor", 300, ProcessType::helper), "not a user application"},
        {proc(11, "Browser", 300), "no identifier"},
        {proc(4242, "TesmirControl", 300), "this process"},
        {proc(12, "Clone", 300), "this application's identifier"},
        {proc(99, "Editor", 300), "no application with this pid"},
    };
    for (const Refused& r : refused) EXPECT_FALSE(quitQuickWin(r.p, true, running, own, now)) << r.why;
    // A value that does not fit gives 0, never an overflow.
    EXPECT_EQ(quitQuickWin(proc(10, "Editor", 1e300), true, running, own, now)->impact.freedMemoryBytes, 0);
}

TEST(PerformanceModelTest, BackgroundServicesAndStartupRows)
{
    EXPECT_EQ(backgroundServices(std::nullopt).kind, BackgroundServices::Kind::unavailable);
    EXPECT_EQ(backgroundServices(std::vector<RunningApp>{}).kind, BackgroundServices::Kind::none);
    std::vector<RunningApp> apps;
    for (int i = 0; i < 7; ++i) apps.push_back(test::app(QStringLiteral("a%1").arg(i), std::nullopt, 100 + i));
    auto bg = backgroundServices(apps);
    EXPECT_EQ(bg.rows.size(), 5u);
    EXPECT_EQ(bg.more, 2);
    apps[0].isActive = true;
    bg = backgroundServices(apps);
    EXPECT_EQ(bg.more, 1);
    EXPECT_EQ(bg.rows.front().name, "a1");

    using S = StartupItem::StartupSource;
    struct Case {
        const char* name;
        const char* id;       // desktop-entry id or unit
        const char* program;  // the program it starts
        S source;
        ProcessClassification c;
        const char* word;
    } cases[] = {
        {"PipeWire Multimedia Service", "pipewire", "/usr/bin/pipewire", S::launchAgent,
         ProcessClassification::essential, "Low"},
        {"GNOME Settings Daemon's power plugin", "org.gnome.SettingsDaemon.Power", "/usr/libexec/gsd-power",
         S::loginItem, ProcessClassification::essential, "Medium"},
        {"Certificate and Key Storage", "gnome-keyring-pkcs11", "/usr/bin/gnome-keyring-daemon", S::loginItem,
         ProcessClassification::essential, "Medium"},
        {"Docker Desktop", "docker-desktop", "/opt/docker-desktop/bin/docker-desktop", S::launchAgent,
         ProcessClassification::optional, "Low"},  // "dock" inside a word is nothing of the system
        {"System Monitor Applet", "sysmon-applet", "/usr/bin/sysmon-applet", S::loginItem,
         ProcessClassification::optional, "Medium"},  // a word of the name decides nothing
        {"tool", nullptr, nullptr, S::helperTool, ProcessClassification::uncommon, "Low"},
        {"sync", nullptr, nullptr, S::loginItem, ProcessClassification::optional, "Medium"},
        {"updater", nullptr, nullptr, S::launchDaemon, ProcessClassification::uncommon, "High"},
    };
    for (const Case& c : cases) {
        StartupItem item;
        item.name = QString::fromLatin1(c.name);
        if (c.id) item.bundleIdentifier = QString::fromLatin1(c.id);
        if (c.program) item.path = QString::fromLatin1(c.program);
        item.source = c.source;
        EXPECT_EQ(startupItemClassification(item), c.c) << c.name;
        EXPECT_EQ(startupImpactWord(c.source), c.word) << c.name;
    }
}
