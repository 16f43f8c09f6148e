// JSON forms of the telemetry records.

#include "core/json_fields.h"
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

// A looked-up text is written in English and reads back as that text, the same in every language.
const auto kLookedUpText = json::via<LookedUpText>([](const LookedUpText& text) { return QJsonValue(text.english()); },
                                                   [](const QJsonValue& value) -> std::optional<LookedUpText> {
                                                       if (!value.isString()) return std::nullopt;
                                                       return LookedUpText::verbatim(value.toString());
                                                   });

const auto kProcessUsageFields =
    json::fields(json::field("id", &ProcessUsage::id).writeOnly(), json::field("pid", &ProcessUsage::pid),
                 json::field("name", &ProcessUsage::name), json::field("value", &ProcessUsage::value),
                 json::field("unit", &ProcessUsage::unit),
                 json::field("unavailableReason", &ProcessUsage::unavailableReason, kLookedUpText),
                 json::field("processType", &ProcessUsage::processType, json::enumeration(kProcessTypes)));

const auto kRunningAppFields =
    json::fields(json::field("id", &RunningApp::id).writeOnly(), json::field("name", &RunningApp::name),
                 json::field("bundleIdentifier", &RunningApp::bundleIdentifier), json::field("pid", &RunningApp::pid),
                 json::field("lastActivationDate", &RunningApp::lastActivationDate),
                 json::field("launchDate", &RunningApp::launchDate), json::field("isActive", &RunningApp::isActive));

const auto kStartupItemFields = json::fields(
    json::field("id", &StartupItem::id).writeOnly(), json::field("name", &StartupItem::name),
    json::field("path", &StartupItem::path), json::field("bundleIdentifier", &StartupItem::bundleIdentifier),
    json::field("isEnabled", &StartupItem::isEnabled),
    json::field("source", &StartupItem::source, json::enumeration(kStartupSources)),
    json::field("canToggle", &StartupItem::canToggle));

const auto kThermalSensorFields =
    json::fields(json::field("id", &ThermalSensor::id), json::field("name", &ThermalSensor::name),
                 json::field("temperature", &ThermalSensor::temperature),
                 json::field("category", &ThermalSensor::category, json::enumeration(kSensorCategories)));

const auto kThermalTelemetryFields = json::fields(
    json::field("isAvailable", &ThermalTelemetry::isAvailable), json::field("sensors", &ThermalTelemetry::sensors),
    json::field("unavailableReason", &ThermalTelemetry::unavailableReason),
    json::field("chipInfo", &ThermalTelemetry::chipInfo));

const auto kMemoryUnavailableReasonsFields =
    json::fields(json::field("compressed", &MemoryUnavailableReasons::compressed, kLookedUpText),
                 json::field("swapUsed", &MemoryUnavailableReasons::swapUsed, kLookedUpText),
                 json::field("pressure", &MemoryUnavailableReasons::pressure, kLookedUpText),
                 json::field("perProcess", &MemoryUnavailableReasons::perProcess, kLookedUpText),
                 json::field("usage", &MemoryUnavailableReasons::usage, kLookedUpText));

const auto kMemoryTelemetryFields = json::fields(
    json::field("totalBytes", &MemoryTelemetry::totalBytes), json::field("freeBytes", &MemoryTelemetry::freeBytes),
    json::field("usedBytes", &MemoryTelemetry::usedBytes), json::field("topProcesses", &MemoryTelemetry::topProcesses),
    json::field("compressedBytes", &MemoryTelemetry::compressedBytes),
    json::field("swapUsedBytes", &MemoryTelemetry::swapUsedBytes),
    json::field("pressureLevel", &MemoryTelemetry::pressureLevel, json::enumeration(kPressureLevels)),
    json::field("unavailableReasons", &MemoryTelemetry::unavailableReasons));

const auto kCPUTelemetryFields = json::fields(
    json::field("load1", &CPUTelemetry::load1), json::field("load5", &CPUTelemetry::load5),
    json::field("load15", &CPUTelemetry::load15), json::field("coreCount", &CPUTelemetry::coreCount),
    json::field("topProcesses", &CPUTelemetry::topProcesses), json::field("busyPercent", &CPUTelemetry::busyPercent));

const auto kNetworkTelemetryFields =
    json::fields(json::field("downRateBytesPerSec", &NetworkTelemetry::downRateBytesPerSec),
                 json::field("upRateBytesPerSec", &NetworkTelemetry::upRateBytesPerSec),
                 json::field("totalReceivedBytes", &NetworkTelemetry::totalReceivedBytes),
                 json::field("totalSentBytes", &NetworkTelemetry::totalSentBytes),
                 json::field("peakDownRate", &NetworkTelemetry::peakDownRate),
                 json::field("peakUpRate", &NetworkTelemetry::peakUpRate));

const auto kAppsTelemetryFields = json::fields(json::field("runningApps", &AppsTelemetry::runningApps));

const auto kEnergyTelemetryFields = json::fields(json::field("isAvailable", &EnergyTelemetry::isAvailable),
                                                 json::field("thermalData", &EnergyTelemetry::thermalData),
                                                 json::field("detail", &EnergyTelemetry::detail, kLookedUpText));

const auto kBatteryTelemetryFields =
    json::fields(json::field("isAvailable", &BatteryTelemetry::isAvailable),
                 json::field("currentCapacity", &BatteryTelemetry::currentCapacity),
                 json::field("maxCapacity", &BatteryTelemetry::maxCapacity),
                 json::field("designCapacity", &BatteryTelemetry::designCapacity),
                 json::field("capacityUnit", &BatteryTelemetry::capacityUnit),
                 json::field("cycleCount", &BatteryTelemetry::cycleCount),
                 json::field("healthPercentage", &BatteryTelemetry::healthPercentage),
                 json::field("isCharging", &BatteryTelemetry::isCharging),
                 json::field("isPluggedIn", &BatteryTelemetry::isPluggedIn),
                 json::field("timeToEmpty", &BatteryTelemetry::timeToEmpty),
                 json::field("timeToFull", &BatteryTelemetry::timeToFull),
                 json::field("unavailableReason", &BatteryTelemetry::unavailableReason, kLookedUpText));

const auto kStartupTelemetryFields = json::fields(
    json::field("items", &StartupTelemetry::items), json::field("isAvailable", &StartupTelemetry::isAvailable),
    json::field("unavailableReason", &StartupTelemetry::unavailableReason, kLookedUpText));

}  // namespace

// ---- Process, application and startup-item records ----------------------------------------------

QJsonObject ProcessUsage::toJson() const { return json::encodeFields(*this, kProcessUsageFields); }

std::optional<ProcessUsage> ProcessUsage::fromJson(const QJsonObject& object)
{
    return json::decodeFields<ProcessUsage>(object, kProcessUsageFields);
}

QJsonObject RunningApp::toJson() const { return json::encodeFields(*this, kRunningAppFields); }

std::optional<RunningApp> RunningApp::fromJson(const QJsonObject& object)
{
    return json::decodeFields<RunningApp>(object, kRunningAppFields);
}

QJsonObject StartupItem::toJson() const { return json::encodeFields(*this, kStartupItemFields); }

std::optional<StartupItem> StartupItem::fromJson(const QJsonObject& object)
{
    return json::decodeFields<StartupItem>(object, kStartupItemFields);
}

// ---- Thermal records ---------------------------------------------------------------------------

QJsonObject ThermalSensor::toJson() const { return json::encodeFields(*this, kThermalSensorFields); }

std::optional<ThermalSensor> ThermalSensor::fromJson(const QJsonObject& object)
{
    return json::decodeFields<ThermalSensor>(object, kThermalSensorFields);
}

QJsonObject ThermalTelemetry::toJson() const { return json::encodeFields(*this, kThermalTelemetryFields); }

std::optional<ThermalTelemetry> ThermalTelemetry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<ThermalTelemetry>(object, kThermalTelemetryFields);
}

// ---- Snapshot payloads -------------------------------------------------------------------------

QJsonObject MemoryUnavailableReasons::toJson() const
{
    return json::encodeFields(*this, kMemoryUnavailableReasonsFields);
}

std::optional<MemoryUnavailableReasons> MemoryUnavailableReasons::fromJson(const QJsonObject& object)
{
    return json::decodeFields<MemoryUnavailableReasons>(object, kMemoryUnavailableReasonsFields);
}

QJsonObject MemoryTelemetry::toJson() const { return json::encodeFields(*this, kMemoryTelemetryFields); }

std::optional<MemoryTelemetry> MemoryTelemetry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<MemoryTelemetry>(object, kMemoryTelemetryFields);
}

QJsonObject CPUTelemetry::toJson() const { return json::encodeFields(*this, kCPUTelemetryFields); }

std::optional<CPUTelemetry> CPUTelemetry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<CPUTelemetry>(object, kCPUTelemetryFields);
}

QJsonObject NetworkTelemetry::toJson() const { return json::encodeFields(*this, kNetworkTelemetryFields); }

std::optional<NetworkTelemetry> NetworkTelemetry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<NetworkTelemetry>(object, kNetworkTelemetryFields);
}

QJsonObject AppsTelemetry::toJson() const { return json::encodeFields(*this, kAppsTelemetryFields); }

std::optional<AppsTelemetry> AppsTelemetry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<AppsTelemetry>(object, kAppsTelemetryFields);
}

QJsonObject EnergyTelemetry::toJson() const { return json::encodeFields(*this, kEnergyTelemetryFields); }

std::optional<EnergyTelemetry> EnergyTelemetry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<EnergyTelemetry>(object, kEnergyTelemetryFields);
}

QJsonObject BatteryTelemetry::toJson() const { return json::encodeFields(*this, kBatteryTelemetryFields); }

std::optional<BatteryTelemetry> BatteryTelemetry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<BatteryTelemetry>(object, kBatteryTelemetryFields);
}

QJsonObject StartupTelemetry::toJson() const { return json::encodeFields(*this, kStartupTelemetryFields); }

std::optional<StartupTelemetry> StartupTelemetry::fromJson(const QJsonObject& object)
{
    return json::decodeFields<StartupTelemetry>(object, kStartupTelemetryFields);
}

}  // namespace tc
