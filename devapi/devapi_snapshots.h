#pragma once

// telemetry.json: a compact picture of the machine (disk, memory, CPU, battery) for clients of the
// developer API, written by the dashboard after each publication.

#include "telemetry/records/snapshot_records.h"

#include <QDateTime>
#include <QJsonObject>

#include <map>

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

}  // namespace DevAPISnapshots
}  // namespace tc
