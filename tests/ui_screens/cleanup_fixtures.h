#pragma once

// The leftover and duplicate stores over a temporary home, reports folder, defaults and a recording Trash, for
// the cleanup screens' tests and screenshots. A stored result is given by writing its report before the store
// is made (the store loads it at creation).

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
#include "tests/support/fake_command_runner.h"
#include "tests/support/fake_reveal.h"
#include "tests/support/manual_clock.h"
#include "ui/screens/common/screen_environment.h"

#include <memory>

namespace tc::test {

struct CleanupWorld {
    TempDir dir;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    TesmirLogger logger{QString(), clock};
    std::shared_ptr<JobCenter> jobs = JobCenter::create(clock);
    ReportsFolder reports{dir.file(QStringLiteral("reports"))};
    UserDefaults defaults{dir.file(QStringLiteral("defaults.json"))};
    FakeCommandRunner runner;
    RecordingTrash trash{dir.file(QStringLiteral("trash"))};
    FakeFileRevealer revealer;
    std::unique_ptr<OrphanScanner> scanner;
    std::unique_ptr<DuplicateFinder> finder;
    std::unique_ptr<LeftoverStore> leftovers;
    std::unique_ptr<DuplicateStore> duplicates;

    CleanupWorld()
    {
        // A Linux home whose package systems can all be read and record nothing installed or removed.
        OrphanScannerEnvironment env;
        useLinuxFixtureHome(env, home(), dir.file(QStringLiteral("root")));
        makePackageSystemsReadable(env);
        env.runner = &runner;
        env.trash = &trash;
        env.logger = &logger;
        scanner = std::make_unique<OrphanScanner>(env);
        finder = std::make_unique<DuplicateFinder>(logger, trash, 2);
    }

    // Scans and deletions still running (or queued) use the stores' services: let them end first.
    ~CleanupWorld()
    {
        for (int round = 0; round < 2; ++round) {
            pumpFor(10);
            for (const TaskHandle<void>& h : pendingTasks())
                if (h.cancelState()) waitDone(h);
        }
    }

    std::vector<TaskHandle<void>> pendingTasks() const
    {
        std::vector<TaskHandle<void>> tasks;
        if (leftovers) {
            tasks.push_back(leftovers->scanTask());
            tasks.push_back(leftovers->deletionTask());
        }
        if (duplicates) {
            tasks.push_back(duplicates->scanTask());
            tasks.push_back(duplicates->deletionTask());
        }
        return tasks;
    }

    QString home() const { return dir.file(QStringLiteral("home")); }

    void storeLeftoverReport(const OrphanScanResult& result)
    {
        ASSERT_TRUE(reports.write(reports.fileURL(QStringLiteral("leftovers")), result.toJson()));
    }
    void storeDuplicateReport(const DuplicateScanResult& result)
    {
        ASSERT_TRUE(reports.write(reports.fileURL(QStringLiteral("duplicates")), result.toJson()));
    }

    // Makes both stores and waits until each has read its report.
    void makeStores(QStringList duplicateRoots = {})
    {
        LeftoverStoreEnvironment le;
        le.jobs = jobs.get();
        le.reports = &reports;
        le.scanner = scanner.get();
        le.logger = &logger;
        le.clock = &clock;
        le.defaults = &defaults;
        leftovers = std::make_unique<LeftoverStore>(le);
        DuplicateStoreEnvironment de;
        de.jobs = jobs.get();
        de.reports = &reports;
        de.finder = finder.get();
        de.logger = &logger;
        de.clock = &clock;
        de.roots = duplicateRoots.isEmpty() ? QStringList{home()} : duplicateRoots;
        de.keep = KeepPlaces::standard(home());  // the fixture's home is this user's home for the keep rule
        duplicates = std::make_unique<DuplicateStore>(de);
        LeftoverStore* l = leftovers.get();
        DuplicateStore* d = duplicates.get();
        // A stored result of ten thousand groups takes a while to read under the sanitizers on a busy machine.
        EXPECT_TRUE(pumpUntil([l, d] { return l->reportLoadFinished() && d->reportLoadFinished(); }, 60000));
    }

    void fill(ScreenEnvironment& env)
    {
        env.leftovers = leftovers.get();
        env.duplicates = duplicates.get();
        env.revealer = &revealer;
        env.clock = &clock;
    }
};

}  // namespace tc::test
