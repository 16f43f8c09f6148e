#pragma once

// Per-volume disk-usage and duplicate scans, run as jobs of the job centre, with their latest results kept per
// volume and written as "volume-<id>.json" and "volume-dup-<id>.json" in the reports folder ("/" in an id becomes
// "_"). The volumes screen and the developer API start scans here; the API reads the files itself.
//
// Main thread. Every request carries a token: a completion clears a volume's entries only while they still
// belong to its own request, so a cancelled scan never clears a newer one. Cancel stops only the volume's own
// jobs, and the duplicate finder only when this volume's duplicate job is the one running.

#include "cleanup/duplicates/duplicate_model.h"
#include "core/reports.h"
#include "platform/async.h"
#include "platform/off_main.h"
#include "storage/disk_usage/disk_usage_report.h"
#include "storage/volumes/volume_info.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tc {

class DuplicateFinder;
class FullDiskAccessGate;
class JobCenter;
class SerialQueue;

// The duplicate finder as the controller uses it.
class VolumeDuplicateFinder {
public:
    virtual ~VolumeDuplicateFinder();
    // Main thread (a short wait on the finder's own queue).
    virtual bool isScanning() const = 0;
    // The rest run on the job's worker thread.
    virtual bool tryBeginScan() = 0;
    // A full scan of `roots`; stops early once `cancelled` answers true or cancel() was called.
    virtual DuplicateScanResult scan(const QStringList& roots, const CancelProbe& cancelled) = 0;
    virtual void endScan() = 0;
    // Any thread.
    virtual void cancel() = 0;
};

// Over the application's duplicate finder.
class SharedVolumeDuplicateFinder final : public VolumeDuplicateFinder {
public:
    explicit SharedVolumeDuplicateFinder(DuplicateFinder& finder) : finder_(finder) {}
    bool isScanning() const override;
    bool tryBeginScan() override;
    DuplicateScanResult scan(const QStringList& roots, const CancelProbe& cancelled) override;
    void endScan() override;
    void cancel() override;

private:
    DuplicateFinder& finder_;
};

class VolumeScanController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kAccessThresholdBytes = 50'000'000;
    static QString accessMessage();
    static QString busyMessage();

    struct Dependencies {
        JobCenter* jobs = nullptr;                    // required
        FullDiskAccessGate* access = nullptr;         // null: scans run without access
        VolumeDuplicateFinder* duplicates = nullptr;  // null: duplicate requests are refused as busy
        ReportsFolder reports;
        // True for ids of the published volume list; empty: every id. Other ids start nothing and read nothing.
        std::function<bool(const QString& id)> isPublished;
    };

    explicit VolumeScanController(Dependencies deps, QObject* parent = nullptr);
    ~VolumeScanController() override;

    // The application's controller (shared job centre, permissions, duplicate finder, volume store, reports).
    static VolumeScanController& shared();

    // The report file names of a volume id.
    static QString reportName(const QString& id);
    static QString duplicateReportName(const QString& id);

    const std::map<QString, DiskUsageReport>& reports() const { return reports_; }
    const std::set<QString>& scanning() const { return scanning_; }
    const std::map<QString, QString>& progressDetail() const { return progressDetail_; }
    const std::map<QString, DuplicateScanResult>& dupReports() const { return dupReports_; }
    const std::set<QString>& dupScanning() const { return dupScanning_; }
    const std::map<QString, QString>& dupError() const { return dupError_; }
    const std::map<QString, QString>& scanError() const { return scanError_; }
    // Requests still running or waiting for their completion (tests).
    std::size_t pendingRequests() const { return tasks_.size() + dupTasks_.size(); }
    // The registered job of a volume's scans, once known.
    std::optional<QUuid> scanJob(const QString& id) const;
    std::optional<QUuid> duplicateJob(const QString& id) const;

    void scan(const VolumeInfo& volume);
    void findDuplicates(const VolumeInfo& volume);
    void cancel(const QString& id);
    // Fills the volume's missing results from its files (read off the main thread); an entry already in memory
    // is never replaced.
    void loadCachedReports(const QString& id);

signals:
    void changed();
    // The file reads of loadCachedReports came back (tests).
    void cachedReportsLoaded(const QString& id);

private:
    struct Request {
        quint64 token = 0;
        std::optional<QUuid> jobId;
        bool cancelled = false;
    };
    static Task<void> runScan(QPointer<VolumeScanController> self, VolumeInfo volume, quint64 token);
    static Task<void> runDuplicates(QPointer<VolumeScanController> self, VolumeInfo volume, quint64 token);
    void finishScan(const QString& id, quint64 token, std::optional<DiskUsageReport> report, qint64 usedBytes);
    void finishDuplicates(const QString& id, quint64 token, std::optional<DuplicateScanResult> result, bool refused);
    bool owns(const std::map<QString, Request>& requests, const QString& id, quint64 token) const;
    bool published(const QString& id) const;

    Dependencies deps_;
    std::unique_ptr<SerialQueue> io_;
    quint64 nextToken_ = 0;
    std::map<QString, DiskUsageReport> reports_;
    std::set<QString> scanning_;
    std::map<QString, QString> progressDetail_;
    std::map<QString, DuplicateScanResult> dupReports_;
    std::set<QString> dupScanning_;
    std::map<QString, QString> dupError_;
    std::map<QString, QString> scanError_;
    std::map<QString, Request> tasks_;
    std::map<QString, Request> dupTasks_;
};

}  // namespace tc
