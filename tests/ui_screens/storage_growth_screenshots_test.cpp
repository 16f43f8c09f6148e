// Renders the growth, volumes and history screens with fixture data in both appearances when TC_SCREENSHOT_DIR
// names a folder (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "tests/support/screenshots.h"
#include "core/reports.h"
#include "ui/design/button.h"
#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/storage/storage_history_sheet.h"
#include "ui/screens/storage/volumes_view.h"

#include "tests/ui_screens/growth_fixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace tc {
namespace {

QString screenshotDir() { return qEnvironmentVariable("TC_SCREENSHOT_DIR"); }

void writeFile(const QString& path, int bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(bytes, 'x'));
}

template <class Pred> void waitFor(Pred pred) { ASSERT_TRUE(test::pumpUntil(pred, 20000)); }

TEST(GrowthScreenshots, RenderGrowth)
{
    const QString dir = screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            test::GrowthWorld world;
            StorageGrowthView view(world.growthEnvironment());
            view.resize(960, 1300);
            auto refresh = view.viewModel().refresh();
            waitFor([&] { return refresh.isDone(); });
            view.refreshNow();
            view.show();
            test::pumpFor(50);
            saveShot(&view, dir, "growth-collecting" + suffix);
            waitFor([&] { return !world.jobs->hasActiveJobs(); });
        }
        {
            test::GrowthWorld world;
            world.recordHistory(20, 380, 0.6);
            world.answerSizes(
                {{".cache", 6'200'000'000}, {"Downloads", 4'500'000'000}, {".local/share/docker", 3'100'000'000}});
            writeFile(world.home + "/.cache/app/blob.bin", 400'000);
            writeFile(world.home + "/Videos/holiday.mov", 900'000);
            writeFile(world.home + "/Videos/clips/a.mov", 300'000);
            writeFile(world.home + "/Documents/report.pdf", 200'000);
            StorageGrowthView view(world.growthEnvironment());
            view.resize(960, 2300);
            auto refresh = view.viewModel().refresh();
            waitFor([&] { return refresh.isDone(); });
            waitFor([&] { return !view.viewModel().isLoading(); });
            view.toggleCategory("media");
            view.refreshNow();
            view.show();
            test::pumpFor(50);
            saveShot(&view, dir, "growth-full" + suffix);
            if (QWidget* card = view.suggestionCard("caches")) card->findChild<QPushButton*>("clean")->click();
            waitFor([&] { return view.receiptToast() != nullptr; });
            view.resize(960, 900);
            test::pumpFor(400);
            saveShot(&view, dir, "growth-toast" + suffix);
            // The receipt's Undo: the toast that says what came back.
            QWidget* receipt = view.receiptToast();
            if (auto* undo = receipt ? receipt->findChild<DSButton*>(QStringLiteral("receiptUndo")) : nullptr) {
                saveShot(receipt, dir, "growth-toast-card" + suffix);
                undo->click();
                waitFor([&] { return view.receiptToast() && view.receiptToast() != receipt; });
                test::pumpFor(400);
                saveShot(&view, dir, "growth-undo" + suffix);
            }
            waitFor([&] { return !world.jobs->hasActiveJobs(); });
        }
    }
}

TEST(GrowthScreenshots, RenderHistorySheet)
{
    const QString dir = screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::GrowthWorld world;
        {
            StorageGrowthView view(world.growthEnvironment());
            view.showHistory();
            auto* sheet = qobject_cast<StorageHistorySheet*>(view.historySheet());
            waitFor([&] { return sheet->viewModel().pendingWork() == 0; });
            test::pumpFor(50);
            saveShot(sheet, dir, "history-empty" + suffix);
            sheet->close();
        }
        world.recordHistory(12, 380, 0.6);
        StorageGrowthView view(world.growthEnvironment());
        view.showHistory();
        auto* sheet = qobject_cast<StorageHistorySheet*>(view.historySheet());
        waitFor([&] { return sheet->viewModel().allEntries().size() == 12; });
        sheet->viewModel().setFilterActive(true);
        sheet->viewModel().setFilterStartDate(world.clock.now().addDays(-5));
        test::pumpFor(50);
        saveShot(sheet, dir, "history-filtered" + suffix);
        sheet->selectAll()->click();
        sheet->table()->model()->setData(sheet->table()->model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
        test::pumpFor(50);
        saveShot(sheet, dir, "history-selection" + suffix);
        sheet->deleteButton()->click();
        test::pumpFor(50);
        if (sheet->confirmation()) saveShot(sheet->confirmation(), dir, "history-confirm" + suffix);
        sheet->confirmation()->findChild<QPushButton*>("cancel")->click();
        sheet->close();
    }
}

TEST(GrowthScreenshots, RenderVolumes)
{
    const QString dir = screenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::GrowthWorld world;
        world.volumeSystem->withExternal = false;
        world.startVolumes();
        waitFor([&] { return world.volumes->hasRefreshed(); });
        VolumesView view(world.growthEnvironment());
        view.resize(900, 700);
        view.show();
        test::pumpFor(100);
        saveShot(&view, dir, "volumes-none" + suffix);

        world.volumeSystem->withExternal = true;
        world.volumes->refresh();
        waitFor([&] { return view.card("BACKUP-UUID") != nullptr; });
        view.refreshNow();
        test::pumpFor(50);
        saveShot(&view, dir, "volumes-idle" + suffix);

        const VolumeInfo volume = *world.volumes->volume("BACKUP-UUID");
        world.volumeScans->scan(volume);
        view.refreshNow();
        test::pumpFor(50);
        saveShot(&view, dir, "volumes-scanning" + suffix);
        world.volumeScans->cancel("BACKUP-UUID");
        waitFor([&] { return world.volumeScans->pendingRequests() == 0; });

        DiskUsageReport report;
        report.totalBytes = volume.totalBytes;
        report.freeBytes = volume.freeBytes;
        report.scannedBytes = 1'500'000'000'000;
        for (int i = 0; i < 8; ++i)
            report.topFolders.push_back({volume.path + QStringLiteral("/Projects/Folder %1").arg(i),
                                         QStringLiteral("Folder %1").arg(i), 90'000'000'000 - i * 9'000'000'000, true,
                                         DiskCategory::documents});
        report.topFiles.push_back({volume.path + "/disk.img", "disk.img", 64'000'000'000, false, DiskCategory::other});
        report.finishedAt = world.clock.now().addSecs(-3 * 3600);
        DuplicateScanResult dup;
        dup.groups.resize(14);
        dup.potentialSavings = 3'400'000'000;
        dup.scanDate = world.clock.now();
        world.reports.ensureExists();
        world.reports.write(world.reports.fileURL(VolumeScanController::reportName("BACKUP-UUID")), report.toJson());
        world.reports.write(world.reports.fileURL(VolumeScanController::duplicateReportName("BACKUP-UUID")),
                            dup.toJson());
        world.volumeScans->loadCachedReports("BACKUP-UUID");
        waitFor([&] { return world.volumeScans->dupReports().count("BACKUP-UUID") > 0; });
        view.resize(900, 900);
        view.refreshNow();
        test::pumpFor(50);
        saveShot(&view, dir, "volumes-results" + suffix);

        // The busy message of a refused duplicate request and the access message of an empty scan.
        world.finder.busy = true;
        world.volumeScans->findDuplicates(volume);
        world.volumeScans->scan(volume);
        waitFor([&] { return world.volumeScans->pendingRequests() == 0; });
        view.refreshNow();
        test::pumpFor(50);
        saveShot(&view, dir, "volumes-messages" + suffix);
    }
}

}  // namespace
}  // namespace tc
