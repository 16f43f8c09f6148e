// A new user's round trip in the temporary home, with the real desktop Trash: a duplicate scan of the quick
// folders, select all but kept, Move to Trash and the rescan; a leftover scan of a Linux fixture home with one
// orphan moved to the Trash.

#include "cleanup/duplicates/duplicate_finder.h"
#include "cleanup/duplicates/duplicate_store.h"
#include "cleanup/leftovers/leftover_store.h"
#include "cleanup/leftovers/orphan_scanner.h"
#include "core/logger.h"
#include "core/reports.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/cleanup_scans/scan_test_util.h"
#include "tests/support/manual_clock.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tc {
namespace {

using test::patterned;
using test::pumpUntil;
using test::writeBytes;

QStringList trashedNames()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files")
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST(DesktopTrashRoundTrip, DuplicatesInTheQuickFolders)
{
    const QString home = QDir::homePath();
    ASSERT_EQ(home, test::testHome());
    writeBytes(home + "/Documents/report.pdf", patterned(50000, 1));
    writeBytes(home + "/Downloads/report.pdf", patterned(50000, 1));
    writeBytes(home + "/Desktop/report copy.pdf", patterned(50000, 1));

    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    auto jobs = JobCenter::create(clock);
    ReportsFolder reports(home + "/reports-dup");
    SystemTrash trash;
    DuplicateFinder finder(logger, trash);
    DuplicateStoreEnvironment env{jobs.get(), &reports, &finder, &logger, &clock, {}, {}};
    DuplicateStore store(env);
    ASSERT_TRUE(pumpUntil([&] { return store.reportLoadFinished(); }));

    store.startScan();  // quick mode: Documents, Desktop, Downloads
    ASSERT_TRUE(test::waitDone(store.scanTask()));
    ASSERT_EQ(store.groups().size(), 1u);
    EXPECT_EQ(store.groups()[0].files.size(), 3u);
    store.selectAllButKept();
    EXPECT_EQ(store.selectedFiles().size(), 2u);
    store.requestDeletion();
    ASSERT_TRUE(test::waitDone(store.deletionTask()));
    ASSERT_TRUE(test::waitDone(store.scanTask()));
    EXPECT_TRUE(store.groups().empty());
    EXPECT_TRUE(QFile::exists(home + "/Documents/report.pdf"));
    EXPECT_FALSE(QFile::exists(home + "/Downloads/report.pdf"));
    EXPECT_FALSE(QFile::exists(home + "/Desktop/report copy.pdf"));
    EXPECT_TRUE(trashedNames().contains("report copy.pdf"));
    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info/report copy.pdf.trashinfo"));
}

TEST(DesktopTrashRoundTrip, OneOrphanOfALinuxFixtureHome)
{
    test::TempDir dir;
    const QString home = dir.file("home");
    writeBytes(home + "/.local/share/player/db", patterned(4096, 2));
    writeBytes(home + "/.config/player/playerrc", patterned(2048, 3));

    ManualClock clock;
    TesmirLogger logger(QString(), clock);
    auto jobs = JobCenter::create(clock);
    ReportsFolder reports(dir.file("reports"));
    UserDefaults defaults(dir.file("defaults.json"));
    SystemTrash trash;
    OrphanScannerEnvironment scanEnv;
    test::useLinuxFixtureHome(scanEnv, home, dir.file("root"));
    test::writeDpkgRecords(scanEnv, {}, "2024-05-01 09:00:00 purge player:amd64 1.2 <none>\n");
    scanEnv.trash = &trash;
    scanEnv.logger = &logger;
    OrphanScanner scanner(scanEnv);
    LeftoverStoreEnvironment env;
    env.jobs = jobs.get();
    env.reports = &reports;
    env.scanner = &scanner;
    env.logger = &logger;
    env.clock = &clock;
    env.defaults = &defaults;
    LeftoverStore store(env);
    ASSERT_TRUE(pumpUntil([&] { return store.reportLoadFinished(); }));

    store.startScan();
    ASSERT_TRUE(test::waitDone(store.scanTask()));
    ASSERT_EQ(store.scanResult()->allLeftovers.size(), 2u);
    // A removed program's data, not its cache: to review, moved once the stronger question is answered.
    EXPECT_TRUE(store.scanResult()->safeGroups().empty());
    const auto review = store.scanResult()->programDataGroups();
    ASSERT_EQ(review.size(), 1u);
    for (const OrphanLeftover& l : review[0].items)
        if (l.locationType == LeftoverLocationType::applicationSupport) store.toggleSelection(l);
    store.requestDeletion();
    ASSERT_TRUE(store.showRiskyDeletionConfirmation());
    store.setShowRiskyDeletionConfirmation(false);
    auto deletion = spawn(store.deleteSelected());
    ASSERT_TRUE(test::waitDone(deletion));
    ASSERT_TRUE(test::waitDone(store.scanTask()));
    EXPECT_EQ(store.scanResult()->allLeftovers.size(), 1u);
    EXPECT_FALSE(QFile::exists(home + "/.local/share/player"));
    EXPECT_TRUE(QFile::exists(home + "/.config/player/playerrc"));
}

}  // namespace
}  // namespace tc
