#include "storage/stores/disk_usage_store.h"

#include "core/l10n.h"
#include "monitoring/jobs/job_center.h"
#include "platform/paths.h"
#include "platform/serial_queue.h"
#include "storage/disk_usage/disk_usage_roots.h"
#include "storage/stores/store_support.h"

#include <QPointer>

namespace tc {
namespace {

QString storageFile(const ReportsFolder& reports) { return reports.fileURL(QStringLiteral("storage")); }

}  // namespace

DiskUsageStore::DiskUsageStore(Dependencies deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      io_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.diskusage.io"), QoS::utility))
{
    if (!deps_.capacity) deps_.capacity = homeVolumeCapacity;
    QPointer<DiskUsageStore> self(this);
    const ReportsFolder reports = deps_.reports;
    io_->async([self, reports] {
        std::optional<DiskUsageReport> stored = readRecord<DiskUsageReport>(reports, storageFile(reports));
        MainExecutor::post([self, stored = std::move(stored)]() mutable {
            if (!self) return;
            self->loaded_ = true;
            if (stored && self->reportVersion_ == 0) {  // a newer scan or removal wins
                self->report_ = std::move(stored);
                emit self->reportChanged();
                self->setHadFullDiskAccess(self->report_->hadFullDiskAccess);
            }
            emit self->loaded();
        });
    });
}

DiskUsageStore::~DiskUsageStore() = default;

DiskUsageStore& DiskUsageStore::shared()
{
    static DiskUsageStore* store = new DiskUsageStore(Dependencies{&JobCenter::shared(),
                                                                   &PermissionsFullDiskAccessGate::shared(),
                                                                   ReportsFolder::system(),
                                                                   Paths::system().home(),
                                                                   homeVolumeCapacity,
                                                                   {},
                                                                   {}});
    return *store;
}

QString DiskUsageStore::text(const char* key) const
{
    const QString k = QString::fromLatin1(key);
    return deps_.text ? deps_.text(k) : L10n::string(k);
}

void DiskUsageStore::setScanning(bool value)
{
    if (isScanning_ == value) return;
    isScanning_ = value;
    emit isScanningChanged();
}

void DiskUsageStore::setHadFullDiskAccess(bool value)
{
    if (hadFullDiskAccess_ == value) return;
    hadFullDiskAccess_ = value;
    emit hadFullDiskAccessChanged();
}

void DiskUsageStore::scan()
{
    if (isScanning_) return;
    setScanning(true);
    spawn(runScan(QPointer<DiskUsageStore>(this), ++generation_));
}

Task<void> DiskUsageStore::runScan(QPointer<DiskUsageStore> self, quint64 generation)
{
    if (!self) co_return;
    FullDiskAccessGate* gate = self->deps_.access;
    const QString reason = self->text("storage.breakdown.fdaReason");
    auto check = checkFullDiskAccess(gate, reason);
    const bool granted = co_await check;
    if (!self || self->generation_ != generation) co_return;  // cancelled before the job was registered
    self->setHadFullDiskAccess(granted);

    const QStringList roots = diskUsageScanRoots(self->deps_.home, granted, self->deps_.scanOptions.systemFolders);
    const QString home = self->deps_.home;
    const auto capacityOf = self->deps_.capacity;
    const DiskScanOptions options = self->deps_.scanOptions;
    const QString starting = self->text("storage.breakdown.jobStarting");
    JobBody<DiskUsageReport> body = [roots, home, capacityOf, options, granted, starting](const ProgressHandle& handle,
                                                                                          const CancelProbe& probe) {
        const VolumeSpace space = capacityOf(home);
        const qint64 expected = expectedScanBytes(space.usedBytes);
        handle.report(0.0, starting);
        const DiskUsageProgress progress = [expected, handle](qint64 scanned, const QString& path) {
            handle.report(scanFraction(scanned, expected), lastPathComponent(path));
        };
        DiskUsageReport report =
            scanDiskUsage(probe, roots, space.totalBytes, space.availableBytes, granted, progress, options);
        if (space.totalBytes > 0) report.usedBytes = space.usedBytes;
        return report;
    };
    JobCenter* jobs = self->deps_.jobs;
    JobRegistrationWatch watch(*jobs, JobKind::diskScan, [self, generation](QUuid id) {
        if (self && self->generation_ == generation) self->jobId_ = id;
    });
    auto run = jobs->runDiskUsageJob<DiskUsageReport>(JobKind::diskScan, self->text("storage.breakdown.jobTitle"),
                                                      std::move(body));
    std::optional<DiskUsageReport> result = co_await run;
    if (self) self->finishScan(generation, std::move(result));
}

void DiskUsageStore::finishScan(quint64 generation, std::optional<DiskUsageReport> result)
{
    if (result) publish(std::move(*result));
    if (generation == generation_) {
        jobId_.reset();
        setScanning(false);
    }
    emit scanFinished();
}

void DiskUsageStore::publish(DiskUsageReport report)
{
    ++reportVersion_;
    report_ = std::move(report);
    emit reportChanged();
    const QJsonObject json = report_->toJson();
    const ReportsFolder reports = deps_.reports;
    io_->async([reports, json] { reports.write(storageFile(reports), json); });  // a failure keeps the old file
}

void DiskUsageStore::cancel()
{
    if (jobId_) deps_.jobs->cancel(*jobId_);
    jobId_.reset();
    ++generation_;  // a scan still checking access never starts its job
    setScanning(false);
}

void DiskUsageStore::removeEntry(const DiskUsageEntry& entry)
{
    if (!report_) return;
    publish(removingEntry(*report_, entry));
}

}  // namespace tc
