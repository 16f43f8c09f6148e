#include "app/shell/status_item_feed.h"

#include "diagnosis/dashboard/dashboard_store.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/config/monitoring_store.h"
#include "network/network_store.h"

namespace tc {

StatusItemFeed::StatusItemFeed(DashboardStore& dashboard, MonitoringStore& monitoring, ProfileSource& profiles,
                               ProfileManager& profileManager, const UptimeSource& uptime, NetworkStore* network,
                               QObject* parent)
    : QObject(parent), dashboard_(dashboard), monitoring_(monitoring), profiles_(profiles), uptime_(uptime),
      network_(network)
{
    if (network) connect(network, &NetworkStore::changed, this, &StatusItemFeed::changed, Qt::QueuedConnection);
    connect(&dashboard, &DashboardStore::snapshotsChanged, this, &StatusItemFeed::changed, Qt::QueuedConnection);
    connect(&monitoring, &MonitoringStore::revisionChanged, this, &StatusItemFeed::changed, Qt::QueuedConnection);
    connect(&profileManager, &ProfileManager::currentProfileChanged, this, &StatusItemFeed::changed,
            Qt::QueuedConnection);
}

StatusItemState StatusItemFeed::current() const
{
    return statusItemState(monitoring_.currentConfig(), dashboard_.snapshots(),
                           profiles_.currentProfile().expectedAppCount, currentMonitorContext(network_), uptime_);
}

void StatusItemFeed::startNetworkIfNeeded()
{
    if (network_ && monitoring_.needsNetworkContext()) network_->startRefresh(5);
}

}  // namespace tc
