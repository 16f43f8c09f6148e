#pragma once

// telemetry.json: a compact picture of the machine (disk, memory, CPU, battery) for clients of the
// developer API, written by the dashboard after each publication.

#include "telemetry/records/snapshot_records.h"

#include <QDateTime>
#include <QJsonObject>

#include <map>
#include <optional>

namespace tc {

class ReportsFolder;

namespace DevAPISnapshots {

// The telemetry report of `snapshots`: "disk", "memory", "cpu", "battery" objects, each present only
// when the map holds a reading of that domain, plus "capturedAt" and "schemaVersion" 1. A snapshot
// whose payload is not the domain it is filed under is skipped.
QJsonObject telemetryReport(const std::map<Domain, TelemetrySnapshot>& snapshots, const QDateTime& capturedAt);

// Writes telemetryReport() as "telemetry.json" into `folder` (pretty, sorted keys, atomically). A failed
// encoding (a non-finite load) or write is dropped; the previous file stays. Runs on the caller's thread.
void writeTelemetryReport(const ReportsFolder& folder, const std::map<Domain, TelemetrySnapshot>& snapshots,
                          const QDateTime& capturedAt);
// The same into the application's reports folder.
void writeTelemetryReport(const std::map<Domain, TelemetrySnapshot>& snapshots, const QDateTime& capturedAt);

// The ten figures of network.json, taken by the network store from its connection and local-network passes.
struct NetworkReportFigures {
    double downRateBytesPerSec = 0;
    double upRateBytesPerSec = 0;
    qint64 destinationCount = 0;     // entries of allDestinations
    qint64 newDestinationCount = 0;  // entries of newDestinations
    qint64 topTalkerCount = 0;       // entries of topTalkers
    qint64 lanDeviceCount = 0;       // devices of the last local-network pass
    std::optional<QString> localIP;
    std::optional<QString> gatewayIP;
};

// network.json: the flat object of the ten figures plus "capturedAt" and "schemaVersion" 1.
QJsonObject networkReport(const NetworkReportFigures& figures, const QDateTime& capturedAt);

// Queues network.json for writing; returns at once (main thread). Encoding and the atomic write run on the
// file's own serial writer, so files land in the order of the calls and an older snapshot never replaces a
// newer one. A report that cannot be encoded or written is logged; the previous file stays.
void writeNetworkReport(const ReportsFolder& folder, const NetworkReportFigures& figures, const QDateTime& capturedAt);
void writeNetworkReport(const NetworkReportFigures& figures, const QDateTime& capturedAt);

// Queues `root` for writing as the report `name` of `folder` on that file's serial writer (see above).
void writeInOrder(const ReportsFolder& folder, const QString& name, QJsonObject root);

// Blocks until every write queued so far has finished. Not from the main thread of a running application
// unless the caller accepts the wait (tests and shutdown).
void flushWrites();

}  // namespace DevAPISnapshots
}  // namespace tc
