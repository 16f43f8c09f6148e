#pragma once

// The edits of the monitoring settings pages, always on the current profile's configuration: the item
// binding (read afresh at every get, never cached), the item write, the label-metric write and the reset.
// Item writes and resets empty the alert engine's remembered states; the label metric does not.

#include "monitoring/config/monitor_config.h"

#include <functional>

namespace tc {

class MonitoringStore;
class ProfileManager;

class MonitoringWrites {
public:
    // `clearAlertStates` empties the alert engine's states (the application's engine); may be empty.
    MonitoringWrites(MonitoringStore& store, ProfileManager& profiles, std::function<void()> clearAlertStates);

    QString profileId() const;
    // The current configuration: stored or default, normalised.
    MonitorConfig config() const;
    // The item of `kind` in the current configuration.
    MonitorItemConfig item(MetricKind kind) const;
    // Stores the item (normalised, saved, revision + 1) and empties the alert states.
    void setItem(const MonitorItemConfig& item);
    // Stores the configuration with another label metric, saves, revision + 1; alert states kept.
    void setLabelMetric(MetricKind metric);
    // Stores the default configuration for the current profile, saves, revision + 1, empties the alert states.
    void reset();

    MonitoringStore& store() const { return store_; }

private:
    MonitoringStore& store_;
    ProfileManager& profiles_;
    std::function<void()> clearAlertStates_;
};

}  // namespace tc
