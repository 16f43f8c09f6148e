#pragma once

// Fixture data for the storage overview: a home folder with real cache folders (the Trash moves are real
// renames into the fixture's own Trash), a disk snapshot with detected workflows built from the catalogue, and
// services on fakes (scan state, job centre, Trash, revealer, command runner).

#include "cleanup/commands/approved_command.h"
#include "monitoring/jobs/job_center.h"
#include "platform/off_main.h"
#include "platform/trash.h"
#include "storage/growth/growth_cleanup.h"
#include "tests/support/storage_screen_fakes.h"
#include "ui/screens/storage/storage_services.h"

#include "tests/ui_screens/screen_fixtures.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <memory>

namespace tc::test {

// A Trash mover into a Trash folder of the fixture (same file system as the fixture's home).
class FixtureTrash final : public TrashMover {
public:
    explicit FixtureTrash(const QString& dir) : trash_(dir) {}
    // The Trash's own checked move, so that each move leaves its record (what a receipt's Undo puts back).
    TrashMove move(int parentFd, const QByteArray& parentPath, const QByteArray& name,
                   const TrashOptions& options) override
    {
        if (refuse) return TrashMover::move(parentFd, parentPath, name, options);
        ++moves;
        return trash_.moveAt(parentFd, parentPath, name, options);
    }
    bool moveToTrash(int parentFd, const QByteArray& parentPath, const QByteArray& name) override
    {
        ++moves;
        return !refuse && trash_.moveAt(parentFd, parentPath, name);
    }
    std::atomic<int> moves{0};
    std::atomic<bool> refuse{false};  // a Trash that takes nothing

private:
    DesktopTrash trash_;
};

inline DetectedWorkflow catalogueWorkflow(const QString& id, const QString& home,
                                          const std::vector<std::pair<QString, qint64>>& sizes,
                                          std::optional<qint64> weekGrowth = std::nullopt)
{
    DetectedWorkflow w;
    w.id = id;
    for (const DeveloperWorkflow& entry : DeveloperWorkflow::catalogue())
        if (entry.id == id) w.workflow = entry;
    for (const auto& [sourceId, size] : sizes) {
        DetectedWorkflowSource s;
        s.id = sourceId;
        for (const WorkflowSourceDefinition& def : w.workflow.sources)
            if (def.id == sourceId) s.definition = def;
        s.path = home + QLatin1Char('/') + s.definition.relativePath;
        s.sizeBytes = size;
        if (weekGrowth) {
            s.size7DaysAgo = size - *weekGrowth;
            s.averageBaseline7Days = *weekGrowth / 3;
        }
        w.sources.push_back(s);
    }
    return w;
}

// The storage world: the screen world plus a home with cache folders and the storage services on fakes.
struct StorageWorld : ScreenWorld {
    // Ends only once pool work reading what it owns is done (see ~ScreenWorld).
    ~StorageWorld() { waitForGlobalPoolsIdle(); }

    QString home;
    std::unique_ptr<FixtureTrash> trash;
    std::shared_ptr<JobCenter> jobs;
    FixedWorkflowScan scan;
    std::vector<ApprovedCommand> commandsRun;
    std::vector<QString> deletedDirectories;
    QString deleteFailure;  // set: every folder deletion fails with this reason
    std::optional<DeletionProblem> deleteProblem;  // set: every folder deletion is kept by this problem
    qint64 historyDays = 3;
    std::map<QString, QString> overrides;
    // Commands whose id is listed here take this long (off the UI thread) before they finish.
    QStringList slowCommands;
    int slowCommandMs = 3000;

    StorageWorld()
    {
        home = dir.path() + QStringLiteral("/home");
        QDir().mkpath(home);
        trash = std::make_unique<FixtureTrash>(dir.path() + QStringLiteral("/Trash"));
        jobs = JobCenter::create(clock);
        scan.ageText = QStringLiteral("5m ago");
    }

    // Makes a folder below the home with one file in it; returns its path.
    QString makeFolder(const QString& relative)
    {
        const QString path = home + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        QFile f(path + QStringLiteral("/data.bin"));
        if (f.open(QIODevice::WriteOnly)) f.write("x");
        return path;
    }

    // A disk of 500 GB with 60 GB free, two cache folders (safe), and workflows: Node.js and Docker
    // (developer: their regenerable sources are a review group), Xcode with a large Derived Data folder.
    DiskTelemetry disk()
    {
        DiskTelemetry d;
        d.totalBytes = 500'000'000'000;
        d.freeBytes = 60'000'000'000;
        const auto cache = [this](const QString& rel, qint64 size) {
            FolderSize f;
            f.path = makeFolder(rel);
            f.sizeBytes = size;
            f.category = FolderCategory::cache;
            return f;
        };
        d.largestFolders = {cache(QStringLiteral(".cache/thumbnails"), 820'000'000),
                            cache(QStringLiteral(".cache/fontconfig"), 140'000'000)};
        std::vector<DetectedWorkflow> workflows = {
            catalogueWorkflow(QStringLiteral("nodejs"), home, {{QStringLiteral("npm-cache"), 2'400'000'000}},
                              350'000'000),
            catalogueWorkflow(QStringLiteral("docker"), home, {{QStringLiteral("docker-data"), 9'800'000'000}}),
            catalogueWorkflow(QStringLiteral("xcode"), home, {{QStringLiteral("xcode-derived"), 3'100'000'000}}),
        };
        for (DetectedWorkflow& w : workflows)
            for (DetectedWorkflowSource& s : w.sources) makeFolder(QDir(home).relativeFilePath(s.path));
        for (DetectedWorkflow& w : workflows)
            d.detectedWorkflows.push_back(std::make_shared<const DetectedWorkflow>(w));
        return d;
    }

    void publishDisk()
    {
        dashboard::SnapshotMap snapshots;
        snapshots.emplace(Domain::disk, disk());
        data.setSnapshots(std::move(snapshots));
    }

    StorageServices services()
    {
        StorageServices s;
        s.scan = &scan;
        s.jobs = jobs.get();
        s.trash = trash.get();
        s.revealer = &revealer;
        s.home = home;
        s.historyDays = [days = historyDays] { return days; };
        s.loadOverrides = [o = overrides] { return o; };
        s.topSubfolders = [](const QString&) {
            return std::vector<Subfolder>{
                {QStringLiteral("/a"), QStringLiteral("_cacache"), QStringLiteral("/a"), 2'000'000'000},
                {QStringLiteral("/b"), QStringLiteral("_logs"), QStringLiteral("/b"), 300'000'000}};
        };
        s.runCommand = [this](ApprovedCommand command) -> Task<CommandResult> {
            commandsRun.push_back(command);
            if (slowCommands.contains(command.id)) {
                const int ms = slowCommandMs;
                auto wait = [ms] {
                    QThread::msleep(ms);
                    return 0;
                };
                co_await runOffMain(QoS::utility, wait);
            }
            CommandResult r;
            r.commandId = command.id;
            r.success = true;
            co_return r;
        };
        s.deleteDirectory = [this](QString path) -> Task<CommandResult> {
            deletedDirectories.push_back(path);
            CommandResult r;
            r.commandId = QStringLiteral("delete");
            r.success = deleteFailure.isEmpty() && !deleteProblem;
            r.stderrText = deleteProblem ? deleteProblem->text() : deleteFailure;
            r.deletionProblem = deleteProblem;
            co_return r;
        };
        return s;
    }
};

}  // namespace tc::test
