#pragma once

// Turns one telemetry pass into the per-domain verdicts the screens show: status, formatted metrics,
// an explanation and suggested actions. Pure computation: reads nothing, keeps no state, logs nothing,
// never fails. Disk space and running applications are judged against the given profile.

#include "diagnosis/engine/simulation_engine.h"
#include "diagnosis/profiles/user_profile.h"
#include "telemetry/records/snapshot_records.h"

#include <QDateTime>

#include <map>
#include <optional>
#include <vector>

namespace tc {

// The one judgement of the processor every screen shows (the CPU report's status, the performance screen's state):
// on the one-minute load per core, red above 1.5, yellow above 0.9, else green.
DomainStatus cpuLoadStatus(const CPUTelemetry& cpu);

struct DiagnosticsEngine {
    SimulationEngine simulation;

    // The reports of disk, memory, cpu, network, apps, energy and battery, in that order, for the
    // domains whose snapshot is present (a later snapshot of one domain replaces an earlier one). There
    // is never a startup report. Every report carries `now` (the current UTC time when not given).
    std::vector<DomainReport> analyze(const std::vector<TelemetrySnapshot>& snapshots,
                                      const UserProfile& profile) const;
    std::vector<DomainReport> analyze(const std::vector<TelemetrySnapshot>& snapshots, const UserProfile& profile,
                                      const QDateTime& now) const;

    // The report of one domain; none when the snapshot is missing, of another domain, or the domain is
    // startup.
    std::optional<DomainReport> domainReport(Domain domain, const std::map<Domain, TelemetrySnapshot>& snapshots,
                                             const QDateTime& now, const UserProfile& profile) const;

    DomainReport diskReport(const DiskTelemetry& disk, const TelemetrySnapshot& snapshot, const QDateTime& now,
                            const UserProfile& profile) const;
    DomainReport memoryReport(const MemoryTelemetry& memory, const TelemetrySnapshot& snapshot,
                              const QDateTime& now) const;
    DomainReport cpuReport(const CPUTelemetry& cpu, const QDateTime& now) const;
    DomainReport networkReport(const NetworkTelemetry& network, const QDateTime& now) const;
    DomainReport appsReport(const AppsTelemetry& apps, const QDateTime& now, const UserProfile& profile) const;
    DomainReport energyReport(const EnergyTelemetry& energy, const QDateTime& now) const;
    DomainReport batteryReport(const BatteryTelemetry& battery, const QDateTime& now) const;
};

}  // namespace tc
