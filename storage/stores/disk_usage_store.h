#pragma once

// The disk-usage breakdown of the home folder: the last report (kept in "storage.json"), whether a breakdown scan
// runs, and whether Full Disk Access was granted at the last start. The scan runs as a `diskScan` job.
// Main thread; file reads and writes and the walk run off it.

#include "core/reports.h"
#include "platform/async.h"
#include "storage/disk_usage/disk_usage_scanner.h"
#include "storage/growth/growth_types.h"

#include "platform/volume_space.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tc {

class FullDiskAccessGate;
class JobCenter;
class SerialQueue;

class DiskUsageStore : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        JobCenter* jobs = nullptr;
        FullDiskAccessGate* access = nullptr;
        ReportsFolder reports;
        QString home;
        // The figures of the home file system (all 0 when unreadable); called off the main thread.
        std::function<VolumeSpace(const QString& home)> capacity;
        DiskScanOptions scanOptions;
        TextLookup text;  // main thread; empty: L10n::string
    };

    // Reads "storage.json" off the main thread; a readable report is published unless a scan or removal has
    // published one first.
    explicit DiskUsageStore(Dependencies deps, QObject* parent = nullptr);
    ~DiskUsageStore() override;

    // The application's store (job centre, permissions manager, system reports folder, home). Main thread.
    static DiskUsageStore& shared();

    const std::optional<DiskUsageReport>& report() const { return report_; }
    bool isScanning() const { return isScanning_; }
    bool hadFullDiskAccess() const { return hadFullDiskAccess_; }
    // True once the startup read of "storage.json" has come back (whatever it found).
    bool isLoaded() const { return loaded_; }
    // The id of the store's own job while it is known.
    std::optional<QUuid> jobId() const { return jobId_; }

    // Starts a breakdown unless one runs; returns at once.
    void scan();
    // Cancels the store's own job (never another diskScan job) and clears isScanning at once.
    void cancel();
    // The report after `entry` went to the Trash (removingEntry), published and written.
    void removeEntry(const DiskUsageEntry& entry);

signals:
    void reportChanged();
    void isScanningChanged();
    void hadFullDiskAccessChanged();
    void loaded();
    // A scan's job ended (with or without a report).
    void scanFinished();

private:
    static Task<void> runScan(QPointer<DiskUsageStore> self, quint64 generation);
    void setScanning(bool value);
    void setHadFullDiskAccess(bool value);
    void publish(DiskUsageReport report);
    void finishScan(quint64 generation, std::optional<DiskUsageReport> result);
    QString text(const char* key) const;

    Dependencies deps_;
    std::unique_ptr<SerialQueue> io_;
    std::optional<DiskUsageReport> report_;
    bool isScanning_ = false;
    bool hadFullDiskAccess_ = false;
    bool loaded_ = false;
    quint64 generation_ = 0;
    quint64 reportVersion_ = 0;
    std::optional<QUuid> jobId_;
};

}  // namespace tc
