#include "cleanup/leftovers/leftover_store.h"

#include "cleanup/leftovers/orphan_scanner.h"
#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "core/permissions/permissions_manager.h"
#include "core/relative_date.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/off_main.h"
#include "platform/serial_offload.h"

#include <algorithm>

namespace tc {

LeftoverStoreEnvironment LeftoverStoreEnvironment::system()
{
    LeftoverStoreEnvironment env;
    env.jobs = &JobCenter::shared();
    env.reports = &ReportsFolder::system();
    env.scanner = &OrphanScanner::shared();
    env.logger = &TesmirLogger::shared();
    env.clock = &Clock::system();
    env.defaults = &UserDefaults::standard();
    env.requestFullDiskAccess = [](const QString& reason) {
        PermissionsManager::shared().ensureFullDiskAccess(reason);
    };
    return env;
}

QString LeftoverStore::jobTitle() { return L10n::string(QStringLiteral("jobs.title.scanLeftovers")); }

QString LeftoverStore::busyError() { return L10n::string(QStringLiteral("jobs.error.leftoverScanBusy")); }

LeftoverStore::LeftoverStore(LeftoverStoreEnvironment env, QObject* parent)
    : QObject(parent), env_(std::move(env)),
      session_(ScanSessionSetup{JobKind::orphans, jobTitle(), busyError(),
                                QStringLiteral("leftovers"), QStringLiteral("com.tesmircontrol.leftovers.report")},
               ScanSessionServices{env_.jobs, env_.reports, env_.logger, env_.clock},
               ScanSessionHooks{[this] { emit changed(); }, [scanner = env_.scanner] { scanner->cancel(); },
                                [this] { scanApplied(); }})
{
    settings_ = LeftoverScanSettings::load(*env_.defaults, *env_.logger);
    minimumSizeFilter_ = settings_.minimumSizeFilter;
    recencyFilter_ = settings_.recencyFilter;
    env_.logger->info(LogCategory::lifecycle, QStringLiteral("LeftoverStore initialized"));
}

LeftoverStore::~LeftoverStore() = default;

LeftoverStore& LeftoverStore::shared()
{
    static LeftoverStore* store = new LeftoverStore(LeftoverStoreEnvironment::system());
    return *store;
}

// ---- settings and filters

void LeftoverStore::saveSettings() { settings_.save(*env_.defaults, *env_.clock); }

void LeftoverStore::setSettings(LeftoverScanSettings settings)
{
    settings_ = std::move(settings);
    saveSettings();
    minimumSizeFilter_ = settings_.minimumSizeFilter;
    recencyFilter_ = settings_.recencyFilter;
    emit changed();
}

void LeftoverStore::setMinimumSizeFilter(MinimumSizeFilter filter)
{
    minimumSizeFilter_ = filter;
    if (filter != settings_.minimumSizeFilter) {
        LeftoverScanSettings copy = settings_;
        copy.minimumSizeFilter = filter;
        setSettings(std::move(copy));
    }
    emit changed();
}

void LeftoverStore::setRecencyFilter(RecencyFilter filter)
{
    recencyFilter_ = filter;
    if (filter != settings_.recencyFilter) {
        LeftoverScanSettings copy = settings_;
        copy.recencyFilter = filter;
        setSettings(std::move(copy));
    }
    emit changed();
}

void LeftoverStore::setShowSettings(bool show)
{
    showSettings_ = show;
    emit changed();
}

void LeftoverStore::setShowRiskyDeletionConfirmation(bool show)
{
    showRiskyDeletionConfirmation_ = show;
    emit changed();
}

void LeftoverStore::addExcludedPrefix(const QString& prefix)
{
    if (prefix.isEmpty() || settings_.excludedPrefixes.contains(prefix)) return;
    LeftoverScanSettings copy = settings_;
    copy.excludedPrefixes.push_back(prefix);
    setSettings(std::move(copy));
}

void LeftoverStore::removeExcludedPrefix(const QString& prefix)
{
    LeftoverScanSettings copy = settings_;
    copy.excludedPrefixes.removeAll(prefix);
    setSettings(std::move(copy));
}

void LeftoverStore::addHelperSuffix(const QString& suffix)
{
    if (suffix.isEmpty() || settings_.helperSuffixes.contains(suffix)) return;
    LeftoverScanSettings copy = settings_;
    copy.helperSuffixes.push_back(suffix);
    setSettings(std::move(copy));
}

void LeftoverStore::removeHelperSuffix(const QString& suffix)
{
    LeftoverScanSettings copy = settings_;
    copy.helperSuffixes.removeAll(suffix);
    setSettings(std::move(copy));
}

void LeftoverStore::resetSettingsToDefaults() { setSettings(LeftoverScanSettings::defaults()); }

// ---- scans

void LeftoverStore::startScan()
{
    // Another instance of the application is scanning this kind: listed as a failed job, nothing here changes.
    if (!session_.mayStart()) return;
    if (env_.requestFullDiskAccess)
        env_.requestFullDiskAccess(L10n::string(QStringLiteral("permissions.fda.reason.leftovers")));
    selectedOrphans_.clear();
    expandedBundleIds_.clear();
    // The mode and settings are read when the scan starts, after the one it replaces has ended.
    session_.start([this](ScanSessionBase::Progress progress) {
        const OrphanScanExtras extras{settings_.addedExcludedPrefixes(), settings_.addedHelperSuffixes()};
        OrphanScanner::Progress checked = [progress = std::move(progress)](int done, int total) {
            // The total first: the plural form follows it.
            progress(double(done) / double(std::max(total, 1)),
                     L10n::format(QStringLiteral("jobs.detail.checkedLocations"), {L10n::arg(total), L10n::arg(done)}));
        };
        return env_.scanner->tryScan(scanMode_, std::move(checked), extras);
    });
}

void LeftoverStore::cancelScan() { session_.cancel(); }

void LeftoverStore::scanApplied()
{
    const OrphanScanResult& result = *scanResult();
    const std::vector<LeftoverGroup> safe = result.safeGroups();
    if (!safe.empty()) expandedBundleIds_.insert(safe.front().bundleId);
    env_.logger->info(LogCategory::scan, QStringLiteral("Orphan scan completed"),
                      LogMetadata{{QStringLiteral("safeToRemove"), QString::number(safe.size())},
                                  {QStringLiteral("needsReview"),
                                   QString::number(result.needsReviewGroups(env_.clock->now()).size())},
                                  {QStringLiteral("cleanableSize"), fmt::englishByteCount(result.cleanableSize())}});
}

// ---- derived values

std::vector<LeftoverGroup> LeftoverStore::visibleLeftovers() const
{
    if (!scanResult()) return {};
    return scanResult()->visibleGroups(minimumSizeBytes(minimumSizeFilter_), recencyFilter_, env_.clock->now());
}

qint64 LeftoverStore::visibleTotalSize() const
{
    if (!scanResult()) return 0;
    return scanResult()->visibleTotalSize(minimumSizeBytes(minimumSizeFilter_), recencyFilter_, env_.clock->now());
}

bool LeftoverStore::hasVisibleLeftovers() const { return !visibleLeftovers().empty(); }

std::vector<LeftoverGroup> LeftoverStore::visibleProgramData() const
{
    if (!scanResult()) return {};
    return scanResult()->visibleProgramDataGroups(minimumSizeBytes(minimumSizeFilter_), recencyFilter_,
                                                  env_.clock->now());
}

bool LeftoverStore::selectionNeedsRiskConfirmation() const
{
    // Only a removed program's caches go without the stronger question: its settings and data may be the user's.
    return std::any_of(selectedOrphans_.begin(), selectedOrphans_.end(), [](const OrphanLeftover& l) {
        return l.classification.kind != OrphanClassification::Kind::confirmedOrphan || !l.isCache();
    });
}

std::vector<OrphanLeftover> LeftoverStore::selectedProgramData() const
{
    std::vector<OrphanLeftover> out;
    for (const OrphanLeftover& l : selectedOrphans_)
        if (l.classification.kind == OrphanClassification::Kind::confirmedOrphan && !l.isCache()) out.push_back(l);
    return out;
}

std::vector<OrphanLeftover> LeftoverStore::selectedHelperLeftovers() const
{
    std::vector<OrphanLeftover> out;
    for (const OrphanLeftover& l : selectedOrphans_)
        if (l.classification.kind == OrphanClassification::Kind::helperOfInstalledApp) out.push_back(l);
    return out;
}

std::optional<QString> LeftoverStore::lastScanText() const
{
    if (!lastScanDate()) return std::nullopt;
    return fmt::scanAgeText(*lastScanDate(), env_.clock->now());
}

// ---- selection and deletion

void LeftoverStore::toggleExpanded(const QString& bundleId)
{
    if (expandedBundleIds_.contains(bundleId))
        expandedBundleIds_.remove(bundleId);
    else
        expandedBundleIds_.insert(bundleId);
    emit changed();
}

void LeftoverStore::toggleSelection(const OrphanLeftover& leftover)
{
    if (selectedOrphans_.erase(leftover) == 0) selectedOrphans_.insert(leftover);
    emit changed();
}

void LeftoverStore::toggleSelectAll(const std::vector<OrphanLeftover>& offered)
{
    // Items to act on by hand are never taken along with their application: only one by one.
    std::vector<OrphanLeftover> items;
    for (const OrphanLeftover& l : offered)
        if (!needsManualReview(l.locationType)) items.push_back(l);
    if (items.empty()) return;
    const bool all = std::all_of(items.begin(), items.end(),
                                 [this](const OrphanLeftover& l) { return selectedOrphans_.count(l) != 0; });
    for (const OrphanLeftover& l : items) {
        if (all)
            selectedOrphans_.erase(l);
        else
            selectedOrphans_.insert(l);
    }
    emit changed();
}

void LeftoverStore::requestDeletion()
{
    if (selectedOrphans_.empty()) return;
    if (selectionNeedsRiskConfirmation()) {
        setShowRiskyDeletionConfirmation(true);
        return;
    }
    deletionTask_ = spawn(deleteSelected());
}

Task<void> LeftoverStore::deleteSelected()
{
    return runDeletion(QPointer<LeftoverStore>(this), env_.scanner,
                       std::vector<OrphanLeftover>(selectedOrphans_.begin(), selectedOrphans_.end()));
}

Task<void> LeftoverStore::runDeletion(QPointer<LeftoverStore> self, OrphanScanner* scanner,
                                      std::vector<OrphanLeftover> items)
{
    JobCenter* jobs = self ? self->env_.jobs : nullptr;
    auto work = [scanner, items](const TrashRunControl& control) { return scanner->trash(items, control); };
    Task<TrashRunOutcome> job =
        ScanSessionBase::runTrashJob(jobs, L10n::string(QStringLiteral("jobs.title.trashLeftovers")), std::move(work));
    TrashRunOutcome outcome = co_await std::move(job);
    if (!self) co_return;
    self->selectedOrphans_.clear();
    LeftoverStore* store = self.data();
    self->session_.trashFinished(std::move(outcome), [store] { store->startScan(); });
}

}  // namespace tc
