// JSON forms of the telemetry records.

#include "core/json_coding.h"
#include "telemetry/records/process_records.h"
#include "telemetry/records/snapshot_records.h"
#include "telemetry/records/thermal_records.h"

#include <array>

namespace tc {

namespace {

constexpr std::array<json::EnumLabel<ProcessType>, 4> kProcessTypes{{
    {ProcessType::userApp, "User App"},
    {ProcessType::systemDaemon, "System"},
    {ProcessType::helper, "Helper"},
    {ProcessType::unknown, "Unknown"},
}};

constexpr std::array<json::EnumLabel<StartupItem::StartupSource>, 4> kStartupSources{{
    {StartupItem::StartupSource::loginItem, "Login Item"},
    {StartupItem::StartupSource::launchAgent, "Launch Agent"},
    {StartupItem::StartupSource::launchDaemon, "Launch Daemon"},
    {StartupItem::StartupSource::helperTool, "Helper Tool"},
}};

constexpr std::array<json::EnumLabel<ThermalSensor::SensorCategory>, 7> kSensorCategories{{
    {ThermalSensor::SensorCategory::cpu, "CPU"},
    {ThermalSensor::SensorCategory::gpu, "GPU"},
    {ThermalSensor::SensorCategory::memory, "Memory"},
    {ThermalSensor::SensorCategory::battery, "Battery"},
    {ThermalSensor::SensorCategory::ssd, "SSD"},
    {ThermalSensor::SensorCategory::ambient, "Ambient"},
    {ThermalSensor::SensorCategory::other, "Other"},
}};

constexpr std::array<json::EnumLabel<MemoryPressureLevel>, 3> kPressureLevels{{
    {MemoryPressureLevel::nominal, "nominal"},
    {MemoryPressureLevel::warn, "warn"},
    {MemoryPressureLevel::critical, "critical"},
}};

template <class T>
QJsonArray arrayOf(const std::vector<T>& list)
{
    QJsonArray array;
    for (const auto& element : list)
        array.append(element.toJson());
    return array;
}

}  // namespace

// ---- Part of the process, application and startup-item records --------------------------------

QJsonObject ProcessUsage::toJson() const
{
    return json::Writer()
        .set("id", id)
        .set("pid", pid)
        .set("name", name)
        .set("value", value)
        .set("unit", unit)
        .set("unavailableReason", unavailableReason)
        .setEnum("processType", kProcessTypes, processType)
        .object();
}

std::optional<ProcessUsage> ProcessUsage::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    ProcessUsage p;
    p.pid = r.int32("pid");
    p.name = r.string("name");
    p.value = r.optNumber("value");
    p.unit = r.string("unit");
    p.unavailableReason = r.optString("unavailableReason");
    p.processType = r.enumeration("processType", kProcessTypes);
    return r.finish(std::move(p));
}

QJsonObject RunningApp::toJson() const
{
    return json::Writer()
        .set("id", id)
        .set("name", name)
        .set("bundleIdentifier", bundleIdentifier)
        .set("pid", pid)
        .set("lastActivationDate", lastActivationDate)
        .set("launchDate", launchDate)
        .set("isActive", isActive)
        .object();
}

std::optional<RunningApp> RunningApp::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    RunningApp a;
    a.name = r.string("name");
    a.bundleIdentifier = r.optString("bundleIdentifier");
    a.pid = r.optInt32("pid");
    a.lastActivationDate = r.optDate("lastActivationDate");
    a.launchDate = r.optDate("launchDate");
    a.isActive = r.boolean("isActive");
    return r.finish(std::move(a));
}

QJsonObject StartupItem::toJson() const
{
    return json::Writer()
        .set("id", id)
        .set("name", name)
        .set("path", path)
        .set("bundleIdentifier", bundleIdentifier)
        .set("isEnabled", isEnabled)
        .setEnum("source", kStartupSources, source)
        .set("canToggle", canToggle)
        .object();
}

std::optional<StartupItem> StartupItem::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    StartupItem i;
    i.name = r.string("name");
    i.path = r.optString("path");
    i.bundleIdentifier = r.optString("bundleIdentifier");
    i.isEnabled = r.boolean("isEnabled");
    i.source = r.enumeration("source", kStartupSources);
    i.canToggle = r.boolean("canToggle");
    return r.finish(std::move(i));
}

// ---- Thermal records ---------------------------------------------------------------------------

QJsonObject ThermalSensor::toJson() const
{
    return json::Writer()
        .set("id", id)
        .set("name", name)
        .set("temperature", temperature)
        .setEnum("category", kSensorCategories, category)
        .object();
}

std::optional<ThermalSensor> ThermalSensor::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    ThermalSensor s;
    s.id = r.string("id");
    s.name = r.string("name");
    s.temperature = r.number("temperature");
    s.category = r.enumeration("category", kSensorCategories);
    return r.finish(std::move(s));
}

QJsonObject ThermalTelemetry::toJson() const
{
    return json::Writer()
        .set("isAvailable", isAvailable)
        .set("sensors", arrayOf(sensors))
        .set("unavailableReason", unavailableReason)
        .set("chipInfo", chipInfo)
        .object();
}

std::optional<ThermalTelemetry> ThermalTelemetry::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    ThermalTelemetry t;
    t.isAvailable = r.boolean("isAvailable");
    t.sensors = r.records<ThermalSensor>("sensors");
    t.unavailableReason = r.optString("unavailableReason");
    t.chipInfo = r.optString("chipInfo");
    return r.finish(std::move(t));
}

// ---- Snapshot payloads -------------------------------------------------------------------------

QJsonObject MemoryUnavailableReasons::toJson() const
{
    return json::Writer()
        .set("compressed", compressed)
        .set("swapUsed", swapUsed)
        .set("pressure", pressure)
        .set("perProcess", perProcess)
        .set("usage", usage)
        .object();
}

std::optional<MemoryUnavailableReasons> MemoryUnavailableReasons::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    MemoryUnavailableReasons m;
    m.compressed = r.optString("compressed");
    m.swapUsed = r.optString("swapUsed");
    m.pressure = r.optString("pressure");
    m.perProcess = r.optString("perProcess");
    m.usage = r.optString("usage");
    return r.finish(std::move(m));
}

QJsonObject MemoryTelemetry::toJson() const
{
    return json::Writer()
        .set("totalBytes", totalBytes)
        .set("freeBytes", freeBytes)
        .set("usedBytes", usedBytes)
        .set("topProcesses", arrayOf(topProcesses))
        .set("compressedBytes", compressedBytes)
        .set("swapUsedBytes", swapUsedBytes)
        .setEnum("pressureLevel", kPressureLevels, pressureLevel)
        .set("unavailableReasons", unavailableReasons.toJson())
        .object();
}

std::optional<MemoryTelemetry> MemoryTelemetry::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    MemoryTelemetry m;
    m.totalBytes = r.int64("totalBytes");
    m.freeBytes = r.int64("freeBytes");
    m.usedBytes = r.int64("usedBytes");
    m.topProcesses = r.records<ProcessUsage>("topProcesses");
    m.compressedBytes = r.optInt64("compressedBytes");
    m.swapUsedBytes = r.optInt64("swapUsedBytes");
    m.pressureLevel = r.optEnumeration("pressureLevel", kPressureLevels);
    m.unavailableReasons = r.record<MemoryUnavailableReasons>("unavailableReasons");
    return r.finish(std::move(m));
}

QJsonObject CPUTelemetry::toJson() const
{
    return json::Writer()
        .set("load1", load1)
        .set("load5", load5)
        .set("load15", load15)
        .set("coreCount", coreCount)
        .set("topProcesses", arrayOf(topProcesses))
        .object();
}

std::optional<CPUTelemetry> CPUTelemetry::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    CPUTelemetry c;
    c.load1 = r.number("load1");
    c.load5 = r.number("load5");
    c.load15 = r.number("load15");
    c.coreCount = r.int64("coreCount");
    c.topProcesses = r.records<ProcessUsage>("topProcesses");
    return r.finish(std::move(c));
}

QJsonObject NetworkTelemetry::toJson() const
{
    return json::Writer()
        .set("downRateBytesPerSec", downRateBytesPerSec)
        .set("upRateBytesPerSec", upRateBytesPerSec)
        .set("totalReceivedBytes", totalReceivedBytes)
        .set("totalSentBytes", totalSentBytes)
        .set("peakDownRate", peakDownRate)
        .set("peakUpRate", peakUpRate)
        .object();
}

std::optional<NetworkTelemetry> NetworkTelemetry::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    NetworkTelemetry n;
    n.downRateBytesPerSec = r.number("downRateBytesPerSec");
    n.upRateBytesPerSec = r.number("upRateBytesPerSec");
    n.totalReceivedBytes = r.optNumber("totalReceivedBytes");
    n.totalSentBytes = r.optNumber("totalSentBytes");
    n.peakDownRate = r.optNumber("peakDownRate");
    n.peakUpRate = r.optNumber("peakUpRate");
    return r.finish(std::move(n));
}

QJsonObject AppsTelemetry::toJson() const
{
    return json::Writer().set("runningApps", arrayOf(runningApps)).object();
}

std::optional<AppsTelemetry> AppsTelemetry::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    AppsTelemetry a;
    a.runningApps = r.records<RunningApp>("runningApps");
    return r.finish(std::move(a));
}

QJsonObject EnergyTelemetry::toJson() const
{
    json::Writer w;
    w.set("isAvailable", isAvailable);
    if (thermalData)
        w.set("thermalData", thermalData->toJson());
    w.set("detail", detail);
    return w.object();
}

std::optional<EnergyTelemetry> EnergyTelemetry::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    EnergyTelemetry e;
    e.isAvailable = r.boolean("isAvailable");
    e.thermalData = r.optRecord<ThermalTelemetry>("thermalData");
    e.detail = r.string("detail");
    return r.finish(std::move(e));
}

QJsonObject BatteryTelemetry::toJson() const
{
    return json::Writer()
        .set("isAvailable", isAvailable)
        .set("currentCapacity", currentCapacity)
        .set("maxCapacity", maxCapacity)
        .set("designCapacity", designCapacity)
        .set("capacityUnit", capacityUnit)
        .set("cycleCount", cycleCount)
        .set("healthPercentage", healthPercentage)
        .set("isCharging", isCharging)
        .set("isPluggedIn", isPluggedIn)
        .set("timeToEmpty", timeToEmpty)
        .set("timeToFull", timeToFull)
        .set("unavailableReason", unavailableReason)
        .object();
}

std::optional<BatteryTelemetry> BatteryTelemetry::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    BatteryTelemetry b;
    b.isAvailable = r.boolean("isAvailable");
    b.currentCapacity = r.optInt64("currentCapacity");
    b.maxCapacity = r.optInt64("maxCapacity");
    b.designCapacity = r.optInt64("designCapacity");
    b.capacityUnit = r.optString("capacityUnit");
    b.cycleCount = r.optInt64("cycleCount");
    b.healthPercentage = r.optInt64("healthPercentage");
    b.isCharging = r.boolean("isCharging");
    b.isPluggedIn = r.boolean("isPluggedIn");
    b.timeToEmpty = r.optInt64("timeToEmpty");
    b.timeToFull = r.optInt64("timeToFull");
    b.unavailableReason = r.optString("unavailableReason");
    return r.finish(std::move(b));
}

QJsonObject StartupTelemetry::toJson() const
{
    return json::Writer()
        .set("items", arrayOf(items))
        .set("isAvailable", isAvailable)
        .set("unavailableReason", unavailableReason)
        .object();
}

std::optional<StartupTelemetry> StartupTelemetry::fromJson(const QJsonObject& object)
{
    json::Reader r(object);
    StartupTelemetry s;
    s.items = r.records<StartupItem>("items");
    s.isAvailable = r.boolean("isAvailable");
    s.unavailableReason = r.optString("unavailableReason");
    return r.finish(std::move(s));
}

}  // namespace tc
