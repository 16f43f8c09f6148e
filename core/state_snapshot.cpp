#include "core/state_snapshot.h"

#include "core/json_fields.h"

namespace tc {

namespace {

using Snapshot = StateSnapshot;

const auto kProcessStateFields =
    json::fields(json::field("name", &Snapshot::ProcessState::name), json::field("pid", &Snapshot::ProcessState::pid),
                 json::field("value", &Snapshot::ProcessState::value));

const auto kCPUStateFields = json::fields(json::field("usagePercent", &Snapshot::CPUState::usagePercent),
                                          json::field("temperature", &Snapshot::CPUState::temperature),
                                          json::field("topProcesses", &Snapshot::CPUState::topProcesses));

const auto kMemoryStateFields = json::fields(json::field("usedGB", &Snapshot::MemoryState::usedGB),
                                             json::field("totalGB", &Snapshot::MemoryState::totalGB),
                                             json::field("pressureLevel", &Snapshot::MemoryState::pressureLevel),
                                             json::field("compressedGB", &Snapshot::MemoryState::compressedGB),
                                             json::field("swapUsedGB", &Snapshot::MemoryState::swapUsedGB),
                                             json::field("topProcesses", &Snapshot::MemoryState::topProcesses));

const auto kDiskStateFields = json::fields(
    json::field("usedGB", &Snapshot::DiskState::usedGB), json::field("totalGB", &Snapshot::DiskState::totalGB),
    json::field("freeGB", &Snapshot::DiskState::freeGB), json::field("usedPercent", &Snapshot::DiskState::usedPercent));

const auto kNetworkStateFields =
    json::fields(json::field("downloadBytesPerSec", &Snapshot::NetworkState::downloadBytesPerSec),
                 json::field("uploadBytesPerSec", &Snapshot::NetworkState::uploadBytesPerSec),
                 json::field("activeConnections", &Snapshot::NetworkState::activeConnections),
                 json::field("topTalkers", &Snapshot::NetworkState::topTalkers));

const auto kBatteryStateFields = json::fields(json::field("percentage", &Snapshot::BatteryState::percentage),
                                              json::field("isCharging", &Snapshot::BatteryState::isCharging),
                                              json::field("isPluggedIn", &Snapshot::BatteryState::isPluggedIn),
                                              json::field("healthPercent", &Snapshot::BatteryState::healthPercent),
                                              json::field("cycleCount", &Snapshot::BatteryState::cycleCount));

const auto kStateSnapshotFields =
    json::fields(json::field("timestamp", &Snapshot::timestamp), json::field("cpu", &Snapshot::cpu),
                 json::field("memory", &Snapshot::memory), json::field("disk", &Snapshot::disk),
                 json::field("network", &Snapshot::network), json::field("battery", &Snapshot::battery));

}  // namespace

QJsonObject StateSnapshot::ProcessState::toJson() const { return json::encodeFields(*this, kProcessStateFields); }

std::optional<StateSnapshot::ProcessState> StateSnapshot::ProcessState::fromJson(const QJsonObject& object)
{
    return json::decodeFields<StateSnapshot::ProcessState>(object, kProcessStateFields);
}

QJsonObject StateSnapshot::CPUState::toJson() const { return json::encodeFields(*this, kCPUStateFields); }

std::optional<StateSnapshot::CPUState> StateSnapshot::CPUState::fromJson(const QJsonObject& object)
{
    return json::decodeFields<StateSnapshot::CPUState>(object, kCPUStateFields);
}

QJsonObject StateSnapshot::MemoryState::toJson() const { return json::encodeFields(*this, kMemoryStateFields); }

std::optional<StateSnapshot::MemoryState> StateSnapshot::MemoryState::fromJson(const QJsonObject& object)
{
    return json::decodeFields<StateSnapshot::MemoryState>(object, kMemoryStateFields);
}

QJsonObject StateSnapshot::DiskState::toJson() const { return json::encodeFields(*this, kDiskStateFields); }

std::optional<StateSnapshot::DiskState> StateSnapshot::DiskState::fromJson(const QJsonObject& object)
{
    return json::decodeFields<StateSnapshot::DiskState>(object, kDiskStateFields);
}

QJsonObject StateSnapshot::NetworkState::toJson() const { return json::encodeFields(*this, kNetworkStateFields); }

std::optional<StateSnapshot::NetworkState> StateSnapshot::NetworkState::fromJson(const QJsonObject& object)
{
    return json::decodeFields<StateSnapshot::NetworkState>(object, kNetworkStateFields);
}

QJsonObject StateSnapshot::BatteryState::toJson() const { return json::encodeFields(*this, kBatteryStateFields); }

std::optional<StateSnapshot::BatteryState> StateSnapshot::BatteryState::fromJson(const QJsonObject& object)
{
    return json::decodeFields<StateSnapshot::BatteryState>(object, kBatteryStateFields);
}

QJsonObject StateSnapshot::toJson() const { return json::encodeFields(*this, kStateSnapshotFields); }

std::optional<StateSnapshot> StateSnapshot::fromJson(const QJsonObject& object)
{
    return json::decodeFields<StateSnapshot>(object, kStateSnapshotFields);
}

}  // namespace tc
