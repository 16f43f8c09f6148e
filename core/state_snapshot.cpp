#include "core/state_snapshot.h"

#include "core/json_coding.h"

namespace tc {

QJsonObject StateSnapshot::ProcessState::toJson() const {
    return json::Writer().set("name", name).set("pid", pid).set("value", value).object();
}

std::optional<StateSnapshot::ProcessState> StateSnapshot::ProcessState::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    ProcessState p{r.string("name"), r.int32("pid"), r.number("value")};
    return r.finish(std::move(p));
}

QJsonObject StateSnapshot::CPUState::toJson() const {
    return json::Writer()
        .set("usagePercent", usagePercent)
        .set("temperature", temperature)
        .setRecords("topProcesses", topProcesses)
        .object();
}

std::optional<StateSnapshot::CPUState> StateSnapshot::CPUState::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    CPUState c{r.number("usagePercent"), r.optNumber("temperature"), r.records<ProcessState>("topProcesses")};
    return r.finish(std::move(c));
}

QJsonObject StateSnapshot::MemoryState::toJson() const {
    return json::Writer()
        .set("usedGB", usedGB)
        .set("totalGB", totalGB)
        .set("pressureLevel", pressureLevel)
        .set("compressedGB", compressedGB)
        .set("swapUsedGB", swapUsedGB)
        .setRecords("topProcesses", topProcesses)
        .object();
}

std::optional<StateSnapshot::MemoryState> StateSnapshot::MemoryState::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    MemoryState m{r.number("usedGB"),       r.number("totalGB"),    r.optString("pressureLevel"),
                  r.number("compressedGB"), r.number("swapUsedGB"), r.records<ProcessState>("topProcesses")};
    return r.finish(std::move(m));
}

QJsonObject StateSnapshot::DiskState::toJson() const {
    return json::Writer()
        .set("usedGB", usedGB)
        .set("totalGB", totalGB)
        .set("freeGB", freeGB)
        .set("usedPercent", usedPercent)
        .object();
}

std::optional<StateSnapshot::DiskState> StateSnapshot::DiskState::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    DiskState d{r.number("usedGB"), r.number("totalGB"), r.number("freeGB"), r.number("usedPercent")};
    return r.finish(std::move(d));
}

QJsonObject StateSnapshot::NetworkState::toJson() const {
    return json::Writer()
        .set("downloadBytesPerSec", downloadBytesPerSec)
        .set("uploadBytesPerSec", uploadBytesPerSec)
        .set("activeConnections", activeConnections)
        .set("topTalkers", topTalkers)
        .object();
}

std::optional<StateSnapshot::NetworkState> StateSnapshot::NetworkState::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    NetworkState n{r.number("downloadBytesPerSec"), r.number("uploadBytesPerSec"), r.int64("activeConnections"),
                   r.strings("topTalkers")};
    return r.finish(std::move(n));
}

QJsonObject StateSnapshot::BatteryState::toJson() const {
    return json::Writer()
        .set("percentage", percentage)
        .set("isCharging", isCharging)
        .set("isPluggedIn", isPluggedIn)
        .set("healthPercent", healthPercent)
        .set("cycleCount", cycleCount)
        .object();
}

std::optional<StateSnapshot::BatteryState> StateSnapshot::BatteryState::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    BatteryState b{r.int64("percentage"), r.boolean("isCharging"), r.boolean("isPluggedIn"),
                   r.optInt64("healthPercent"), r.optInt64("cycleCount")};
    return r.finish(std::move(b));
}

QJsonObject StateSnapshot::toJson() const {
    return json::Writer()
        .set("timestamp", timestamp)
        .setRecord("cpu", cpu)
        .setRecord("memory", memory)
        .setRecord("disk", disk)
        .setRecord("network", network)
        .setRecord("battery", battery)
        .object();
}

std::optional<StateSnapshot> StateSnapshot::fromJson(const QJsonObject& object) {
    json::Reader r(object);
    StateSnapshot s{r.date("timestamp"),           r.optRecord<CPUState>("cpu"),
                    r.optRecord<MemoryState>("memory"), r.optRecord<DiskState>("disk"),
                    r.optRecord<NetworkState>("network"), r.optRecord<BatteryState>("battery")};
    return r.finish(std::move(s));
}

}  // namespace tc
