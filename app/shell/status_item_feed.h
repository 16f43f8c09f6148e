#pragma once

// Keeps the tray's label current: announces, on a later turn of the main thread, every change of the
// dashboard's snapshots, the monitor configuration and the current profile, and computes what the tray
// shows from the shared stores.

#include "app/shell/status_item_model.h"

#include <QObject>

namespace tc {

class DashboardStore;
class MonitoringStore;
class NetworkStore;
class ProfileManager;
class ProfileSource;
class UptimeSource;

class StatusItemFeed : public QObject {
    Q_OBJECT
public:
    // Every object must outlive the feed.
    // `network` (may be null: the network counts read 0) is announced like the other stores.
    StatusItemFeed(DashboardStore& dashboard, MonitoringStore& monitoring, ProfileSource& profiles,
                   ProfileManager& profileManager, const UptimeSource& uptime, NetworkStore* network = nullptr,
                   QObject* parent = nullptr);

    // The label metric's state now.
    StatusItemState current() const;

    // Starts the network store's loop (5 s) when a menu-bar metric needs network data. Removing the status
    // item later leaves it running.
    void startNetworkIfNeeded();

signals:
    // After a change of one of the stores, on a later turn of the main thread.
    void changed();

private:
    DashboardStore& dashboard_;
    MonitoringStore& monitoring_;
    ProfileSource& profiles_;
    const UptimeSource& uptime_;
    NetworkStore* network_;
};

}  // namespace tc
