#include "cleanup/leftovers/orphan_scanner.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/file_identity.h"
#include "platform/path_text.h"
#include "tests/cleanup_scans/scan_test_util.h"
#include "tests/support/fake_command_runner.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using L = LeftoverLocationType;
using test::writeBytes;

TEST(OrphanScannerNames, BundleIdsFromEntryNames)
{
    const struct {
        const char* name;
        L location;
        std::optional<QString> id;
    } rows[] = {
        {"com.example.app", L::applicationSupport, "com.example.app"},
        {"example.app", L::caches, std::nullopt},
        {"com.example.app.plist", L::preferences, "com.example.app"},
        {"com.example.app.plist.bak", L::preferences, std::nullopt},
        {"example.app.plist", L::preferences, std::nullopt},
        {"com.example.app.savedState", L::savedState, "com.example.app"},
        {"example.app.savedState", L::savedState, std::nullopt},
        {"com.example.app.binarycookies", L::httpStorages, "com.example.app"},
        {"com.example.app", L::httpStorages, "com.example.app"},
        {"com.example.app.log", L::logs, "com.example.app"},
        {"com.logitech.hub.log", L::logs, "com.logitech.hub"},  // a ".log" inside the id stays
        {"com.example.app", L::logs, "com.example.app"},
        {"example.log", L::logs, std::nullopt},
        {"com.example.app.crash", L::crashReporter, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(OrphanScanner::extractBundleId(row.name, row.location), row.id) << row.name;
    EXPECT_EQ(OrphanScanner::helperAppSuffixes().size(), 33);
    EXPECT_TRUE(OrphanScanner::excludedPrefixes().contains("org.freedesktop."));
    EXPECT_TRUE(OrphanScanner::excludedPrefixes().filter("apple", Qt::CaseInsensitive).isEmpty());
}

WorkspaceApplication running(const char* id)
{
    WorkspaceApplication app;
    app.bundleIdentifier = QString::fromLatin1(id);
    return app;
}

class OrphanScannerTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    FakeWorkspace workspace;
    FakeCommandRunner runner;
    test::RecordingTrash trash{dir.file("trash")};
    std::unique_ptr<OrphanScanner> scanner;

    QString home() const { return dir.file("home"); }
    QString lib(L location, const QString& name) const { return leftoverLocationPath(location, home()) + "/" + name; }

    void SetUp() override
    {
        OrphanScannerEnvironment env;
        env.home = home();
        env.packages.flatpakUserInstallation = dir.file("flatpak");
        env.flatpakDataFolder = home() + "/.var/app";
        env.workspace = &workspace;
        env.runner = &runner;
        env.trash = &trash;
        env.logger = &logger;
        scanner = std::make_unique<OrphanScanner>(env);
        QDir().mkpath(home() + "/Library");
    }
};

TEST_F(OrphanScannerTest, InstalledSetCountsBothSpellings)
{
    QDir().mkpath(dir.file("flatpak/app/org.flat.Live"));
    workspace.setRunningApplications({running("com.running.app"), running("com.vendor.Tool")});
    const QSet<QString> set = scanner->installedBundleIds();
    EXPECT_EQ(set, QSet<QString>({"com.vendor.tool", "com.vendor.Tool", "org.flat.live", "org.flat.Live",
                                  "com.running.app"}));
}

TEST_F(OrphanScannerTest, ClassifiesMeasuresAndReports)
{
    QDir().mkpath(dir.file("flatpak/app/org.flat.Live"));
    workspace.setRunningApplications({running("com.example.editor"), running("com.vendor.tool"),
                                      running("com.ms.excel"), running("com.running.app")});

    const QByteArray k2(2048, 'x');
    writeBytes(lib(L::applicationSupport, "com.example.editor/data"), k2);
    writeBytes(lib(L::applicationSupport, "com.gone.app/data"), k2);
    runner.scriptProcess("/usr/bin/du", {"-sk", "--", lib(L::applicationSupport, "com.gone.app")},
                         FakeCommandRunner::result("4\t" + lib(L::applicationSupport, "com.gone.app") + "\n"));
    writeBytes(lib(L::preferences, "com.gone.app.plist"), k2);
    writeBytes(lib(L::caches, "com.example.editor.Helper"), k2);
    writeBytes(lib(L::caches, "com.example.editor.Sidecar"), k2);
    writeBytes(lib(L::caches, "com.microsoft.word"), k2);
    writeBytes(lib(L::caches, "COM.APPLE.Safari"), k2);
    writeBytes(lib(L::caches, "com.apple.dt.Xcode"), k2);
    writeBytes(lib(L::caches, "com.vendor.tool"), k2);
    writeBytes(lib(L::caches, "com.running.app"), k2);
    writeBytes(lib(L::caches, "com.small.thing"), QByteArray(1023, 'x'));
    writeBytes(lib(L::caches, "com.exact.size"), QByteArray(1024, 'x'));
    writeBytes(lib(L::caches, "org.mine.secret"), k2);
    writeBytes(lib(L::crashReporter, "com.gone.app.crash"), k2);
    writeBytes(home() + "/.var/app/org.flat.Live/data", k2);
    writeBytes(home() + "/.var/app/io.other.Gone/data", k2);
    writeBytes(home() + "/.var/app/org.freedesktop.Platform.GL.default/data", k2);  // a runtime, never an app
    writeBytes(home() + "/.var/app/org.kde.Platform/data", k2);

    std::vector<std::pair<int, int>> progress;
    OrphanScanExtras extras{{"org.mine."}, {".Sidecar"}};
    ASSERT_TRUE(scanner->tryBeginScan());
    const OrphanScanResult r = scanner->scanCore(
        LeftoverScanMode::orphansOnly, [&](int d, int t) { progress.emplace_back(d, t); }, extras);
    scanner->endScan();

    std::map<QString, OrphanLeftover> byPath;
    for (const auto& l : r.allLeftovers) byPath[l.path] = l;
    auto verdict = [&](const QString& path) -> std::optional<OrphanClassification> {
        auto it = byPath.find(path);
        if (it == byPath.end()) return std::nullopt;
        return it->second.classification;
    };
    using C = OrphanClassification;
    EXPECT_EQ(verdict(lib(L::applicationSupport, "com.example.editor")), C::activeApp());
    EXPECT_EQ(verdict(lib(L::applicationSupport, "com.gone.app")), C::confirmedOrphan());
    EXPECT_EQ(byPath[lib(L::applicationSupport, "com.gone.app")].sizeBytes, 4096);        // du's KiB x 1024
    EXPECT_EQ(byPath[lib(L::applicationSupport, "com.example.editor")].sizeBytes, 2048);  // fallback: st_size sum
    EXPECT_EQ(verdict(lib(L::preferences, "com.gone.app.plist")), C::confirmedOrphan());
    EXPECT_EQ(verdict(lib(L::caches, "com.example.editor.Helper")), C::helperOfInstalledApp("com.example.editor"));
    EXPECT_EQ(verdict(lib(L::caches, "com.example.editor.Sidecar")), C::helperOfInstalledApp("com.example.editor"));
    EXPECT_EQ(verdict(lib(L::caches, "com.microsoft.word")), C::helperOfInstalledApp("com.ms.excel"));
    EXPECT_FALSE(verdict(lib(L::caches, "COM.APPLE.Safari")));
    EXPECT_FALSE(verdict(lib(L::caches, "com.apple.dt.Xcode")));
    EXPECT_FALSE(verdict(lib(L::caches, "org.mine.secret")));
    EXPECT_EQ(verdict(lib(L::caches, "com.vendor.tool")), C::activeApp());
    EXPECT_EQ(verdict(lib(L::caches, "com.running.app")), C::activeApp());
    EXPECT_FALSE(verdict(lib(L::caches, "com.small.thing")));
    EXPECT_EQ(verdict(lib(L::caches, "com.exact.size")), C::confirmedOrphan());
    EXPECT_EQ(verdict(home() + "/.var/app/org.flat.Live"), C::activeApp());
    EXPECT_EQ(verdict(home() + "/.var/app/io.other.Gone"), C::confirmedOrphan());
    EXPECT_FALSE(verdict(home() + "/.var/app/org.freedesktop.Platform.GL.default"));
    EXPECT_FALSE(verdict(home() + "/.var/app/org.kde.Platform"));
    EXPECT_EQ(byPath[home() + "/.var/app/io.other.Gone"].locationType, L::containers);
    for (const auto& l : r.allLeftovers) EXPECT_NE(l.locationType, L::crashReporter);

    const OrphanLeftover& gone = byPath[lib(L::applicationSupport, "com.gone.app")];
    EXPECT_TRUE(gone.id.startsWith("Application Support-com.gone.app-"));
    EXPECT_EQ(gone.installStatus, AppInstallStatus::notInstalled);
    EXPECT_TRUE(gone.lastModified.has_value());
    EXPECT_EQ(byPath[lib(L::caches, "com.example.editor.Helper")].installStatus, AppInstallStatus::notInstalled);
    EXPECT_EQ(r.scannedLocations, 8);
    EXPECT_EQ(r.installedAppCount, 6);
    qint64 total = 0;
    for (const auto& l : r.allLeftovers) total += l.sizeBytes;
    EXPECT_EQ(r.totalSize, total);
    ASSERT_EQ(progress.size(), 8u);
    EXPECT_EQ(progress.front(), std::make_pair(1, 8));
    EXPECT_EQ(progress.back(), std::make_pair(8, 8));
    EXPECT_EQ(runner.calls().front().timeout, std::optional<double>(15.0));

    // Without the user's additions the scan follows the built-in tables alone.
    const OrphanScanResult plain = scanner->scanCore(LeftoverScanMode::orphansOnly, {}, {});
    bool sawSecret = false;
    for (const auto& l : plain.allLeftovers) sawSecret |= l.bundleId == "org.mine.secret";
    EXPECT_TRUE(sawSecret);
}

TEST_F(OrphanScannerTest, EmptyLibraryCancellationAndBusyScanner)
{
    const OrphanScanResult empty = scanner->scanCore(LeftoverScanMode::allData, {}, {});
    EXPECT_TRUE(empty.allLeftovers.empty());
    EXPECT_EQ(empty.totalSize, 0);
    EXPECT_EQ(empty.scannedLocations, 8);
    EXPECT_EQ(empty.mode, LeftoverScanMode::allData);

    ASSERT_TRUE(scanner->tryBeginScan());
    scanner->cancel();
    EXPECT_EQ(scanner->scanCore(LeftoverScanMode::orphansOnly, {}, {}).scannedLocations, 0);
    scanner->endScan();
    ASSERT_TRUE(scanner->tryBeginScan());
    const OrphanScanResult three = scanner->scanCore(LeftoverScanMode::orphansOnly,
                                                     [this](int done, int) {
                                                         if (done == 3) scanner->cancel();
                                                     },
                                                     {});
    EXPECT_EQ(three.scannedLocations, 3);

    // Busy: the second caller gets the empty result at once; the running scan is untouched.
    const auto refused = test::runTask(scanner->scan(LeftoverScanMode::orphansOnly, {}));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->scanDate, OrphanScanResult::empty().scanDate);
    EXPECT_TRUE(scanner->isScanning());
    scanner->endScan();
    const auto ran = test::runTask(scanner->scan(LeftoverScanMode::orphansOnly, {}));
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(ran->scannedLocations, 8);
    EXPECT_FALSE(scanner->isScanning());
}

TEST_F(OrphanScannerTest, TrashCountsEachOutcome)
{
    writeBytes(lib(L::caches, "com.gone.app/x"), QByteArray(2048, 'x'));
    OrphanLeftover there;
    there.path = lib(L::caches, "com.gone.app");
    OrphanLeftover missing;
    missing.path = lib(L::caches, "com.never.there");
    EXPECT_EQ(test::counts(scanner->trash({missing, there})), std::make_pair(1, 1));
    EXPECT_EQ(trash.moved(), QStringList({there.path}));
    EXPECT_EQ(test::counts(scanner->trash({})), std::make_pair(0, 0));
    const auto errors = logger.recentErrors(10);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Failed to trash orphan");
    int infos = 0;
    for (const auto& e : logger.recentLogs(100)) infos += e.message == "Trashed orphan";
    EXPECT_EQ(infos, 1);
}

// The scan saw ~/.config/fish; before the move, ~/.config is swapped for a link to ~/Documents, which has a "fish"
// of its own. Nothing of Documents moves, and the failure says why.
TEST_F(OrphanScannerTest, AParentSwappedForALinkAfterTheScanMovesNothingOfWhatItNowLeadsTo)
{
    writeBytes(home() + "/.config/fish/config.fish", QByteArray(2048, 'c'));
    writeBytes(home() + "/Documents/fish/notes.txt", QByteArray(2048, 'n'));
    OrphanLeftover item;
    item.path = home() + "/.config/fish";
    item.identity = identityOfPath(pathBytes(item.path));
    ASSERT_TRUE(item.identity.has_value());
    ASSERT_TRUE(QFile::rename(home() + "/.config", home() + "/.config.real"));
    ASSERT_TRUE(QFile::link(home() + "/Documents", home() + "/.config"));
    EXPECT_EQ(test::counts(scanner->trash({item})), std::make_pair(0, 1));
    EXPECT_TRUE(trash.moved().isEmpty());
    EXPECT_TRUE(QFile::exists(home() + "/Documents/fish/notes.txt"));
    // Another real folder in its place, with a "fish" that is not the one scanned: refused too.
    ASSERT_TRUE(QFile::remove(home() + "/.config"));
    writeBytes(home() + "/.config/fish/other.fish", QByteArray(2048, 'o'));
    EXPECT_EQ(test::counts(scanner->trash({item})), std::make_pair(0, 1));
    EXPECT_TRUE(trash.moved().isEmpty());
    const auto errors = logger.recentErrors(10);
    ASSERT_EQ(errors.size(), 2u);
    // The scan's own folder, back in place, moves.
    ASSERT_TRUE(QDir(home() + "/.config").removeRecursively());
    ASSERT_TRUE(QFile::rename(home() + "/.config.real", home() + "/.config"));
    EXPECT_EQ(test::counts(scanner->trash({item})), std::make_pair(1, 0));
}

// leftovers.json keeps each item's identity, and reads files written before it had one.
TEST(LeftoverIdentity, IsKeptInTheReportAndOptional)
{
    OrphanLeftover item;
    item.id = "caches-x-1";
    item.bundleId = "x";
    item.path = "/home/u/.cache/x";
    item.sizeBytes = 4096;
    item.identity = FileIdentity{2049, 1234567, 31};
    const QJsonObject json = item.toJson();
    EXPECT_EQ(json.value("identity").toString(), "2049:1234567:31");
    const auto back = OrphanLeftover::fromJson(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->identity, item.identity);
    QJsonObject old = json;
    old.remove("identity");
    const auto older = OrphanLeftover::fromJson(old);
    ASSERT_TRUE(older.has_value());
    EXPECT_FALSE(older->identity.has_value());
}

}  // namespace
}  // namespace tc
