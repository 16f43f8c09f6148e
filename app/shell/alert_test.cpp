#include "app/shell/alert_test.h"

#include "app/shell/alert_test_backup.h"
#include "app/shell/test_reports.h"
#include "monitoring/alerts/alert_engine.h"
#include "monitoring/config/monitoring_store.h"
#include "platform/clock.h"

#include <chrono>

namespace tc {

using namespace std::chrono_literals;

MonitorItemConfig alertTestSavedItem(const MonitoringStore& store, const QString& profileId)
{
    const auto& stored = store.configsByProfile();
    const auto it = stored.find(profileId);
    const MonitorConfig config = (it != stored.end() ? it->second : MonitorConfig::defaultConfig()).normalized();
    for (const MonitorItemConfig& item : config.items) {
        if (item.kind == MetricKind::memory) return item;
    }
    return MonitorItemConfig::defaultItem(MetricKind::memory);
}

MonitorItemConfig alertTestItem(const MonitorItemConfig& saved)
{
    MonitorItemConfig test;
    test.kind = saved.kind;
    test.enabled = saved.enabled;
    test.style = saved.style;
    test.tabs = saved.tabs;
    test.alert.enabled = true;
    test.alert.comparator = AlertComparator::above;
    test.alert.warningEnabled = true;
    test.alert.warningThreshold = 1.0;
    test.alert.criticalEnabled = false;
    test.alert.criticalThreshold = saved.alert.criticalThreshold;
    return test;
}

bool restoreKeptMonitorItem(MonitoringStore& store, const QString& profileId, const QJsonObject& item)
{
    const auto decoded = monitorItemFromJson(item);
    if (!decoded) return false;
    store.updateItem(*decoded, profileId);
    return true;
}

Task<bool> runAlertTest(AlertTestServices s)
{
    // 1-2. The profile and the memory item it has now.
    const QString profileId = s.profiles.currentProfile().id;
    const MonitorItemConfig saved = alertTestSavedItem(s.store, profileId);
    // Kept before the test rule is stored, so that an interruption can be undone.
    if (const auto json = toJson(saved)) s.backup.keep(profileId, *json);
    // 3-4.
    s.store.updateItem(alertTestItem(saved), profileId);
    s.engine.states().clear();
    // 5. One live collection, keyed by domain.
    std::vector<TelemetrySnapshot> collected;
    if (s.fetchSnapshots) {
        auto fetch = s.fetchSnapshots();
        collected = co_await std::move(fetch);
    }
    SnapshotMap snapshots;
    for (const TelemetrySnapshot& snapshot : collected) snapshots.insert_or_assign(domainOf(snapshot), snapshot);
    // 6. The first call may only warm the engine up.
    s.engine.evaluate(snapshots);
    s.engine.evaluate(snapshots);
    // 7. An interrupted wait is ignored.
    const bool slept = co_await s.clock.sleep(2000ms);
    (void)slept;
    // 8.
    const QStringList delivered = s.deliveredIdentifiers ? s.deliveredIdentifiers() : QStringList();
    const bool fired = delivered.contains(AlertEngine::notificationIdentifier(profileId, MetricKind::memory));
    // 9. The saved item back, the marker gone, the states forgotten.
    s.store.updateItem(saved, profileId);
    s.backup.clear();
    s.engine.states().clear();
    // 10.
    writeHomeReport(s.home, QString::fromLatin1(kAlertTestReport), formatAlertReport(fired, delivered.size()));
    co_return fired;
}

}  // namespace tc
