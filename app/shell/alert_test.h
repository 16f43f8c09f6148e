#pragma once

// The "--test-alert" switch: arms a 1.0 % memory warning for the current profile for about two seconds,
// evaluates one live collection twice through the alert engine and reports whether the memory alert was
// delivered. The item it replaces is kept under the backup's marker key before the test rule is stored,
// so that an interrupted test can be undone at quit or at the next launch; the stored configuration
// never keeps the test rule once the test finished.

#include "monitoring/config/monitor_config.h"
#include "platform/async.h"
#include "telemetry/records/snapshot_records.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tc {

class AlertEngine;
class AlertTestBackup;
class Clock;
class MonitoringStore;
class ProfileSource;

struct AlertTestServices {
    MonitoringStore& store;
    AlertEngine& engine;
    ProfileSource& profiles;
    AlertTestBackup& backup;
    Clock& clock;
    // One collection of live snapshots from a new provider.
    std::function<Task<std::vector<TelemetrySnapshot>>()> fetchSnapshots;
    // The identifiers of the notifications this process delivered so far.
    std::function<QStringList()> deliveredIdentifiers;
    QString home;  // where "tesmir_alerttest.log" goes
};

// The memory item stored for `profileId` (of the normalised stored configuration, or of the default
// configuration when none is stored), else the default memory item.
MonitorItemConfig alertTestSavedItem(const MonitoringStore& store, const QString& profileId);

// The saved item's kind, switch, style and tabs with an enabled "above" rule: warning on at 1.0, critical
// off with the saved critical threshold.
MonitorItemConfig alertTestItem(const MonitorItemConfig& saved);

// Puts a kept item back for its profile (the backup's restore call). False when `item` cannot be read.
bool restoreKeptMonitorItem(MonitoringStore& store, const QString& profileId, const QJsonObject& item);

// Runs the test (main thread) and answers alertFired after writing the report. Every service must
// outlive the task.
Task<bool> runAlertTest(AlertTestServices services);

}  // namespace tc
