#pragma once

// The list of mounted volumes the user can browse. Each refresh reads the mount table off the main thread,
// publishes the list on the main thread, writes volumes.json and deletes the per-volume reports of volumes that
// are gone. A change of the mount table triggers a refresh.

#include "core/reports.h"
#include "platform/async.h"
#include "storage/volumes/volume_enumeration.h"

#include <QObject>

#include <coroutine>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace tc {

class Clock;
class MountWatcher;
class SerialQueue;

class VolumeStore : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<const VolumeSystem> system;
        ReportsFolder reports;
        const Clock* clock = nullptr;  // stamps scannedAt; must outlive the store
        bool watchMounts = true;       // refresh when the mount table changes
    };

    // Starts the first refresh at once. Main thread.
    explicit VolumeStore(Dependencies deps, QObject* parent = nullptr);
    ~VolumeStore() override;

    // The application's store (this machine's mount table, the system reports folder and clock), made on first
    // use on the main thread and kept for the life of the process.
    static VolumeStore& shared();

    // The published list (main thread); empty until the first refresh has published.
    const std::vector<VolumeInfo>& volumes() const { return volumes_; }
    // True once a refresh has published.
    bool hasRefreshed() const { return refreshCount_ > 0; }
    quint64 refreshCount() const { return refreshCount_; }
    // The first published volume with the id; none when there is none.
    std::optional<VolumeInfo> volume(const QString& id) const;
    // The same, after waiting for the first refresh; none when the store went away meanwhile.
    Task<std::optional<VolumeInfo>> volumeWhenReady(QString id);
    // The entries that are neither at "/" nor internal.
    std::vector<VolumeInfo> externalVolumes() const { return tc::externalVolumes(volumes_); }
    // The report-file form of the published ids; safe from any thread (the developer API's worker uses it). A
    // refresh sets them before it writes volumes.json, so they can be a step ahead of volumes() (which the main
    // thread takes next).
    std::shared_ptr<const std::set<QString>> publishedReportIds() const;
    // The published ids as they are (not in report-file form); safe from any thread; set like publishedReportIds().
    std::shared_ptr<const std::set<QString>> publishedVolumeIds() const;

    // Reads the volumes off the main thread; the result is published in request order. Returns at once. When
    // the mount table cannot be read (or lists no "/"), the previous list is published again and volumes.json
    // is left as it is.
    void refresh();

signals:
    // After every publication of the list (also when nothing changed).
    void volumesChanged();

private:
    struct ReadyAwaiter {
        VolumeStore* store;
        bool await_ready() const { return store->hasRefreshed(); }
        void await_suspend(std::coroutine_handle<> h) { store->waiters_.push_back(h); }
        void await_resume() const noexcept {}
    };

    void publish(std::vector<VolumeInfo> volumes);
    void setPublishedIds(const std::vector<VolumeInfo>& volumes);  // any thread

    Dependencies deps_;
    std::unique_ptr<SerialQueue> queue_;
    MountWatcher* watcher_ = nullptr;
    std::vector<VolumeInfo> volumes_;
    quint64 refreshCount_ = 0;
    std::vector<std::coroutine_handle<>> waiters_;
    mutable std::mutex idsMutex_;
    std::shared_ptr<const std::set<QString>> ids_ = std::make_shared<const std::set<QString>>();
    std::shared_ptr<const std::set<QString>> rawIds_ = std::make_shared<const std::set<QString>>();
};

}  // namespace tc
