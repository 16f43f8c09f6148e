// Renders the leftovers and duplicate finder screens and their sheets with fixture stores, light and dark, when
// TC_SCREENSHOT_DIR names a folder (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "ui/screens/cleanup/duplicates_view.h"
#include "ui/screens/cleanup/leftovers_view.h"

#include "tests/ui_screens/cleanup_fixtures.h"
#include "tests/ui_screens/screen_fixtures.h"
#include "ui/design/button.h"

#include <QDir>
#include <QMessageBox>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tc {
namespace {

using L = LeftoverLocationType;
constexpr qint64 MiB = 1048576;

void save(QWidget* widget, const QString& dir, const QString& name)
{
    test::pumpFor(30);
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

OrphanScanResult leftoverFixture(const QString& home, const QDateTime& now)
{
    OrphanScanResult r;
    auto add = [&](const char* bundle, L loc, qint64 size, int daysAgo, OrphanClassification c) {
        OrphanLeftover l;
        l.bundleId = QString::fromLatin1(bundle);
        l.path = l.id = test::leftoverFolder(loc, home) + QLatin1Char('/') + l.bundleId;
        l.sizeBytes = size;
        l.locationType = loc;
        l.lastModified = now.addDays(-daysAgo);
        l.classification = std::move(c);
        r.allLeftovers.push_back(l);
        r.totalSize += size;
    };
    add("viewer", L::caches, 240 * MiB, 400, OrphanClassification::confirmedOrphan());
    add("viewer", L::applicationSupport, 80 * MiB, 400, OrphanClassification::confirmedOrphan());
    add("viewer", L::preferences, 12 * MiB, 400, OrphanClassification::confirmedOrphan());
    add("oldtool", L::caches, 56 * MiB, 12, OrphanClassification::confirmedOrphan());
    add("net.sketchpad.Sketchpad", L::containers, 31 * MiB, 75, OrphanClassification::confirmedOrphan());
    r.scanDate = now.addSecs(-2 * 3600);
    r.installedAppCount = 42;
    r.scannedLocations = 4;
    return r;
}

DuplicateScanResult duplicateFixture(const QString& home, const QDateTime& now)
{
    DuplicateScanResult r;
    auto file = [&](const QString& rel, qint64 size, DuplicateFileType type, int daysAgo) {
        DuplicateFile f;
        f.id = f.path = home + rel;
        f.name = rel.section(QLatin1Char('/'), -1);
        f.sizeBytes = size;
        f.fileType = type;
        f.modifiedDate = now.addDays(-daysAgo);
        return f;
    };
    DuplicateGroup g1;
    g1.fullHash = QStringLiteral("aa11");
    g1.files = {file("/Documents/Holiday/beach.jpg", 4 * MiB, DuplicateFileType::regular, 30),
                file("/Downloads/beach.jpg", 4 * MiB, DuplicateFileType::regular, 2),
                file("/Desktop/beach.jpg", 4 * MiB, DuplicateFileType::hardlink, 1)};
    g1.id = g1.fullHash + QStringLiteral("-3");
    DuplicateGroup g2;
    g2.fullHash = QStringLiteral("bb22");
    g2.files = {file("/Documents/contract.pdf", 2 * MiB, DuplicateFileType::regular, 20),
                file("/Downloads/contract (1).pdf", 2 * MiB, DuplicateFileType::regular, 3)};
    g2.id = g2.fullHash + QStringLiteral("-2");
    DuplicateGroup g3;
    g3.fullHash = QStringLiteral("cc33");
    g3.files = {file("/Downloads/setup.zip", 90 * MiB, DuplicateFileType::regular, 9),
                file("/Desktop/setup.zip", 90 * MiB, DuplicateFileType::regular, 9)};
    g3.id = g3.fullHash + QStringLiteral("-2");
    r.groups = {g3, g1, g2};
    for (const auto& g : r.groups) {
        r.potentialSavings += g.potentialSavings();
        for (const auto& f : g.files) r.totalDuplicateSize += f.sizeBytes;
    }
    r.filesScanned = 1834;
    r.scanDate = now.addSecs(-20 * 60);
    return r;
}

TEST(CleanupScreenshots, RenderLeftoversAndDuplicates)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString sfx = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::ScreenWorld world;

        // First scan: no stored result.
        {
            test::CleanupWorld cw;
            cw.makeStores();
            ScreenEnvironment env = world.environment();
            cw.fill(env);
            AppLeftoversView view(env);
            view.resize(900, 900);
            view.show();
            save(&view, dir, "leftovers-first-scan" + sfx);
            test::waitDone(cw.leftovers->scanTask());
            test::pumpUntil([&] { return !view.refreshPending(); });
            save(&view, dir, "leftovers-empty-default-filter" + sfx);
            for (auto [size, age, name] : {std::tuple{MinimumSizeFilter::none, RecencyFilter::anyTime, "all"},
                                           std::tuple{MinimumSizeFilter::none, RecencyFilter::days30, "age"},
                                           std::tuple{MinimumSizeFilter::mb5, RecencyFilter::days90, "both"}}) {
                cw.leftovers->setMinimumSizeFilter(size);
                cw.leftovers->setRecencyFilter(age);
                test::pumpUntil([&] { return !view.refreshPending(); });
                save(&view, dir, QStringLiteral("leftovers-empty-") + QString::fromLatin1(name) + sfx);
            }
            test::waitDone(cw.duplicates->scanTask());

            DuplicateFinderView dup(env);
            dup.resize(900, 900);
            dup.show();
            save(&dup, dir, "duplicates-no-result" + sfx);
            test::waitDone(cw.duplicates->scanTask());
            test::pumpUntil([&] { return !dup.refreshPending(); });
            save(&dup, dir, "duplicates-empty" + sfx);
        }

        // A stored result.
        {
            test::CleanupWorld cw;
            cw.storeLeftoverReport(leftoverFixture(cw.home(), cw.clock.now()));
            cw.storeDuplicateReport(duplicateFixture(cw.home(), cw.clock.now()));
            cw.makeStores();
            ScreenEnvironment env = world.environment();
            cw.fill(env);
            AppLeftoversView view(env);
            view.resize(900, 1400);
            view.show();
            cw.leftovers->toggleExpanded(QStringLiteral("viewer"));
            test::pumpUntil([&] { return !view.refreshPending(); });
            save(&view, dir, "leftovers-expanded" + sfx);
            for (const auto& g : cw.leftovers->visibleLeftovers())
                if (g.bundleId == QStringLiteral("viewer")) cw.leftovers->toggleSelection(g.items.front());
            test::pumpUntil([&] { return !view.refreshPending(); });
            save(&view, dir, "leftovers-selection" + sfx);
            view.deleteButton()->click();
            if (view.deleteConfirmation()) {
                save(view.deleteConfirmation(), dir, "leftovers-delete-alert" + sfx);
                view.deleteConfirmation()->reject();
            }
            view.toggleInfoPopover();
            test::pumpFor(30);
            if (auto* pop = view.findChild<InfoPopover*>()) save(pop, dir, "leftovers-popover" + sfx);
            view.toggleInfoPopover();

            cw.leftovers->addExcludedPrefix(QStringLiteral("com.example."));
            cw.leftovers->addHelperSuffix(QStringLiteral(".Worker"));
            cw.leftovers->removeHelperSuffix(QStringLiteral(".agent"));
            LeftoverSettingsView sheet(*cw.leftovers);
            sheet.show();
            save(&sheet, dir, "leftover-settings-modified" + sfx);
            cw.leftovers->resetSettingsToDefaults();
            save(&sheet, dir, "leftover-settings-defaults" + sfx);

            DuplicateFinderView dup(env);
            dup.resize(900, 1300);
            dup.show();
            cw.duplicates->toggleExpanded(QStringLiteral("aa11-3"));
            test::pumpUntil([&] { return !dup.refreshPending(); });
            save(&dup, dir, "duplicates-expanded" + sfx);
            cw.duplicates->selectAllButKept();
            test::pumpUntil([&] { return !dup.refreshPending(); });
            save(&dup, dir, "duplicates-selection" + sfx);
            dup.removeButton()->click();
            if (dup.deleteConfirmation()) {
                save(dup.deleteConfirmation(), dir, "duplicates-delete-alert" + sfx);
                dup.deleteConfirmation()->reject();
            }
            cw.duplicates->startScan();  // a scan over the earlier result
            test::pumpUntil([&] { return !dup.refreshPending(); });
            save(&dup, dir, "duplicates-rescan" + sfx);
            test::waitDone(cw.duplicates->scanTask());

            DuplicateSettingsView dsheet(*cw.duplicates);
            dsheet.show();
            save(&dsheet, dir, "duplicate-settings" + sfx);
            test::waitDone(cw.leftovers->scanTask());
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
