#include "cleanup/engine/quick_win_engine.h"
#include "cleanup/engine/quick_win_tables.h"
#include "cleanup/policy/policy_rules.h"
#include "core/format.h"
#include "core/l10n.h"
#include "tests/support/fake_application_terminator.h"
#include "tests/support/fake_reveal.h"
#include "tests/support/fake_workspace.h"
#include "storage/scan_engine.h"
#include "tests/support/manual_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tc;

namespace {

struct CleanupBuilders : ::testing::Test {
    FakeWorkspace workspace;
    FakeApplicationTerminator terminator;
    FakeFileRevealer revealer;
    ManualClock clock{QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC)};
    QuickWinEngine engine{services()};

    QuickWinServices services()
    {
        QuickWinServices s;
        s.workspace = &workspace;
        s.terminator = &terminator;
        s.revealer = &revealer;
        s.clock = &clock;
        s.home = QStringLiteral("/home/tester");
        s.ownBundleId = QStringLiteral("com.tesmir.control");
        return s;
    }
};

DetectedWorkflowSource source(const QString& id, qint64 size, SourceSemantics semantics = SourceSemantics::regenerable,
                              const QString& name = {})
{
    DetectedWorkflowSource s;
    s.path = QStringLiteral("/home/tester/") + id;
    s.id = ScanEngine::catalogueSourceId(QStringLiteral("nodejs"), id, s.path);  // as a scan names it
    s.definition.id = id;
    s.definition.name = name.isEmpty() ? id + QStringLiteral(" name") : name;
    s.definition.explanation = id + QStringLiteral(" explained");
    s.definition.semantics = semantics;
    s.sizeBytes = size;
    return s;
}

DetectedWorkflow workflow(const QString& name, WorkflowDomain domain, std::vector<DetectedWorkflowSource> sources)
{
    DetectedWorkflow w;
    w.id = name.toLower();
    w.workflow.id = w.id;
    w.workflow.name = name;
    w.workflow.domain = domain;
    w.sources = std::move(sources);
    return w;
}

DiskTelemetry diskWithCaches(std::vector<std::pair<QString, qint64>> folders)
{
    DiskTelemetry d;
    std::vector<FolderSize> list;
    for (auto& [path, size] : folders) {
        FolderSize f;
        f.path = path;
        f.sizeBytes = size;
        f.category = FolderCategory::cache;
        list.push_back(f);
    }
    d.categorizedFolders[FolderCategory::cache] = list;
    return d;
}

ProcessUsage proc(const QString& name, std::optional<double> value, ProcessType type = ProcessType::userApp)
{
    return makeProcessUsage(1, name, value, QStringLiteral("MB"), std::nullopt, type);
}

QStringList titles(const std::vector<QuickWin>& wins)
{
    QStringList out;
    for (const auto& w : wins) out << w.title;
    return out;
}

}  // namespace

TEST_F(CleanupBuilders, CategoryGateAppliesIgnoredBeforeEnabled)
{
    const std::vector<DetectedWorkflow> wfs{
        workflow("Node", WorkflowDomain::developer, {source("npm-cache", 600'000'000)})};
    OptimizationPolicy noStorage = defaultOptimizationPolicy();
    noStorage.enabledQuickWinCategories.erase(QuickWinCategory::storage);
    EXPECT_TRUE(engine.storageQuickWins({}, wfs, noStorage).empty());
    EXPECT_EQ(engine.storageQuickWins({}, wfs).size(), 1u);

    workspace.setRunningApplications({WorkspaceApplication{44, QStringLiteral("Slack"), QStringLiteral("slack"), {}}});
    MemoryTelemetry m;
    m.totalBytes = 100;
    m.freeBytes = 0;
    m.topProcesses = {proc("Slack", 900)};
    EXPECT_EQ(engine.memoryQuickWins(m).size(), 1u);
    OptimizationPolicy ignored = defaultOptimizationPolicy();
    ignored.ignoredAlertCategories.insert(QuickWinCategory::memory);
    EXPECT_TRUE(engine.memoryQuickWins(m, ignored).empty());
}

TEST_F(CleanupBuilders, DeveloperCacheSuggestions)
{
    const std::vector<DetectedWorkflow> wfs{
        workflow("Node", WorkflowDomain::developer,
                 {source("npm-cache", 500'000'000, SourceSemantics::regenerable, "npm Cache"),
                  source("gradle-caches", 499'999'999), source("yarn-cache", 9'000'000'000),
                  source("xcode-derived", 800'000'000, SourceSemantics::mixed)})};
    auto wins = engine.storageQuickWins({}, wfs);
    ASSERT_EQ(wins.size(), 1u);
    const QuickWin& w = wins[0];
    EXPECT_EQ(w.title, L10n::format("quickwin.cleanItem", {L10n::arg(QStringLiteral("npm Cache"))}));
    EXPECT_EQ(w.description, "npm-cache explained");
    EXPECT_EQ(w.safetyTier, SafetyTier::safe);
    EXPECT_EQ(w.confidence, QuickWinConfidence::medium);
    EXPECT_EQ(w.impact.freedBytes, 500'000'000);
    EXPECT_EQ(w.impact.note, L10n::string("quickwin.regeneratesAuto"));
    EXPECT_EQ(w.action, QuickWinAction::cleanCache("npm_cache"));
    EXPECT_EQ(w.createdAt, clock.now());
    ASSERT_EQ(w.affectedItems.size(), 1u);
    EXPECT_EQ(w.affectedItems[0].itemType, AffectedItemType::cache);
    EXPECT_EQ(w.affectedItems[0].path, "/home/tester/npm-cache");

    const auto dev = engine.storageQuickWins({}, wfs, OptimizationPolicy::forProfileId("developer"));
    ASSERT_EQ(dev.size(), 1u);
    EXPECT_EQ(dev[0].confidence, QuickWinConfidence::high);
}

// Names from the disk reach the texts as arguments only: format specifiers in them stay as they are.
TEST_F(CleanupBuilders, NamesWithFormatSpecifiersStayLiteral)
{
    const QString name = QStringLiteral("%@%n%1$@");
    const std::vector<DetectedWorkflow> wfs{workflow(
        "Node", WorkflowDomain::developer, {source("npm-cache", 600'000'000, SourceSemantics::regenerable, name)})};
    const auto wins = engine.storageQuickWins(diskWithCaches({{"/c/" + name, 700'000'000}}), wfs);
    ASSERT_EQ(wins.size(), 2u);
    for (const QString& title : titles(wins)) EXPECT_TRUE(title.contains(name)) << title.toStdString();
}

TEST_F(CleanupBuilders, StorageSuggestionsSortPrioritisedFirstThenLarger)
{
    const DiskTelemetry disk = diskWithCaches({{"/c/small", 700'000'000},
                                               {"/c/big", 2'000'000'000},
                                               {"/c/browser_cache", 600'000'000},
                                               {"/c/tiny", 499'999'999},
                                               {"/c/same", 700'000'000}});
    const auto wins = engine.storageQuickWins(disk, {});
    auto t = [](const char* n) { return L10n::format("quickwin.reviewItem", {L10n::arg(QString::fromLatin1(n))}); };
    EXPECT_EQ(titles(wins), QStringList({t("browser_cache"), t("big"), t("small"), t("same")}));
    EXPECT_EQ(wins[1].action, QuickWinAction::revealInFinder("/c/big"));
    EXPECT_EQ(wins[1].safetyTier, SafetyTier::review);
    EXPECT_EQ(wins[1].impact.note, L10n::string("quickwin.reviewBeforeCleaning"));
}

TEST_F(CleanupBuilders, QuitSuggestionsNameTheirPidAndNeverThisProcess)
{
    workspace.setRunningApplications(
        {WorkspaceApplication{42, QStringLiteral("Editor"), QStringLiteral("org.editor"), {}}});
    MemoryTelemetry m;
    m.pressureLevel = MemoryPressureLevel::warn;
    CPUTelemetry c;
    c.load1 = 4;
    c.coreCount = 1;
    auto editor = proc("Editor", 900);
    editor.pid = 42;
    auto self = proc("Editor", 900);  // a process of ours under a name that maps to another application
    self.pid = qint32(QCoreApplication::applicationPid());
    m.topProcesses = {self, editor};
    c.topProcesses = {self, editor};
    for (const auto& wins : {engine.memoryQuickWins(m), engine.cpuQuickWins(c)}) {
        ASSERT_EQ(wins.size(), 1u);
        const auto& quit = std::get<QuickWinAction::QuitApp>(wins[0].action.payload);
        EXPECT_EQ(quit.pid, 42);
    }
}

TEST_F(CleanupBuilders, MemorySuggestions)
{
    workspace.setRunningApplications(
        {WorkspaceApplication{42, QStringLiteral("Editor"), QStringLiteral("org.editor"), {}},
         WorkspaceApplication{43, QStringLiteral("Self"), QStringLiteral("com.tesmir.control"), {}},
         WorkspaceApplication{44, QStringLiteral("Slack"), QStringLiteral("com.slack.Slack"), {}}});
    MemoryTelemetry m;
    m.totalBytes = 100;
    m.freeBytes = 50;  // 50 % used, below 65
    m.topProcesses = {proc("Slack", 500),
                      proc("Editor", 600),
                      proc("Unknown App", 900),
                      proc("Self", 2000),
                      proc("kernel_task", 3000, ProcessType::systemDaemon),
                      proc("Helper", 3000, ProcessType::helper),
                      proc("Chrome", 499.9),
                      proc("Firefox", std::nullopt),
                      proc("Zoom", std::nan("")),
                      proc("Spotify", 1e300)};
    EXPECT_TRUE(engine.memoryQuickWins(m).empty());  // green and below the threshold

    m.pressureLevel = MemoryPressureLevel::warn;
    auto wins = engine.memoryQuickWins(m);
    ASSERT_EQ(wins.size(), 2u);
    EXPECT_EQ(wins[0].action, QuickWinAction::quitApp("com.slack.Slack", "Slack"));
    EXPECT_EQ(wins[0].confidence, QuickWinConfidence::medium);
    EXPECT_EQ(wins[0].impact.freedMemoryBytes, 500LL * 1048576);
    EXPECT_FALSE(wins[0].impact.freedBytes);
    EXPECT_EQ(wins[0].impact.note,
              L10n::format("quickwin.freeMemory", {L10n::arg(fmt::byteCount(500LL * 1048576, fmt::ByteStyle::file))}));
    EXPECT_EQ(wins[1].action, QuickWinAction::quitApp("org.editor", "Editor"));

    // Total 0 gives 0 % used: nothing while green.
    MemoryTelemetry zero;
    zero.topProcesses = {proc("Slack", 900)};
    EXPECT_TRUE(engine.memoryQuickWins(zero).empty());
    zero.pressureLevel = MemoryPressureLevel::warn;
    EXPECT_EQ(engine.memoryQuickWins(zero).size(), 1u);

    m.pressureLevel = MemoryPressureLevel::critical;
    m.swapUsedBytes = 1;
    wins = engine.memoryQuickWins(m);
    ASSERT_FALSE(wins.empty());
    EXPECT_EQ(wins[0].confidence, QuickWinConfidence::high);

    OptimizationPolicy dev = OptimizationPolicy::forProfileId("developer");
    m.topProcesses = {proc("Docker", 5000)};
    EXPECT_TRUE(engine.memoryQuickWins(m, dev).empty());
}

TEST_F(CleanupBuilders, CpuSuggestions)
{
    workspace.setRunningApplications(
        {WorkspaceApplication{50, QStringLiteral("Discord"), QStringLiteral("com.discordapp.Discord"), {}},
         WorkspaceApplication{51, QStringLiteral("Slack"), QStringLiteral("com.slack.Slack"), {}},
         WorkspaceApplication{52, QStringLiteral("Zoom"), QStringLiteral("us.zoom.Zoom"), {}},
         WorkspaceApplication{53, QStringLiteral("Figma"), QStringLiteral("figma-linux"), {}}});
    CPUTelemetry cpu;
    cpu.coreCount = 8;
    cpu.load1 = 12.8;
    cpu.load5 = 9.9;
    cpu.topProcesses = {proc("Slack", 35.0), proc("Discord", 35.1),
                        proc("Zoom", std::numeric_limits<double>::infinity()), proc("Figma", 90, ProcessType::helper)};
    for (auto tol : {SpikeTolerance::low, SpikeTolerance::medium, SpikeTolerance::high}) {
        OptimizationPolicy p = defaultOptimizationPolicy();
        p.cpuSpikeTolerance = tol;
        p.cpuSpikeTolerance = tol;
        cpu.topProcesses = {proc("Discord", 95)};
        EXPECT_EQ(engine.cpuQuickWins(cpu, p).size(), 1u) << rawValue(tol).toStdString();
    }
    cpu.topProcesses = {proc("Slack", 35.0), proc("Discord", 35.1),
                        proc("Zoom", std::numeric_limits<double>::infinity()), proc("Figma", 90, ProcessType::helper)};
    auto wins = engine.cpuQuickWins(cpu);
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_EQ(wins[0].description, L10n::format("quickwin.usingCPU", {L10n::arg(qint64(35))}));
    EXPECT_EQ(wins[0].impact, (QuickWinImpact{{}, {}, {}, L10n::string("quickwin.reduceCPU")}));
    EXPECT_EQ(wins[0].category, QuickWinCategory::performance);

    CPUTelemetry quiet;
    quiet.coreCount = 4;
    quiet.load1 = 3.0;
    quiet.load5 = 1.0;
    quiet.topProcesses = {proc("Discord", 95)};
    EXPECT_EQ(engine.cpuQuickWins(quiet).size(), 1u);  // 0.75 > 0.70
    OptimizationPolicy medium = defaultOptimizationPolicy();
    medium.cpuSpikeTolerance = SpikeTolerance::medium;
    EXPECT_TRUE(engine.cpuQuickWins(quiet, medium).empty());

    CPUTelemetry noCores;
    noCores.load1 = 0.8;
    noCores.topProcesses = {proc("Discord", 95)};
    EXPECT_EQ(engine.cpuQuickWins(noCores).size(), 1u);  // raw loads when the core count is 0
}

TEST_F(CleanupBuilders, StartupSuggestion)
{
    auto items = [](int enabled, int disabled) {
        std::vector<StartupItem> list;
        for (int i = 0; i < enabled + disabled; ++i) {
            StartupItem s;
            s.name = QStringLiteral("item%1").arg(i);
            s.isEnabled = i < enabled;
            if (i % 2) s.path = QStringLiteral("/p/%1").arg(i);
            list.push_back(s);
        }
        return list;
    };
    struct Case {
        std::optional<qint64> expected;
        int enabled;
        std::optional<QuickWinConfidence> confidence;
    };
    for (const Case& c : {Case{std::nullopt, 4, std::nullopt}, Case{std::nullopt, 5, QuickWinConfidence::medium},
                          Case{std::nullopt, 9, QuickWinConfidence::high}, Case{0, 2, QuickWinConfidence::medium},
                          Case{0, 3, QuickWinConfidence::high}, Case{1, 1, std::nullopt}}) {
        UserProfile profile;
        profile.expectedStartupItemCount = c.expected;
        const auto wins = engine.startupQuickWins(items(c.enabled, 2), profile);
        if (!c.confidence) {
            EXPECT_TRUE(wins.empty()) << c.enabled;
            continue;
        }
        ASSERT_EQ(wins.size(), 1u) << c.enabled;
        EXPECT_EQ(wins[0].confidence, *c.confidence) << c.enabled;
        EXPECT_EQ(wins[0].impact.reducedStartupItems, c.enabled);
        EXPECT_EQ(wins[0].affectedItems.size(), size_t(c.enabled + 2));  // disabled ones listed too
        EXPECT_EQ(wins[0].action, QuickWinAction::openSystemPreference(kLoginItemsSettingsUrl));
        EXPECT_EQ(wins[0].affectedItems[1].path, "/p/1");
        EXPECT_FALSE(wins[0].affectedItems[0].path);
    }
}

TEST_F(CleanupBuilders, CleanableGroupsListEachFolderOnce)
{
    const std::vector<DetectedWorkflow> wfs{
        workflow("Node", WorkflowDomain::developer,
                 {source("npm-cache", 10'000'000), source("yarn-cache", 10'000'001), source("pnpm", 50'000'000),
                  source("mixed", 90'000'000, SourceSemantics::mixed)}),
        workflow("Figma", WorkflowDomain::creative, {source("figma-caches", 30'000'000)})};
    // The figma folder is also a cache folder of the disk: it must be counted once.
    const DiskTelemetry disk = diskWithCaches({{"/home/tester/figma-caches", 30'000'000},
                                               {"/home/tester/c/a", 40'000'000},
                                               {"/home/tester/c/b", 40'000'000},
                                               {"/home/tester/c/c", 10'000'000}});
    const auto groups = engine.cleanableGroups(disk, wfs);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].category, CleanableCategory::caches);  // 110 MB before 60 MB
    ASSERT_EQ(groups[0].items.size(), 3u);
    EXPECT_EQ(groups[0].items[0].path, "/home/tester/c/a");
    EXPECT_EQ(groups[0].items[1].path, "/home/tester/c/b");
    EXPECT_EQ(groups[0].items[2].name, "Figma - figma-caches name");
    EXPECT_EQ(groups[0].items[2].appName, "Figma");
    EXPECT_FALSE(groups[0].items[0].appName);
    EXPECT_EQ(groups[1].category, CleanableCategory::devTools);
    EXPECT_EQ(groups[1].items.size(), 2u);
    EXPECT_EQ(groups[1].items[0].path, "/home/tester/pnpm");
    EXPECT_EQ(QuickWinEngine::safeCleanableGroups(groups), 110'000'000);
    EXPECT_EQ(QuickWinEngine::safeCleanableGroups({groups[1]}), 0);
    EXPECT_EQ(QuickWinEngine::safeCleanableGroups({}), 0);
    EXPECT_TRUE(engine.cleanableGroups({}, {}).empty());
}

// Project backups are the user's work even where a source calls them regenerable: one-click cleaning (the safe
// total, "Clean all safe", the developer API) never takes them, and they are only ever moved after a confirmation.
TEST_F(CleanupBuilders, ProjectBackupsAreNeverInTheSafeTier)
{
    DetectedWorkflow finalCut;
    finalCut.id = QStringLiteral("finalcut");
    for (const DeveloperWorkflow& entry : DeveloperWorkflow::catalogue())
        if (entry.id == finalCut.id) finalCut.workflow = entry;
    for (const WorkflowSourceDefinition& definition : finalCut.workflow.sources) {
        DetectedWorkflowSource s;
        s.definition = definition;
        s.path = QStringLiteral("/home/tester/") + definition.id;
        s.id = ScanEngine::catalogueSourceId(finalCut.id, definition.id, s.path);
        s.sizeBytes = 2'000'000'000;
        finalCut.sources.push_back(s);
    }
    const auto groups = engine.cleanableGroups({}, {finalCut});
    qint64 safe = 0;
    bool backupsOffered = false;
    for (const CleanableGroup& g : groups) {
        for (const CleanableItem& item : g.items) {
            if (!item.path.endsWith(QStringLiteral("finalcut-backups"))) continue;
            backupsOffered = true;
            EXPECT_NE(safetyTier(g.category), SafetyTier::safe);
        }
        if (safetyTier(g.category) == SafetyTier::safe) safe += g.totalBytes();
    }
    EXPECT_TRUE(backupsOffered);     // still offered, with a confirmation
    EXPECT_EQ(safe, 2'000'000'000);  // the render cache alone
    EXPECT_EQ(QuickWinEngine::safeCleanableGroups(groups), 2'000'000'000);
}

// Only folders inside the home folder are offered for the Trash: a tool variable may put a cache elsewhere.
TEST_F(CleanupBuilders, CleanableItemsStayInsideTheHomeFolder)
{
    DetectedWorkflowSource outside = source("pip-cache", 50'000'000);
    outside.path = QStringLiteral("/data/pip");
    DetectedWorkflowSource home = source("yarn-cache", 50'000'000);
    DetectedWorkflowSource prefix = source("npm-cache", 50'000'000);
    prefix.path = QStringLiteral("/home/tester-other/.npm");  // shares the home folder's name as a prefix only
    const auto groups = engine.cleanableGroups(diskWithCaches({{"/var/cache/big", 90'000'000}}),
                                               {workflow("Py", WorkflowDomain::developer, {outside, home, prefix})});
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].items.size(), 1u);
    EXPECT_EQ(groups[0].items[0].path, "/home/tester/yarn-cache");

    QuickWinServices noHome = services();
    noHome.home.clear();
    EXPECT_TRUE(
        QuickWinEngine(noHome).cleanableGroups({}, {workflow("Py", WorkflowDomain::developer, {home})}).empty());
}

// An application is found among the running ones only: by its process, its name or its desktop-entry id.
TEST_F(CleanupBuilders, BundleIdentifierLookup)
{
    workspace.setRunningApplications(
        {WorkspaceApplication{1, QStringLiteral("code"), QStringLiteral("org.code.lower"), {}},
         WorkspaceApplication{2, QStringLiteral("Files"), std::nullopt, {}},
         WorkspaceApplication{3, QStringLiteral("Visual Studio Code"), QStringLiteral("code"), {}},
         WorkspaceApplication{4, QStringLiteral("Slack"), QStringLiteral("com.slack.Slack"), {}},
         WorkspaceApplication{5, QStringLiteral("Spotify"), QStringLiteral("spotify"), {}}});
    EXPECT_EQ(engine.bundleIdentifierForApp("Visual Studio Code"), "code");
    EXPECT_EQ(engine.bundleIdentifierForApp("code"), "org.code.lower");
    EXPECT_EQ(engine.bundleIdentifierForApp("slack"), "com.slack.Slack");  // the process name, lower case
    EXPECT_EQ(engine.bundleIdentifierForApp("Spotify"), "spotify");
    EXPECT_FALSE(engine.bundleIdentifierForApp("Safari"));  // not running: nothing to quit
    EXPECT_FALSE(engine.bundleIdentifierForApp("Files"));
    EXPECT_FALSE(engine.bundleIdentifierForApp("Nothing"));
    EXPECT_FALSE(engine.bundleIdentifierForApp(""));

    // A process is its own application whatever it is called: "code" with pid 3 is the Visual Studio Code window.
    CPUTelemetry cpu;
    cpu.coreCount = 1;
    cpu.load1 = 2;
    cpu.load5 = 2;
    cpu.topProcesses = {
        makeProcessUsage(3, QStringLiteral("code"), 90, QStringLiteral("%"), std::nullopt, ProcessType::userApp),
        makeProcessUsage(4, QStringLiteral("slack"), 90, QStringLiteral("%"), std::nullopt, ProcessType::userApp)};
    const auto wins = engine.cpuQuickWins(cpu);
    ASSERT_EQ(wins.size(), 2u);
    EXPECT_EQ(wins[0].action, QuickWinAction::quitApp("code", "code", 3));
    EXPECT_EQ(wins[1].action, QuickWinAction::quitApp("com.slack.Slack", "slack", 4));
}
