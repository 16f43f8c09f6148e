#include "diagnosis/engine/diagnostics_engine.h"

namespace tc {

std::vector<DomainReport> DiagnosticsEngine::analyze(const std::vector<TelemetrySnapshot>& snapshots,
                                                     const UserProfile& profile) const
{
    return analyze(snapshots, profile, QDateTime::currentDateTimeUtc());
}

std::vector<DomainReport> DiagnosticsEngine::analyze(const std::vector<TelemetrySnapshot>& snapshots,
                                                     const UserProfile& profile, const QDateTime& now) const
{
    std::map<Domain, TelemetrySnapshot> byDomain;
    for (const TelemetrySnapshot& snapshot : snapshots) byDomain.insert_or_assign(domainOf(snapshot), snapshot);
    std::vector<DomainReport> reports;
    for (Domain domain : allDomains()) {
        if (auto report = domainReport(domain, byDomain, now, profile)) reports.push_back(std::move(*report));
    }
    return reports;
}

std::optional<DomainReport> DiagnosticsEngine::domainReport(Domain domain,
                                                            const std::map<Domain, TelemetrySnapshot>& snapshots,
                                                            const QDateTime& now, const UserProfile& profile) const
{
    const auto found = snapshots.find(domain);
    if (found == snapshots.end()) return std::nullopt;
    const TelemetrySnapshot& snapshot = found->second;
    if (domainOf(snapshot) != domain) return std::nullopt;
    switch (domain) {
    case Domain::disk: return diskReport(std::get<DiskTelemetry>(snapshot), snapshot, now, profile);
    case Domain::memory: return memoryReport(std::get<MemoryTelemetry>(snapshot), snapshot, now);
    case Domain::cpu: return cpuReport(std::get<CPUTelemetry>(snapshot), now);
    case Domain::network: return networkReport(std::get<NetworkTelemetry>(snapshot), now);
    case Domain::apps: return appsReport(std::get<AppsTelemetry>(snapshot), now, profile);
    case Domain::energy: return energyReport(std::get<EnergyTelemetry>(snapshot), now);
    case Domain::battery: return batteryReport(std::get<BatteryTelemetry>(snapshot), now);
    case Domain::startup: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tc
