#include "cleanup/engine/app_termination.h"
#include "cleanup/engine/quick_win_engine.h"
#include "cleanup/engine/quick_win_tables.h"
#include "cleanup_test_util.h"
#include "platform/paths.h"
#include "tests/support/fake_application_terminator.h"
#include "tests/support/fake_reveal.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/immutable_file.h"
#include "tests/support/interface_language.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <QCoreApplication>

#include "tests/support/fake_desktop_tools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tc;
using namespace tc::test;

namespace {

// Moves one second forward on every reading, so the start and the end of an action differ.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(QDateTime start) : start_(std::move(start)) {}
    QDateTime now() const override { return start_.addSecs(step_++); }
    std::chrono::nanoseconds monotonic() const override { return std::chrono::seconds(step_.load()); }
    quint64 schedule(std::chrono::milliseconds, std::function<void()>) override { return 0; }
    void cancelScheduled(quint64) override {}

private:
    QDateTime start_;
    mutable std::atomic<int> step_{0};
};

const QDateTime kStart(QDate(2025, 4, 1), QTime(10, 0), Qt::UTC);

struct CleanupExecution : ::testing::Test {
    TempDir home;  // the engine's home folder (cache folders live below it)
    FakeWorkspace workspace;
    FakeApplicationTerminator terminator;
    FakeFileRevealer revealer;
    SteppingClock clock{kStart};
    QuickWinEngine engine{services()};

    QuickWinServices services()
    {
        QuickWinServices s;
        s.workspace = &workspace;
        s.terminator = &terminator;
        s.revealer = &revealer;
        s.clock = &clock;
        s.home = home.path();
        return s;
    }
    QuickWin win(QuickWinAction action)
    {
        QuickWin w;
        w.title = QStringLiteral("Title");
        w.description = QStringLiteral("Description");
        w.safetyTier = SafetyTier::review;
        w.action = std::move(action);
        return w;
    }
    ActionReceipt run(QuickWinAction action)
    {
        auto r = awaitTask(engine.execute(win(std::move(action))));
        EXPECT_TRUE(r.has_value());
        return r.value_or(ActionReceipt{});
    }
    ActionPreflight pre(QuickWinAction action)
    {
        auto r = awaitTask(engine.preflight(win(std::move(action))));
        EXPECT_TRUE(r.has_value());
        return r.value_or(ActionPreflight{});
    }
    QString makeCache(const QString& relative, int entries, qint64 bytesEach)
    {
        const QString folder = home.path() + relative;
        for (int i = 0; i < entries; ++i) writeFile(folder + QStringLiteral("/e%1/data.bin").arg(i), bytesEach);
        QDir().mkpath(folder);
        return folder;
    }
};

}  // namespace

TEST(CleanupTables, SettingsPaneAddresses)
{
    const QString network = "x-apple.systempreferences:com.apple.Network-Settings.extension";
    EXPECT_EQ(settingsPaneUrl("Network"), network);
    EXPECT_EQ(settingsPaneUrl("NETWORK"), network);
    EXPECT_EQ(settingsPaneUrl("network"), network);
    EXPECT_EQ(settingsPaneUrl("Privacy"), settingsPaneUrl("security"));
    const QString login = kLoginItemsSettingsUrl;
    EXPECT_EQ(settingsPaneUrl(login), login);
    EXPECT_EQ(settingsPaneUrl("X-Apple.systempreferences:foo"), "x-apple.systempreferences:");
    EXPECT_EQ(settingsPaneUrl("dock"), "x-apple.systempreferences:");
    EXPECT_FALSE(cacheFolderForTool("pip_cache"));
    EXPECT_TRUE(cacheFolderForTool("npm_cache")->removeFolderItself);
    EXPECT_FALSE(cacheFolderForTool("gradle_cache")->removeFolderItself);
}

TEST_F(CleanupExecution, DirectorySizeCountsHiddenFilesAndNeverFollowsLinks)
{
    const QString root = home.file("tree");
    writeFile(root + "/a.bin", 10000);
    writeFile(root + "/.hidden/b.bin", 5000);
    writeFile(home.file("outside/big.bin"), 1 << 20);
    ASSERT_TRUE(QFile::link(home.file("outside"), root + "/link"));
    const qint64 size = QuickWinEngine::directorySize(root);
    EXPECT_GE(size, 15000);
    EXPECT_LT(size, 1 << 20);  // the linked folder is not counted
    EXPECT_EQ(QuickWinEngine::directorySize(root + "/link"), 0);
    EXPECT_GE(QuickWinEngine::directorySize(root + "/a.bin"), 10000);  // a file measures itself
    EXPECT_EQ(QuickWinEngine::directorySize(home.file("missing")), 0);
}

TEST_F(CleanupExecution, PreflightOfMoveToTrash)
{
    writeFile(home.file("f.txt"), 100);
    QDir().mkpath(home.file("dir"));
    QStringList paths{home.file("f.txt"), home.file("dir"), home.file("gone")};
    auto p = pre(QuickWinAction::moveToTrash(paths));
    ASSERT_EQ(p.itemsToProcess.size(), 3u);
    EXPECT_EQ(p.itemsToProcess[0].itemType, AffectedItemType::file);
    EXPECT_GT(*p.itemsToProcess[0].sizeBytes, 0);
    EXPECT_EQ(p.itemsToProcess[1].itemType, AffectedItemType::folder);
    EXPECT_EQ(p.itemsToProcess[2].name, "gone");
    EXPECT_EQ(p.itemsToProcess[2].sizeBytes, 0);
    EXPECT_EQ(p.actionTitle, "Title");
    EXPECT_EQ(p.safetyTier, SafetyTier::review);
    EXPECT_TRUE(p.warnings.isEmpty());

    while (paths.size() < 10) paths << home.file(QStringLiteral("x%1").arg(paths.size()));
    EXPECT_TRUE(pre(QuickWinAction::moveToTrash(paths)).warnings.isEmpty());
    paths << home.file("eleventh");
    EXPECT_EQ(pre(QuickWinAction::moveToTrash(paths)).warnings, QStringList{"This will move 11 items to Trash"});
}

// The warnings of the pre-flight and why an item stayed are read in the interface language (German here).
TEST_F(CleanupExecution, WarningsAndReasonsInTheInterfaceLanguage)
{
    const InterfaceLanguage german("de");
    QStringList paths;
    while (paths.size() < 11) paths << home.file(QStringLiteral("x%1").arg(paths.size()));
    EXPECT_EQ(pre(QuickWinAction::moveToTrash(paths)).warnings,
              QStringList{"Dadurch werden 11 Objekte in den Papierkorb verschoben"});
    EXPECT_EQ(pre(QuickWinAction::quitApp("firefox-esr", "Firefox")).warnings,
              QStringList{"Ungesicherte Arbeit in Firefox kann verloren gehen"});
    const ActionReceipt receipt = run(QuickWinAction::moveToTrash({home.file("gone")}));
    ASSERT_EQ(receipt.itemsAffected.size(), 1u);
    EXPECT_EQ(receipt.itemsAffected[0].reason, QStringLiteral("Das Objekt ist nicht mehr vorhanden"));
    EXPECT_EQ(receipt.totalImpact.summaryText(), QStringLiteral("1 fehlgeschlagen"));
}

TEST_F(CleanupExecution, PreflightOfOtherActions)
{
    auto quit = pre(QuickWinAction::quitApp("firefox-esr", "Firefox"));
    EXPECT_EQ(quit.warnings, QStringList{"Unsaved work in Firefox may be lost"});
    ASSERT_EQ(quit.itemsToProcess.size(), 1u);
    EXPECT_EQ(quit.itemsToProcess[0].itemType, AffectedItemType::app);

    // The item is named after what opens here: the desktop's page for the pane, else its settings.
    EXPECT_EQ(pre(QuickWinAction::openSystemPreference("network")).itemsToProcess[0].name, "Network Settings");
    EXPECT_EQ(pre(QuickWinAction::openSystemPreference("battery")).itemsToProcess[0].name, "Power Settings");
    EXPECT_EQ(pre(QuickWinAction::openSystemPreference("displays")).itemsToProcess[0].name, "Settings");
    EXPECT_EQ(pre(QuickWinAction::openSystemPreference(kLoginItemsSettingsUrl)).itemsToProcess[0].name, "Settings");
    auto custom = pre(QuickWinAction::custom("open_activity_monitor", "x"));
    EXPECT_EQ(custom.itemsToProcess[0].name, "open_activity_monitor");
    EXPECT_EQ(custom.itemsToProcess[0].itemType, AffectedItemType::folder);

    makeCache("/.gradle/caches", 100, 10);
    auto cache = pre(QuickWinAction::cleanCache("gradle_cache"));
    EXPECT_TRUE(cache.warnings.isEmpty());
    EXPECT_GT(*cache.itemsToProcess[0].sizeBytes, 0);
    makeCache("/.gradle/caches", 101, 10);
    EXPECT_EQ(pre(QuickWinAction::cleanCache("gradle_cache")).warnings,
              QStringList{"This will remove 101 cached files"});
    auto missing = pre(QuickWinAction::cleanCache("npm_cache"));
    EXPECT_EQ(missing.itemsToProcess[0].sizeBytes, 0);
    EXPECT_EQ(engine.cacheInfoNow("gradle_cache").entryCount, 101);
    EXPECT_EQ(engine.cacheInfoNow("unknown"), CacheInfo{});
}

TEST_F(CleanupExecution, MoveToTrashReportsEachPathAndOffersUndoForAnHour)
{
    writeFile(home.file("keep/a.bin"), 20000);
    const qint64 size = QuickWinEngine::directorySize(home.file("keep"));
    const auto r = run(QuickWinAction::moveToTrash({home.file("keep"), home.file("missing")}));
    EXPECT_EQ(r.status, ActionReceiptStatus::partialSuccess);
    ASSERT_EQ(r.itemsAffected.size(), 2u);
    EXPECT_EQ(r.itemsAffected[0].status, ReceiptItemStatus::processed);
    EXPECT_EQ(r.itemsAffected[0].sizeBytes, size);
    EXPECT_EQ(r.itemsAffected[1].status, ReceiptItemStatus::failed);
    EXPECT_EQ(r.totalImpact, (ReceiptImpact{size, 0, 1, 0, 1}));
    EXPECT_FALSE(QFileInfo::exists(home.file("keep")));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    EXPECT_TRUE(QFileInfo::exists(trash + "/keep"));
    EXPECT_EQ(r.executedAt, kStart);
    ASSERT_TRUE(r.undoAvailable);
    EXPECT_EQ(*r.undoExpiresAt, kStart.addSecs(1 + 3600));  // the end of the action plus an hour
    EXPECT_TRUE(r.canUndo(kStart.addSecs(3600)));
    EXPECT_FALSE(r.canUndo(kStart.addSecs(3601)));
}

TEST_F(CleanupExecution, MoveToTrashWithoutAnyMoveOffersNoUndo)
{
    const auto empty = run(QuickWinAction::moveToTrash({}));
    EXPECT_EQ(empty.status, ActionReceiptStatus::success);
    EXPECT_TRUE(empty.itemsAffected.empty());
    EXPECT_EQ(empty.totalImpact, ReceiptImpact{});
    EXPECT_FALSE(empty.undoAvailable);

    const auto failed = run(QuickWinAction::moveToTrash({home.file("nope1"), home.file("nope2")}));
    EXPECT_EQ(failed.status, ActionReceiptStatus::failed);
    EXPECT_EQ(failed.totalImpact.itemsFailed, 2);
    EXPECT_FALSE(failed.undoAvailable);
}

TEST_F(CleanupExecution, TrashMovesRefuseControlCharactersAndCarryNamesAsBytes)
{
    writeFile(home.file("Documents/letter.txt"), 100);
    writeFile(home.file("cache/x"), 100);
    // The text names a missing item below "cache"; its bytes, which end at the NUL, name the Documents folder.
    const QString forged = home.file("cache/x/..") + QChar(0) + "/../Documents";
    const auto refused = run(QuickWinAction::moveToTrash({forged, home.file("cache/x\n")}));
    EXPECT_EQ(refused.status, ActionReceiptStatus::failed);
    EXPECT_EQ(refused.totalImpact.itemsFailed, 2);
    EXPECT_TRUE(QFileInfo::exists(home.file("Documents/letter.txt")));
    EXPECT_TRUE(QFileInfo::exists(home.file("cache/x")));

    // A cache entry whose name is not valid text goes to the Trash like any other.
    const QString folder = makeCache("/.gradle/caches", 1, 100);
    const QByteArray odd = QFile::encodeName(folder) + "/odd\xff";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    const auto r = run(QuickWinAction::cleanCache("gradle_cache"));
    EXPECT_EQ(r.status, ActionReceiptStatus::success);
    EXPECT_EQ(r.totalImpact.itemsFailed, 0);
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    ::rmdir((QFile::encodeName(trash) + "/odd\xff").constData());
}

TEST_F(CleanupExecution, QuitRefusesIdsWithControlCharacters)
{
    workspace.setRunningApplications({WorkspaceApplication{11, QStringLiteral("Ed"), QStringLiteral("org.ed\n"), {}}});
    EXPECT_EQ(run(QuickWinAction::quitApp("org.ed\n", "Ed")).status, ActionReceiptStatus::failed);
    EXPECT_TRUE(terminator.requested().empty());
}

TEST_F(CleanupExecution, QuitAsksOnlyTheFirstInstance)
{
    workspace.setRunningApplications({WorkspaceApplication{11, QStringLiteral("Ed"), QStringLiteral("org.ed"), {}},
                                      WorkspaceApplication{12, QStringLiteral("Ed"), QStringLiteral("org.ed"), {}}});
    const auto ok = run(QuickWinAction::quitApp("org.ed", "Ed"));
    EXPECT_EQ(ok.status, ActionReceiptStatus::success);
    EXPECT_EQ(terminator.requested(), std::vector<qint32>{11});
    EXPECT_EQ(ok.itemsAffected[0].name, "Ed");
    EXPECT_FALSE(ok.undoAvailable);
    EXPECT_FALSE(ok.undoExpiresAt);

    const auto notRunning = run(QuickWinAction::quitApp("org.other", "Other"));
    EXPECT_EQ(notRunning.status, ActionReceiptStatus::failed);
    EXPECT_EQ(notRunning.itemsAffected[0].status, ReceiptItemStatus::failed);
    EXPECT_EQ(notRunning.totalImpact.itemsFailed, 1);

    terminator.setAccepts(false);
    EXPECT_EQ(run(QuickWinAction::quitApp("org.ed", "Ed")).status, ActionReceiptStatus::failed);
}

TEST_F(CleanupExecution, QuitGoesToTheNamedPidAndNeverToThisApplication)
{
    const qint32 self = qint32(QCoreApplication::applicationPid());
    workspace.setRunningApplications({WorkspaceApplication{11, QStringLiteral("Ed"), QStringLiteral("org.ed"), {}},
                                      WorkspaceApplication{12, QStringLiteral("Ed"), QStringLiteral("org.ed"), {}},
                                      WorkspaceApplication{self, QStringLiteral("Us"), QStringLiteral("org.us"), {}},
                                      WorkspaceApplication{77, QStringLiteral("Us"), QStringLiteral("org.self"), {}}});
    QuickWinServices s = services();
    s.ownBundleId = QStringLiteral("org.self");
    s.ownPid = 55;
    QuickWinEngine guarded(s);
    struct Case {
        const char* bundleId;
        std::optional<qint32> pid;
        std::vector<qint32> signalled;
    };
    const Case cases[] = {
        {"org.ed", 12, {12}},  // the confirmed instance, not the first one
        {"org.ed", 13, {}},    // that pid no longer runs the application
        {"org.ed", 0, {}},     // would address a process group
        {"org.us", self, {}},  // this process
        {"org.ed", 55, {}},    // this application's pid
        {"org.self", 77, {}},  // this application's desktop id
        {"org.self", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        FakeApplicationTerminator fresh;
        QuickWinServices cs = s;
        cs.terminator = &fresh;
        QuickWinEngine engine(cs);
        EXPECT_EQ(engine.quitApp(QString::fromLatin1(c.bundleId), c.pid), !c.signalled.empty()) << c.bundleId;
        EXPECT_EQ(fresh.requested(), c.signalled) << c.bundleId;
    }

    // A quick win carries the pid it was made for.
    const auto receipt = run(QuickWinAction::quitApp("org.ed", "Ed", 12));
    EXPECT_EQ(receipt.status, ActionReceiptStatus::success);
    EXPECT_EQ(terminator.requested(), std::vector<qint32>{12});
}

// The system's terminator sees a process it asked to end go: a child that ends on SIGTERM is reported gone, one that
// ignores it is not (the wait gives up), and a pid that no longer runs counts as gone.
TEST(SystemTerminator, WaitsForTheProcessItAskedToEnd)
{
    ApplicationTerminating& terminator = systemApplicationTerminator();
    QProcess obeys;
    obeys.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 30")});
    ASSERT_TRUE(obeys.waitForStarted());
    QProcess ignores;
    ignores.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo ready; while :; do sleep 1; done")});
    ASSERT_TRUE(ignores.waitForStarted());
    ASSERT_TRUE(ignores.waitForReadyRead(5000));  // the trap is set

    EXPECT_FALSE(terminator.waitForEnd(qint32(obeys.processId()), 50)) << "it still runs";
    ASSERT_TRUE(terminator.requestTermination(qint32(obeys.processId())));
    EXPECT_TRUE(terminator.waitForEnd(qint32(obeys.processId()), 10000));
    ASSERT_TRUE(terminator.requestTermination(qint32(ignores.processId())));
    EXPECT_FALSE(terminator.waitForEnd(qint32(ignores.processId()), 200));

    const qint32 ended = qint32(obeys.processId());
    ASSERT_TRUE(obeys.waitForFinished(5000));
    EXPECT_TRUE(terminator.waitForEnd(ended, 0)) << "reaped: no such process";
    EXPECT_FALSE(terminator.waitForEnd(0, 0));
    ignores.kill();
    ignores.waitForFinished(5000);
}

TEST_F(CleanupExecution, QuitSendsNothingWhenThePidWasReusedBeforeTheSignal)
{
    // The terminator holds the process and asks again: by then pid 12 runs something else.
    struct ReusingTerminator final : ApplicationTerminating {
        FakeWorkspace* workspace;
        std::vector<qint32> sent;
        bool requestTermination(qint32 pid, const std::function<bool()>& stillSame) override
        {
            workspace->setRunningApplications(
                {WorkspaceApplication{pid, QStringLiteral("Other"), QStringLiteral("org.other"), {}}});
            if (stillSame && !stillSame()) return false;
            sent.push_back(pid);
            return true;
        }
        bool waitForEnd(qint32, int) override { return false; }
    } reusing;
    reusing.workspace = &workspace;
    workspace.setRunningApplications({WorkspaceApplication{12, QStringLiteral("Ed"), QStringLiteral("org.ed"), {}}});
    QuickWinServices s = services();
    s.terminator = &reusing;
    QuickWinEngine engine(s);
    EXPECT_FALSE(engine.quitApp(QStringLiteral("org.ed"), 12));
    EXPECT_TRUE(reusing.sent.empty());
}

TEST_F(CleanupExecution, OpenAndRevealSayWhatReallyHappened)
{
    const auto settings = run(QuickWinAction::openSystemPreference("network"));
    EXPECT_EQ(settings.status, ActionReceiptStatus::failed);
    ASSERT_EQ(settings.itemsAffected.size(), 1u);
    EXPECT_EQ(settings.itemsAffected[0].name, "Network Settings");
    EXPECT_EQ(settings.itemsAffected[0].status, ReceiptItemStatus::failed);
    for (const char* id : {"open_activity_monitor", "open_storage_management", "something_else"})
        EXPECT_EQ(run(QuickWinAction::custom(id, "handler")).status, ActionReceiptStatus::failed) << id;
    EXPECT_FALSE(engine.openBatterySettings());

    // Where the desktop has its own settings page and system monitor, the network pane, the battery settings
    // and the activity monitor open them.
    test::FakeDesktopTools tools;
    tools.installed = {DesktopTool::networkSettings, DesktopTool::powerSettings, DesktopTool::systemMonitor};
    QuickWinServices withTools = services();
    withTools.desktopTools = &tools;
    QuickWinEngine desktop(withTools);
    const auto opened = awaitTask(desktop.execute(win(QuickWinAction::openSystemPreference("network"))));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->status, ActionReceiptStatus::success);
    EXPECT_TRUE(desktop.openBatterySettings());
    const auto monitor = awaitTask(desktop.execute(win(QuickWinAction::custom("open_activity_monitor", "handler"))));
    ASSERT_TRUE(monitor.has_value());
    EXPECT_EQ(monitor->status, ActionReceiptStatus::success);
    EXPECT_FALSE(desktop.openStorageManagement());  // no disk usage analyser installed
    tools.installed.insert(DesktopTool::diskUsage);
    EXPECT_TRUE(desktop.openStorageManagement());
    EXPECT_EQ(tools.opened, (std::vector{DesktopTool::networkSettings, DesktopTool::powerSettings,
                                         DesktopTool::systemMonitor, DesktopTool::diskUsage}));

    const auto shown = run(QuickWinAction::revealInFinder(home.file("folder")));
    EXPECT_EQ(shown.status, ActionReceiptStatus::success);
    EXPECT_EQ(shown.itemsAffected[0].name, "folder");
    EXPECT_EQ(shown.itemsAffected[0].path, home.file("folder"));
    EXPECT_EQ(revealer.revealed(), QStringList{home.file("folder")});
    revealer.setResult(false);
    EXPECT_EQ(run(QuickWinAction::revealInFinder(home.file("folder"))).status, ActionReceiptStatus::failed);
}

TEST_F(CleanupExecution, CleanCacheCountsWhatWentToTheTrash)
{
    const QString folder = makeCache("/.gradle/caches", 3, 8000);
    const qint64 before = QuickWinEngine::directorySize(folder);
    const auto r = run(QuickWinAction::cleanCache("gradle_cache"));
    EXPECT_EQ(r.status, ActionReceiptStatus::success);
    ASSERT_EQ(r.itemsAffected.size(), 1u);
    EXPECT_EQ(r.itemsAffected[0].sizeBytes, before);
    EXPECT_EQ(r.totalImpact.bytesFreed, before);
    EXPECT_TRUE(r.undoAvailable);
    EXPECT_TRUE(QFileInfo(folder).isDir());  // the folder stays, its entries are gone
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    const QString npm = makeCache("/.npm/_cacache", 2, 100);
    auto clean = awaitTask(engine.cleanCache("npm_cache"));
    ASSERT_TRUE(clean);
    EXPECT_GT(*clean, 0);
    EXPECT_FALSE(QFileInfo::exists(npm));  // the npm folder itself goes

    // Missing, unknown, empty, and a tool whose cache does not exist on Linux even where its macOS folder does.
    makeCache("/Library/Developer/Xcode/DerivedData", 2, 100);
    for (const char* tool : {"npm_cache", "pip_cache", "gradle_cache", "xcode_derived_data"}) {
        const auto none = run(QuickWinAction::cleanCache(tool));
        EXPECT_EQ(none.status, ActionReceiptStatus::failed) << tool;
        ASSERT_EQ(none.itemsAffected.size(), 1u);
        EXPECT_EQ(none.itemsAffected[0].status, ReceiptItemStatus::skipped);
        EXPECT_EQ(none.itemsAffected[0].sizeBytes, 0);
        EXPECT_EQ(none.totalImpact.itemsSkipped, 1);
        EXPECT_FALSE(none.undoAvailable);
    }
}

// One entry of the cache cannot be moved (immutable: not even root may rename it). The others go to the Trash;
// the receipt says so and counts only the bytes that really moved.
TEST_F(CleanupExecution, CleanCacheThatMovesSomeEntriesIsAPartialSuccess)
{
    const QString folder = makeCache("/.cache/Homebrew", 3, 8000);
    const QString stuck = folder + "/e1";
    if (!setImmutable(stuck, true)) GTEST_SKIP() << "the file system has no immutable attribute";
    const qint64 stuckBytes = QuickWinEngine::directorySize(stuck);
    const qint64 before = QuickWinEngine::directorySize(folder);
    const auto r = run(QuickWinAction::cleanCache("homebrew_cache"));
    ASSERT_TRUE(setImmutable(stuck, false));
    EXPECT_EQ(r.status, ActionReceiptStatus::partialSuccess);
    EXPECT_EQ(r.totalImpact.bytesFreed, before - stuckBytes);
    EXPECT_EQ(r.totalImpact.itemsFailed, 1);
    // What moved, then the entry that stayed, named with why: the job and the receipt can say which.
    ASSERT_EQ(r.itemsAffected.size(), 2u);
    EXPECT_EQ(r.itemsAffected[0].sizeBytes, before - stuckBytes);
    EXPECT_EQ(r.itemsAffected[1].status, ReceiptItemStatus::failed);
    EXPECT_EQ(r.itemsAffected[1].name, QStringLiteral("e1"));
    EXPECT_TRUE(r.itemsAffected[1].reason.has_value());
    EXPECT_TRUE(jobFailureReason(r)->contains(QStringLiteral("e1 (")));
    EXPECT_TRUE(r.undoAvailable);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"e1"});

    const CacheCleanOutcome again = [&] {
        EXPECT_TRUE(setImmutable(stuck, true));
        const CacheCleanOutcome o = engine.cleanCacheNow("homebrew_cache");
        EXPECT_TRUE(setImmutable(stuck, false));
        return o;
    }();
    EXPECT_EQ(again.movedCount, 0);
    EXPECT_EQ(again.failedCount, 1);
    EXPECT_EQ(again.bytesMoved, 0);
}

TEST_F(CleanupExecution, ResultsComeBackInCallOrder)
{
    makeCache("/.cache/Homebrew", 40, 4000);
    std::vector<int> order;
    auto slow = spawn(engine.execute(win(QuickWinAction::cleanCache("homebrew_cache"))));
    auto fast = spawn(engine.execute(win(QuickWinAction::custom("x", ""))));
    slow.onFinished([&order] { order.push_back(1); });
    fast.onFinished([&order] { order.push_back(2); });
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }, 20000));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// A tool's cache is cleaned where the tool keeps it on this machine, and only inside the home folder: a variable
// or a link that leads elsewhere leaves that folder alone.
TEST_F(CleanupExecution, CacheFoldersFollowTheToolsAndStayInsideTheHomeFolder)
{
    TempDir outside;
    ASSERT_TRUE(QDir().mkpath(outside.file("gradle/caches")));
    ASSERT_TRUE(QDir().mkpath(home.file("elsewhere")));
    ASSERT_TRUE(QFile::link(outside.path(), home.file("linked")));
    PathEnvironment movedCache;
    movedCache.home = home.path();
    movedCache.xdgCacheHome = home.file("xdg-cache");
    PathEnvironment cacheOutside;
    cacheOutside.home = home.path();
    cacheOutside.xdgCacheHome = outside.path();
    PathEnvironment defaults;
    defaults.home = home.path();
    const struct {
        const char* name;
        const char* toolId;
        PathEnvironment xdg;
        std::map<QString, QString> variables;
        QString expected;
    } rows[] = {
        {"defaults", "gradle_cache", defaults, {}, home.file(".gradle/caches")},
        {"variable inside home",
         "gradle_cache",
         defaults,
         {{"GRADLE_USER_HOME", home.file("elsewhere")}},
         home.file("elsewhere/caches")},
        {"variable outside home", "gradle_cache", defaults, {{"GRADLE_USER_HOME", outside.file("gradle")}}, ""},
        {"variable through a link out of home",
         "gradle_cache",
         defaults,
         {{"GRADLE_USER_HOME", home.file("linked/gradle")}},
         ""},
        {"XDG_CACHE_HOME", "homebrew_cache", movedCache, {}, home.file("xdg-cache/Homebrew")},
        {"XDG_CACHE_HOME outside home", "homebrew_cache", cacheOutside, {}, ""},
        {"npm's own variable",
         "npm_cache",
         defaults,
         {{"npm_config_cache", home.file("npm")}},
         home.file("npm/_cacache")},
        {"no such cache on Linux", "xcode_derived_data", defaults, {}, ""},
    };
    for (const auto& row : rows) {
        QuickWinServices s = services();
        s.tools = ToolEnvironment(Paths(row.xdg), row.variables);
        EXPECT_EQ(QuickWinEngine(s).cacheFolderPath(row.toolId), row.expected) << row.name;
    }

    // Cleaning with GRADLE_USER_HOME outside the home folder moves nothing there.
    writeFile(outside.file("gradle/caches/e0/data.bin"), 100);
    QuickWinServices s = services();
    s.tools = ToolEnvironment(Paths(defaults), {{"GRADLE_USER_HOME", outside.file("gradle")}});
    QuickWinEngine guarded(s);
    EXPECT_EQ(guarded.cleanCacheNow("gradle_cache").movedCount, 0);
    EXPECT_TRUE(QFileInfo::exists(outside.file("gradle/caches/e0/data.bin")));
}

// Emptied entry by entry, a cache folder keeps the user's own places that lie in it (a data home set below it, and
// the folder that holds it); its other entries go to the Trash.
TEST_F(CleanupExecution, EmptyingACacheKeepsTheUsersPlacesInsideIt)
{
    const QString folder = makeCache("/.cache/Homebrew", 2, 4000);
    writeFile(folder + "/data/share/evolution/mail/inbox", 3000);
    PathEnvironment xdg;
    xdg.home = home.path();
    xdg.xdgDataHome = folder + "/data/share";
    const CacheCleanOutcome outcome =
        moveCacheEntriesToTrash(folder, home.path(), KeptFolders(UserPlaces(ToolEnvironment(Paths(xdg)))));
    EXPECT_EQ(outcome.movedCount, 2);
    EXPECT_EQ(outcome.keptCount, 1);
    EXPECT_EQ(outcome.failedCount, 0);
    EXPECT_TRUE(QFileInfo::exists(folder + "/data/share/evolution/mail/inbox"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"data"});
}

// What the job list says of a receipt: nothing for one without failures, else how much failed and the first names.
TEST(CleanupReceipts, JobFailureReasonOfAReceipt)
{
    const auto receipt = [](ActionReceiptStatus status, std::vector<ReceiptItemStatus> items) {
        ActionReceipt r;
        r.status = status;
        int n = 0;
        for (const ReceiptItemStatus s : items) {
            ReceiptItem item;
            item.name = QStringLiteral("item%1").arg(++n);
            item.status = s;
            r.itemsAffected.push_back(item);
            if (s == ReceiptItemStatus::failed) ++r.totalImpact.itemsFailed;
        }
        return r;
    };
    using S = ReceiptItemStatus;
    using A = ActionReceiptStatus;
    const struct {
        ActionReceipt receipt;
        std::optional<QString> reason;
    } cases[] = {
        {receipt(A::success, {S::processed, S::processed}), std::nullopt},
        {receipt(A::failed, {S::failed}), QStringLiteral("Nothing done: the item failed: item1")},
        {receipt(A::failed, {S::failed, S::failed}), QStringLiteral("Nothing done: all 2 items failed: item1; item2")},
        {receipt(A::partialSuccess, {S::processed, S::failed, S::processed}),
         QStringLiteral("Partly done: 1 of 3 items failed: item2")},
        // A receipt that says it succeeded while an item failed is no success.
        {receipt(A::success, {S::failed, S::processed}), QStringLiteral("Partly done: 1 of 2 items failed: item1")},
        {receipt(A::failed, {S::failed, S::failed, S::failed, S::failed}),
         QStringLiteral("Nothing done: all 4 items failed: item1; item2; item3; …")},
    };
    for (const auto& c : cases) EXPECT_EQ(jobFailureReason(c.receipt), c.reason);
    // Each failed item is named with why it stayed.
    ActionReceipt withReason = receipt(A::partialSuccess, {S::processed, S::failed});
    withReason.itemsAffected[1].reason = QStringLiteral("The item is no longer there");
    EXPECT_EQ(jobFailureReason(withReason),
              QStringLiteral("Partly done: 1 of 2 items failed: item2 (The item is no longer there)"));
}
