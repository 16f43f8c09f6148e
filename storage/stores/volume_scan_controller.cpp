#include "storage/stores/volume_scan_controller.h"

#include "cleanup/duplicates/duplicate_finder.h"
#include "core/l10n.h"
#include "monitoring/jobs/job_center.h"
#include "platform/main_executor.h"
#include "platform/serial_queue.h"
#include "storage/disk_usage/disk_usage_roots.h"
#include "storage/disk_usage/disk_usage_scanner.h"
#include "storage/stores/store_support.h"
#include "storage/volumes/volume_store.h"

#include <QJsonDocument>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tc {

VolumeDuplicateFinder::~VolumeDuplicateFinder() = default;

bool SharedVolumeDuplicateFinder::isScanning() const { return finder_.isScanning(); }
bool SharedVolumeDuplicateFinder::tryBeginScan() { return finder_.tryBeginScan(); }
void SharedVolumeDuplicateFinder::endScan() { finder_.endScan(); }
void SharedVolumeDuplicateFinder::cancel() { finder_.cancel(); }

DuplicateScanResult SharedVolumeDuplicateFinder::scan(const QStringList& roots, const CancelProbe& cancelled)
{
    // The finder polls its own flag; a job cancelled from the job centre reaches it through this watcher.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watcher([&] {
        std::unique_lock lock(m);
        while (!done) {
            if (cancelled && cancelled()) {
                finder_.cancel();
                return;
            }
            cv.wait_for(lock, std::chrono::milliseconds(100));
        }
    });
    DuplicateScanResult result = finder_.findDuplicates(DuplicateScanMode::full, roots, {});
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    watcher.join();
    return result;
}

namespace {

struct Refused : std::exception {
    const char* what() const noexcept override { return "Another duplicate scan is running"; }
};

}  // namespace

QString VolumeScanController::accessMessage()
{
    return L10n::string(QStringLiteral("storage.volumes.accessMessage"));
}

QString VolumeScanController::busyMessage()
{
    return L10n::string(QStringLiteral("jobs.error.duplicateScanBusy"));
}

QString VolumeScanController::reportName(const QString& id) { return QStringLiteral("volume-") + id; }
QString VolumeScanController::duplicateReportName(const QString& id) { return QStringLiteral("volume-dup-") + id; }

VolumeScanController::VolumeScanController(Dependencies deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      io_(std::make_unique<SerialQueue>(QStringLiteral("volume.reports"), QoS::utility))
{}

VolumeScanController::~VolumeScanController() = default;

VolumeScanController& VolumeScanController::shared()
{
    static auto* finder = new SharedVolumeDuplicateFinder(DuplicateFinder::shared());
    static auto* controller = new VolumeScanController(
        {&JobCenter::shared(), &PermissionsFullDiskAccessGate::shared(), finder, ReportsFolder::system(),
         [](const QString& id) { return VolumeStore::shared().volume(id).has_value(); }});
    return *controller;
}

bool VolumeScanController::published(const QString& id) const { return !deps_.isPublished || deps_.isPublished(id); }

bool VolumeScanController::owns(const std::map<QString, Request>& requests, const QString& id, quint64 token) const
{
    const auto it = requests.find(id);
    return it != requests.end() && it->second.token == token;
}

std::optional<QUuid> VolumeScanController::scanJob(const QString& id) const
{
    const auto it = tasks_.find(id);
    return it == tasks_.end() ? std::nullopt : it->second.jobId;
}

std::optional<QUuid> VolumeScanController::duplicateJob(const QString& id) const
{
    const auto it = dupTasks_.find(id);
    return it == dupTasks_.end() ? std::nullopt : it->second.jobId;
}

void VolumeScanController::scan(const VolumeInfo& volume)
{
    if (scanning_.count(volume.id) || !published(volume.id)) return;
    scanning_.insert(volume.id);
    scanError_.erase(volume.id);
    const quint64 token = ++nextToken_;
    tasks_[volume.id] = Request{token, std::nullopt, false};
    emit changed();
    spawn(runScan(QPointer<VolumeScanController>(this), volume, token));
}

Task<void> VolumeScanController::runScan(QPointer<VolumeScanController> self, VolumeInfo volume, quint64 token)
{
    if (!self) co_return;
    bool granted = false;
    if (FullDiskAccessGate* gate = self->deps_.access) {
        auto check = checkFullDiskAccess(gate, std::nullopt);
        granted = co_await check;
    }
    if (!self) co_return;
    const QString id = volume.id;
    const qint64 used = volume.used();
    {
        const auto it = self->tasks_.find(id);
        if (it == self->tasks_.end() || it->second.token != token || it->second.cancelled) {
            // Cancelled before its job was registered.
            if (it != self->tasks_.end() && it->second.token == token) self->tasks_.erase(it);
            co_return;
        }
    }

    const qint64 total = volume.totalBytes;
    const qint64 free = volume.freeBytes;
    const std::optional<qint64> usedBytes = volume.usedBytes;
    const QString name = volume.name;
    const QString root = volume.path;
    JobBody<DiskUsageReport> body = [self, id, token, total, free, used, usedBytes, name, root,
                                     granted](const ProgressHandle& handle, const CancelProbe& probe) {
        handle.report(0.0, name);
        const DiskUsageProgress progress = [self, id, token, used, handle](qint64 scanned, const QString& path) {
            std::optional<double> fraction;
            if (used > 0) fraction = std::min(double(scanned) / double(used), 1.0);
            const QString detail = lastPathComponent(path);
            MainExecutor::post([self, id, token, detail] {
                if (self && self->scanning_.count(id) && self->owns(self->tasks_, id, token)) {
                    self->progressDetail_[id] = detail;
                    emit self->changed();
                }
            });
            handle.report(fraction, detail);
        };
        DiskUsageReport report = scanDiskUsage(probe, {root}, total, free, granted, progress);
        report.usedBytes = usedBytes;
        return report;
    };
    JobCenter* jobs = self->deps_.jobs;
    JobRegistrationWatch watch(*jobs, JobKind::diskScan, [self, id, token](QUuid job) {
        if (self && self->owns(self->tasks_, id, token)) self->tasks_[id].jobId = job;
    });
    auto run =
        jobs->runDiskUsageJob<DiskUsageReport>(JobKind::diskScan, L10n::format(QStringLiteral("jobs.title.scanVolume"), {L10n::arg(name)}), std::move(body));
    std::optional<DiskUsageReport> report = co_await run;
    if (self) self->finishScan(id, token, std::move(report), used);
}

void VolumeScanController::finishScan(const QString& id, quint64 token, std::optional<DiskUsageReport> report,
                                      qint64 usedBytes)
{
    if (report) {
        const QJsonObject json = report->toJson();
        if (report->scannedBytes == 0 && usedBytes > kAccessThresholdBytes) scanError_[id] = accessMessage();
        reports_[id] = std::move(*report);
        const ReportsFolder reports = deps_.reports;
        const QString file = reports.fileURL(reportName(id));
        io_->async([reports, file, json] { reports.write(file, json); });  // a failure keeps the old file
    }
    if (owns(tasks_, id, token)) {
        scanning_.erase(id);
        progressDetail_.erase(id);
        tasks_.erase(id);
    }
    emit changed();
}

void VolumeScanController::findDuplicates(const VolumeInfo& volume)
{
    if (dupScanning_.count(volume.id) || !published(volume.id)) return;
    if (!deps_.duplicates || deps_.duplicates->isScanning()) {
        dupError_[volume.id] = busyMessage();
        emit changed();
        return;
    }
    dupError_.erase(volume.id);
    dupScanning_.insert(volume.id);
    const quint64 token = ++nextToken_;
    dupTasks_[volume.id] = Request{token, std::nullopt, false};
    emit changed();
    spawn(runDuplicates(QPointer<VolumeScanController>(this), volume, token));
}

Task<void> VolumeScanController::runDuplicates(QPointer<VolumeScanController> self, VolumeInfo volume, quint64 token)
{
    if (!self) co_return;
    const QString id = volume.id;
    {
        const auto it = self->dupTasks_.find(id);
        if (it == self->dupTasks_.end() || it->second.token != token || it->second.cancelled) {
            if (it != self->dupTasks_.end() && it->second.token == token) self->dupTasks_.erase(it);
            co_return;
        }
    }
    VolumeDuplicateFinder* finder = self->deps_.duplicates;
    auto refused = std::make_shared<std::atomic<bool>>(false);
    const QStringList roots{volume.path};
    JobBody<DuplicateScanResult> body = [finder, roots, refused](const ProgressHandle&, const CancelProbe& probe) {
        if (!finder->tryBeginScan()) {
            refused->store(true);
            throw Refused();
        }
        struct End {
            VolumeDuplicateFinder* f;
            ~End() { f->endScan(); }
        } end{finder};
        return finder->scan(roots, probe);
    };
    JobCenter* jobs = self->deps_.jobs;
    JobRegistrationWatch watch(*jobs, JobKind::duplicates, [self, id, token](QUuid job) {
        if (self && self->owns(self->dupTasks_, id, token)) self->dupTasks_[id].jobId = job;
    });
    auto run = jobs->runDuplicateScanJob<DuplicateScanResult>(
        JobKind::duplicates, L10n::format(QStringLiteral("jobs.title.volumeDuplicates"), {L10n::arg(volume.name)}), std::move(body));
    std::optional<DuplicateScanResult> result = co_await run;
    if (self) self->finishDuplicates(id, token, std::move(result), refused->load());
}

void VolumeScanController::finishDuplicates(const QString& id, quint64 token, std::optional<DuplicateScanResult> result,
                                            bool refused)
{
    if (result) {
        const QJsonObject json = result->toJson();
        dupReports_[id] = std::move(*result);
        const ReportsFolder reports = deps_.reports;
        const QString file = reports.fileURL(duplicateReportName(id));
        io_->async([reports, file, json] { reports.write(file, json); });
    } else if (refused) {
        dupError_[id] = busyMessage();
    }
    if (owns(dupTasks_, id, token)) {
        dupScanning_.erase(id);
        dupTasks_.erase(id);
    }
    emit changed();
}

void VolumeScanController::cancel(const QString& id)
{
    if (auto it = tasks_.find(id); it != tasks_.end()) {
        it->second.cancelled = true;
        if (it->second.jobId) deps_.jobs->cancel(*it->second.jobId);
    }
    if (auto it = dupTasks_.find(id); it != dupTasks_.end()) {
        it->second.cancelled = true;
        if (it->second.jobId) {
            // The finder runs one scan at a time: stop it only when it is this volume's.
            const bool running = deps_.jobs->state(*it->second.jobId) == JobState::running;
            deps_.jobs->cancel(*it->second.jobId);
            if (running && deps_.duplicates) deps_.duplicates->cancel();
        }
    }
    scanning_.erase(id);
    dupScanning_.erase(id);
    progressDetail_.erase(id);
    emit changed();
}

void VolumeScanController::loadCachedReports(const QString& id)
{
    if (!published(id)) return;
    const bool needReport = !reports_.count(id);
    const bool needDuplicates = !dupReports_.count(id);
    if (!needReport && !needDuplicates) return;
    QPointer<VolumeScanController> self(this);
    const ReportsFolder reports = deps_.reports;
    io_->async([self, reports, id, needReport, needDuplicates] {
        std::optional<DiskUsageReport> report;
        std::optional<DuplicateScanResult> duplicates;
        if (needReport)
            if (const auto doc = reports.read(reports.fileURL(reportName(id))); doc && doc->isObject())
                report = DiskUsageReport::fromJson(doc->object());
        if (needDuplicates)
            if (const auto doc = reports.read(reports.fileURL(duplicateReportName(id))); doc && doc->isObject())
                duplicates = DuplicateScanResult::fromJson(doc->object());
        MainExecutor::post([self, id, report = std::move(report), duplicates = std::move(duplicates)]() mutable {
            if (!self) return;
            // A result that arrived meanwhile stays.
            bool changed = false;
            if (report && !self->reports_.count(id)) {
                self->reports_[id] = std::move(*report);
                changed = true;
            }
            if (duplicates && !self->dupReports_.count(id)) {
                self->dupReports_[id] = std::move(*duplicates);
                changed = true;
            }
            if (changed) emit self->changed();
            emit self->cachedReportsLoaded(id);
        });
    });
}

}  // namespace tc
