#pragma once

// What the monitoring store and the alert engine read from areas above them: the current user profile
// (kept by the profile manager) and the network monitor's counts. The application wires adapters to
// the real profile manager and network store; tests use small fakes.

#include "monitoring/config/monitor_config.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace tc {

// What monitoring needs of a user profile.
struct MonitorProfile {
    QString id;
    qint64 expectedAppCount = 0;
};

class ProfileSource {
public:
    virtual ~ProfileSource();
    // The current profile, read afresh at each call (main thread).
    virtual MonitorProfile currentProfile() const = 0;
    // Calls `handler` on the main thread after every later change of the current profile (never for the
    // profile current at subscription) until `context` is destroyed.
    virtual void subscribe(QObject* context, std::function<void()> handler) = 0;
};

// The network store's data as far as the four count metrics need them (main thread).
class NetworkCountsSource {
public:
    virtual ~NetworkCountsSource();
    // connectionCount of each top talker, in the store's order.
    virtual std::vector<qint64> topTalkerConnectionCounts() const = 0;
    // Number of destinations seen.
    virtual qint64 destinationCount() const = 0;
    // Number of devices seen on the local network.
    virtual qint64 lanDeviceCount() const = 0;
};

// The four counts as the network store holds them now: the sum of the talkers' connection counts
// (saturating at the 64-bit maximum), the number of destinations, of devices and of talkers. Without a
// source (the network store not wired) all four are 0, as before the store's first pass.
MonitorContext currentMonitorContext(const NetworkCountsSource* network);

}  // namespace tc
