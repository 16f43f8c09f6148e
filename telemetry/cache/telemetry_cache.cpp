#include "telemetry/cache/telemetry_cache.h"

#include "core/json_fields.h"
#include "core/reports.h"

namespace tc::TelemetryCache {

namespace {

const auto kSnapshotFields =
    json::fields(json::field("cpu", &Snapshot::cpu), json::field("memory", &Snapshot::memory),
                 json::field("network", &Snapshot::network), json::field("apps", &Snapshot::apps),
                 json::field("energy", &Snapshot::energy), json::field("battery", &Snapshot::battery),
                 json::field("startup", &Snapshot::startup));

}  // namespace

QJsonObject Snapshot::toJson() const { return json::encodeFields(*this, kSnapshotFields); }

std::optional<Snapshot> Snapshot::fromJson(const QJsonObject& object)
{
    return json::decodeFields<Snapshot>(object, kSnapshotFields);
}

void save(const ReportsFolder& folder, const std::map<Domain, TelemetrySnapshot>& snapshots)
{
    Snapshot s;
    for (const auto& [domain, snapshot] : snapshots) {
        (void)domain;  // the payload's own case decides, not the key
        std::visit(
            [&s](const auto& payload) {
                using T = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<T, CPUTelemetry>)
                    s.cpu = payload;
                else if constexpr (std::is_same_v<T, MemoryTelemetry>)
                    s.memory = payload;
                else if constexpr (std::is_same_v<T, NetworkTelemetry>)
                    s.network = payload;
                else if constexpr (std::is_same_v<T, AppsTelemetry>)
                    s.apps = payload;
                else if constexpr (std::is_same_v<T, EnergyTelemetry>)
                    s.energy = payload;
                else if constexpr (std::is_same_v<T, BatteryTelemetry>)
                    s.battery = payload;
                else if constexpr (std::is_same_v<T, StartupTelemetry>)
                    s.startup = payload;
                // DiskTelemetry has no JSON form and is not cached.
            },
            snapshot);
    }
    folder.write(folder.fileURL(QString::fromLatin1(kReportName)), s.toJson());  // failure keeps the old file
}

std::map<Domain, TelemetrySnapshot> load(const ReportsFolder& folder)
{
    std::map<Domain, TelemetrySnapshot> out;
    const auto s = readRecord<Snapshot>(folder, folder.fileURL(QString::fromLatin1(kReportName)));
    if (!s) return out;
    if (s->cpu) out.emplace(Domain::cpu, *s->cpu);
    if (s->memory) out.emplace(Domain::memory, *s->memory);
    if (s->network) out.emplace(Domain::network, *s->network);
    if (s->apps) out.emplace(Domain::apps, *s->apps);
    if (s->energy) out.emplace(Domain::energy, *s->energy);
    if (s->battery) out.emplace(Domain::battery, *s->battery);
    if (s->startup) out.emplace(Domain::startup, *s->startup);
    return out;
}

void save(const std::map<Domain, TelemetrySnapshot>& snapshots) { save(ReportsFolder::system(), snapshots); }

std::map<Domain, TelemetrySnapshot> load() { return load(ReportsFolder::system()); }

}  // namespace tc::TelemetryCache
