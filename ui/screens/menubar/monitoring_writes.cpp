#include "ui/screens/menubar/monitoring_writes.h"

#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/config/monitoring_store.h"
#include "ui/screens/menubar/menubar_model.h"

namespace tc {

MonitoringWrites::MonitoringWrites(MonitoringStore& store, ProfileManager& profiles,
                                   std::function<void()> clearAlertStates)
    : store_(store), profiles_(profiles), clearAlertStates_(std::move(clearAlertStates))
{}

QString MonitoringWrites::profileId() const { return profiles_.currentProfile().id; }

MonitorConfig MonitoringWrites::config() const { return store_.config(profileId()); }

MonitorItemConfig MonitoringWrites::item(MetricKind kind) const { return config().item(kind); }

void MonitoringWrites::setItem(const MonitorItemConfig& item)
{
    store_.updateItem(item, profileId());
    if (clearAlertStates_) clearAlertStates_();
}

void MonitoringWrites::setLabelMetric(MetricKind metric)
{
    const QString id = profileId();
    store_.configsByProfile()[id] = menubar::withLabelMetric(store_.config(id), metric);
    store_.save();
    store_.bumpRevision();
}

void MonitoringWrites::reset()
{
    store_.configsByProfile()[profileId()] = MonitorConfig::defaultConfig();
    store_.save();
    store_.bumpRevision();
    if (clearAlertStates_) clearAlertStates_();
}

}  // namespace tc
