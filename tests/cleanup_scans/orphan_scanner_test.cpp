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

// A folder of ~/.var/app is judged only when its name is an application id: at least three pieces.
TEST(OrphanScannerNames, ApplicationIdsFromFolderNames)
{
    const struct {
        const char* name;
        std::optional<QString> id;
    } rows[] = {
        {"com.example.app", "com.example.app"},
        {"org.gnome.TextEditor.Devel", "org.gnome.TextEditor.Devel"},
        {"com.logitech.hub.log", "com.logitech.hub.log"},  // no piece of the name is taken off
        {"example.app", std::nullopt},
        {"example", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(OrphanScanner::applicationIdOf(row.name), row.id) << row.name;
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

// A Linux fixture home: the XDG folders, ~/.var/app and ~/snap below it, the package systems' records beside it.
class OrphanScannerTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    FakeWorkspace workspace;
    FakeCommandRunner runner;
    test::RecordingTrash trash{dir.file("trash")};
    OrphanScannerEnvironment env;
    std::unique_ptr<OrphanScanner> scanner;

    QString home() const { return dir.file("home"); }
    QString at(const QString& relative) const { return home() + "/" + relative; }

    void SetUp() override
    {
        test::useLinuxFixtureHome(env, home(), dir.file("root"));
        env.workspace = &workspace;
        env.runner = &runner;
        env.trash = &trash;
        env.logger = &logger;
        scanner = std::make_unique<OrphanScanner>(env);
        QDir().mkpath(home());
    }
};

TEST_F(OrphanScannerTest, InstalledSetCountsBothSpellings)
{
    test::makePackageSystemsReadable(env, {"org.flat.Live"});
    workspace.setRunningApplications({running("com.running.app"), running("com.vendor.Tool")});
    const QSet<QString> set = scanner->installedBundleIds();
    EXPECT_EQ(set, QSet<QString>({"com.vendor.tool", "com.vendor.Tool", "org.flat.live", "org.flat.Live",
                                  "com.running.app"}));
}

TEST_F(OrphanScannerTest, ClassifiesMeasuresAndReports)
{
    test::writeDpkgRecords(env, "Package: editor\nStatus: install ok installed\n",
                           "2024-01-02 10:00:01 remove gone:amd64 1.0 <none>\n");
    test::makePackageSystemsReadable(env, {"org.flat.Live"});
    // com.example.album comes first among the vendor's programs: a helper is told by its suffix, not the vendor.
    workspace.setRunningApplications({running("com.example.editor"), running("com.example.album"),
                                      running("com.vendor.tool"), running("com.ms.excel"), running("com.running.app")});

    const QByteArray k2(2048, 'x');
    writeBytes(at(".local/share/editor/data"), k2);  // dpkg: installed
    writeBytes(at(".local/share/gone/data"), k2);    // dpkg: removed
    runner.scriptProcess("/usr/bin/du", {"-sk", "--", at(".local/share/gone")},
                         FakeCommandRunner::result("4\t" + at(".local/share/gone") + "\n"));
    writeBytes(at(".config/gone/gonerc"), k2);
    writeBytes(at(".cache/gone/thumbs"), k2);
    writeBytes(at(".var/app/com.example.editor.Helper/data"), k2);
    writeBytes(at(".var/app/com.example.editor.Sidecar/data"), k2);
    writeBytes(at(".var/app/com.microsoft.word/data"), k2);
    writeBytes(at(".var/app/ORG.FREEDESKTOP.Platform.GL.default/data"), k2);  // a runtime, whatever its case
    writeBytes(at(".var/app/org.kde.Platform/data"), k2);
    writeBytes(at(".var/app/com.vendor.tool/data"), k2);
    writeBytes(at(".var/app/com.running.app/data"), k2);
    writeBytes(at(".var/app/com.small.thing/data"), QByteArray(1023, 'x'));
    writeBytes(at(".var/app/com.exact.size/data"), QByteArray(1024, 'x'));
    writeBytes(at(".var/app/org.mine.secret/data"), k2);
    writeBytes(at(".var/app/org.flat.Live/data"), k2);
    writeBytes(at(".var/app/io.other.Gone/data"), k2);
    // The folder's own date, not its content's, dates the item.
    const QDateTime dated(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC);
    test::setModified(at(".var/app/io.other.Gone"), dated);

    std::vector<std::pair<int, int>> progress;
    OrphanScanExtras extras{{"org.mine."}, {".Sidecar"}};
    ASSERT_TRUE(scanner->tryBeginScan());
    const OrphanScanResult r = scanner->scanCore(
        LeftoverScanMode::orphansOnly, [&](int d, int t) { progress.emplace_back(d, t); }, extras);
    scanner->endScan();

    std::map<QString, OrphanLeftover> byPath;
    for (const auto& l : r.allLeftovers) byPath[l.path] = l;
    auto verdict = [&](const QString& relative) -> std::optional<OrphanClassification> {
        auto it = byPath.find(at(relative));
        if (it == byPath.end()) return std::nullopt;
        return it->second.classification;
    };
    using C = OrphanClassification;
    EXPECT_EQ(verdict(".local/share/editor"), C::activeApp());
    EXPECT_EQ(verdict(".local/share/gone"), C::confirmedOrphan());
    EXPECT_EQ(byPath[at(".local/share/gone")].sizeBytes, 4096);    // du's KiB x 1024
    EXPECT_EQ(byPath[at(".local/share/editor")].sizeBytes, 2048);  // fallback: st_size sum
    EXPECT_EQ(verdict(".config/gone"), C::confirmedOrphan());
    EXPECT_EQ(verdict(".cache/gone"), C::confirmedOrphan());
    EXPECT_EQ(verdict(".var/app/com.example.editor.Helper"), C::helperOfInstalledApp("com.example.editor"));
    EXPECT_EQ(verdict(".var/app/com.example.editor.Sidecar"), C::helperOfInstalledApp("com.example.editor"));
    EXPECT_EQ(verdict(".var/app/com.microsoft.word"), C::helperOfInstalledApp("com.ms.excel"));
    EXPECT_FALSE(verdict(".var/app/ORG.FREEDESKTOP.Platform.GL.default"));
    EXPECT_FALSE(verdict(".var/app/org.kde.Platform"));
    EXPECT_FALSE(verdict(".var/app/org.mine.secret"));
    EXPECT_EQ(verdict(".var/app/com.vendor.tool"), C::activeApp());
    EXPECT_EQ(verdict(".var/app/com.running.app"), C::activeApp());
    EXPECT_FALSE(verdict(".var/app/com.small.thing"));
    EXPECT_EQ(verdict(".var/app/com.exact.size"), C::confirmedOrphan());
    EXPECT_EQ(verdict(".var/app/org.flat.Live"), C::activeApp());
    EXPECT_EQ(verdict(".var/app/io.other.Gone"), C::confirmedOrphan());
    EXPECT_EQ(byPath[at(".var/app/io.other.Gone")].locationType, L::containers);
    EXPECT_EQ(byPath[at(".var/app/io.other.Gone")].lastModified, dated);

    const OrphanLeftover& gone = byPath[at(".local/share/gone")];
    EXPECT_TRUE(gone.id.startsWith("Application Support-gone-"));
    EXPECT_EQ(gone.locationType, L::applicationSupport);
    EXPECT_EQ(byPath[at(".config/gone")].locationType, L::preferences);
    EXPECT_EQ(byPath[at(".cache/gone")].locationType, L::caches);
    EXPECT_EQ(gone.installStatus, AppInstallStatus::notInstalled);
    EXPECT_TRUE(gone.lastModified.has_value());
    EXPECT_EQ(byPath[at(".var/app/com.example.editor.Helper")].installStatus, AppInstallStatus::notInstalled);
    EXPECT_EQ(r.scannedLocations, 4);
    EXPECT_EQ(r.installedAppCount, 7);
    qint64 total = 0;
    for (const auto& l : r.allLeftovers) total += l.sizeBytes;
    EXPECT_EQ(r.totalSize, total);
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress.front(), std::make_pair(1, 4));
    EXPECT_EQ(progress.back(), std::make_pair(4, 4));
    EXPECT_EQ(runner.calls().front().timeout, std::optional<double>(15.0));

    // Without the user's additions the scan follows the built-in tables alone.
    const OrphanScanResult plain = scanner->scanCore(LeftoverScanMode::orphansOnly, {}, {});
    bool sawSecret = false;
    for (const auto& l : plain.allLeftovers) sawSecret |= l.bundleId == "org.mine.secret";
    EXPECT_TRUE(sawSecret);
}

TEST_F(OrphanScannerTest, EmptyHomeCancellationAndBusyScanner)
{
    const OrphanScanResult empty = scanner->scanCore(LeftoverScanMode::allData, {}, {});
    EXPECT_TRUE(empty.allLeftovers.empty());
    EXPECT_EQ(empty.totalSize, 0);
    EXPECT_EQ(empty.scannedLocations, 4);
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
    EXPECT_EQ(ran->scannedLocations, 4);
    EXPECT_FALSE(scanner->isScanning());
}

TEST_F(OrphanScannerTest, TrashCountsEachOutcome)
{
    writeBytes(at(".cache/gone/x"), QByteArray(2048, 'x'));
    OrphanLeftover there;
    there.path = at(".cache/gone");
    OrphanLeftover missing;
    missing.path = at(".cache/never-there");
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
