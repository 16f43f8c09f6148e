#include "storage/volumes/volume_store.h"

#include "platform/clock.h"
#include "platform/serial_queue.h"
#include "storage/volumes/mount_watcher.h"

#include <QPointer>

namespace tc {

VolumeStore::VolumeStore(Dependencies deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.volumes"), QoS::utility))
{
    refresh();
    if (deps_.watchMounts) {
        watcher_ = new MountWatcher(QStringLiteral("/proc/self/mountinfo"), this);
        connect(watcher_, &MountWatcher::mountsChanged, this, &VolumeStore::refresh);
    }
}

VolumeStore::~VolumeStore()
{
    // Waiters resume on a later turn and find the store gone.
    for (auto h : waiters_) MainExecutor::post([h] { h.resume(); });
    waiters_.clear();
    queue_.reset();  // finishes the queued reads; their results find no store
}

VolumeStore& VolumeStore::shared()
{
    static VolumeStore* store = new VolumeStore(
        Dependencies{std::make_shared<LinuxVolumeSystem>(), ReportsFolder::system(), &Clock::system(), true});
    return *store;
}

std::optional<VolumeInfo> VolumeStore::volume(const QString& id) const
{
    for (const auto& v : volumes_) {
        if (v.id == id) return v;
    }
    return std::nullopt;
}

Task<std::optional<VolumeInfo>> VolumeStore::volumeWhenReady(QString id)
{
    QPointer<VolumeStore> self(this);
    ReadyAwaiter ready{this};
    co_await ready;
    if (!self) co_return std::nullopt;
    std::optional<VolumeInfo> found = self->volume(id);
    co_return found;
}

std::shared_ptr<const std::set<QString>> VolumeStore::publishedReportIds() const
{
    std::lock_guard lock(idsMutex_);
    return ids_;
}

std::shared_ptr<const std::set<QString>> VolumeStore::publishedVolumeIds() const
{
    std::lock_guard lock(idsMutex_);
    return rawIds_;
}

void VolumeStore::refresh()
{
    const QDateTime now = deps_.clock ? deps_.clock->now() : QDateTime::currentDateTimeUtc();
    QPointer<VolumeStore> self(this);
    auto system = deps_.system;
    const ReportsFolder reports = deps_.reports;
    queue_->async([this, self, system, reports, now] {
        VolumeEnumeration found = enumerateVolumes(*system);
        if (!found.succeeded) {
            // An unreadable mount table says nothing about the volumes: the previous list and its file stay.
            MainExecutor::post([self] {
                if (self) self->publish(self->volumes_);
            });
            return;
        }
        // The ids first (this object outlives its queue's work): whoever reads volumes.json can already name a
        // volume it lists to the developer API, which checks these ids.
        setPublishedIds(found.volumes);
        VolumesReport report{found.volumes, now, 1};
        reports.write(reports.fileURL(QStringLiteral("volumes")), report.toJson());  // a failure keeps the old file
        std::set<QString> keep = found.unreadableIds;
        for (const auto& v : found.volumes) keep.insert(volumeReportId(v.id));
        reports.pruneVolumeReports(keep);
        MainExecutor::post([self, volumes = std::move(found.volumes)]() mutable {
            if (self) self->publish(std::move(volumes));
        });
    });
}

void VolumeStore::setPublishedIds(const std::vector<VolumeInfo>& volumes)
{
    auto ids = std::make_shared<std::set<QString>>();
    auto rawIds = std::make_shared<std::set<QString>>();
    for (const auto& v : volumes) {
        ids->insert(volumeReportId(v.id));
        rawIds->insert(v.id);
    }
    std::lock_guard lock(idsMutex_);
    ids_ = std::move(ids);
    rawIds_ = std::move(rawIds);
}

void VolumeStore::publish(std::vector<VolumeInfo> volumes)
{
    volumes_ = std::move(volumes);
    setPublishedIds(volumes_);
    ++refreshCount_;
    emit volumesChanged();
    auto waiting = std::move(waiters_);
    waiters_.clear();
    for (auto h : waiting) h.resume();
}

}  // namespace tc
