#include "cleanup/duplicates/duplicate_store.h"

#include "cleanup/duplicates/duplicate_finder.h"
#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "core/relative_date.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/off_main.h"
#include "platform/serial_offload.h"

#include <algorithm>

namespace tc {

DuplicateStoreEnvironment DuplicateStoreEnvironment::system()
{
    DuplicateStoreEnvironment env;
    env.jobs = &JobCenter::shared();
    env.reports = &ReportsFolder::system();
    env.finder = &DuplicateFinder::shared();
    env.logger = &TesmirLogger::shared();
    env.clock = &Clock::system();
    env.ignoredFolders = [] { return ProfileManager::shared().currentProfile().ignoredFolders; };
    return env;
}

QString DuplicateStore::jobTitle() { return L10n::string(QStringLiteral("jobs.title.findDuplicates")); }

QString DuplicateStore::busyError() { return L10n::string(QStringLiteral("jobs.error.duplicateScanBusy")); }

DuplicateStore::DuplicateStore(DuplicateStoreEnvironment env, QObject* parent)
    : QObject(parent), env_(std::move(env)),
      session_(ScanSessionSetup{JobKind::duplicates, jobTitle(), busyError(),
                                QStringLiteral("duplicates"), QStringLiteral("com.tesmircontrol.duplicates.report")},
               ScanSessionServices{env_.jobs, env_.reports, env_.logger, env_.clock},
               ScanSessionHooks{[this] { emit changed(); }, [finder = env_.finder] { finder->cancel(); },
                                [this] { scanApplied(); }})
{
    env_.logger->info(LogCategory::lifecycle, QStringLiteral("DuplicateStore initialized"));
}

DuplicateStore::~DuplicateStore() = default;

DuplicateStore& DuplicateStore::shared()
{
    static DuplicateStore* store = new DuplicateStore(DuplicateStoreEnvironment::system());
    return *store;
}

void DuplicateStore::setScanMode(DuplicateScanMode mode)
{
    scanMode_ = mode;
    emit changed();
}

void DuplicateStore::setSelectedFiles(FileSet files)
{
    // The copy a group keeps can never be selected for removal.
    if (scanResult())
        for (const DuplicateGroup& g : scanResult()->groups)
            if (const auto keep = g.suggestedKeep(env_.keep)) files.erase(*keep);
    selectedFiles_ = std::move(files);
    emit changed();
}

void DuplicateStore::startScan()
{
    // Another instance of the application is scanning this kind: listed as a failed job, nothing here changes.
    if (!session_.mayStart()) return;
    selectedFiles_.clear();
    expandedGroupId_.reset();
    // The mode and the ignored folders are read when the scan starts, after the one it replaces has ended.
    session_.start([this](ScanSessionBase::Progress progress) {
        DuplicateFinder::Progress hashed = [progress = std::move(progress)](qint64 processed, qint64 total) {
            // The total first: the plural form follows it.
            progress(double(processed) / double(std::max<qint64>(total, 1)),
                     L10n::format(QStringLiteral("jobs.detail.hashedFiles"), {L10n::arg(total), L10n::arg(processed)}));
        };
        return env_.finder->tryScan(scanMode_, env_.roots, std::move(hashed),
                                    env_.ignoredFolders ? env_.ignoredFolders() : QStringList{});
    });
}

void DuplicateStore::cancelScan() { session_.cancel(); }

void DuplicateStore::scanApplied()
{
    const DuplicateScanResult& result = *scanResult();
    if (!result.groups.empty()) expandedGroupId_ = result.groups.front().id;
    env_.logger->info(LogCategory::scan, QStringLiteral("Duplicate scan completed"),
                      LogMetadata{{QStringLiteral("groups"), QString::number(result.groups.size())},
                                  {QStringLiteral("savings"), formattedSavings()},
                                  {QStringLiteral("filesScanned"), QString::number(result.filesScanned)}});
}

std::vector<DuplicateGroup> DuplicateStore::groups() const
{
    return scanResult() ? scanResult()->groups : std::vector<DuplicateGroup>{};
}

QString DuplicateStore::formattedSavings() const
{
    return fmt::byteCount(scanResult() ? scanResult()->potentialSavings : 0);
}

int DuplicateStore::duplicateFileCount() const
{
    int n = 0;
    if (scanResult())
        for (const DuplicateGroup& g : scanResult()->groups) n += int(g.files.size());
    return n;
}

std::optional<QString> DuplicateStore::lastScanText() const
{
    if (!lastScanDate()) return std::nullopt;
    return fmt::scanAgeText(*lastScanDate(), env_.clock->now());
}

void DuplicateStore::toggleExpanded(const QString& id)
{
    if (expandedGroupId_ == id)
        expandedGroupId_.reset();
    else
        expandedGroupId_ = id;
    emit changed();
}

void DuplicateStore::selectAllButKept()
{
    if (scanResult())
        for (const DuplicateGroup& g : scanResult()->groups)
            for (DuplicateFile& f : g.removalCandidates(env_.keep)) selectedFiles_.insert(std::move(f));
    emit changed();
}

void DuplicateStore::requestDeletion()
{
    if (selectedFiles_.empty()) return;
    deletionTask_ = spawn(deleteSelected());
}

Task<void> DuplicateStore::deleteSelected()
{
    return runDeletion(QPointer<DuplicateStore>(this), env_.finder,
                       std::vector<DuplicateFile>(selectedFiles_.begin(), selectedFiles_.end()), groups());
}

Task<void> DuplicateStore::runDeletion(QPointer<DuplicateStore> self, DuplicateFinder* finder,
                                       std::vector<DuplicateFile> files, std::vector<DuplicateGroup> groups)
{
    JobCenter* jobs = self ? self->env_.jobs : nullptr;
    auto work = [finder, files, groups, keep = self ? self->env_.keep : KeepPlaces::system()](
                    const TrashRunControl& control) { return finder->trash(files, groups, control, keep); };
    Task<TrashRunOutcome> job =
        ScanSessionBase::runTrashJob(jobs, L10n::string(QStringLiteral("jobs.title.trashDuplicates")), std::move(work));
    TrashRunOutcome outcome = co_await std::move(job);
    if (!self) co_return;
    self->selectedFiles_.clear();
    DuplicateStore* store = self.data();
    self->session_.trashFinished(std::move(outcome), [store] { store->startScan(); });
}

}  // namespace tc
