#include "telemetry/smc/smc_thermal_monitor.h"

#include <algorithm>

namespace tc {

namespace {

bool isPlausible(double celsius)
{
    return celsius > 0 && celsius < 150;  // false for NaN too
}

}  // namespace

SMCThermalMonitor::SMCThermalMonitor(std::shared_ptr<SMCTransport> transport, ChipType chip,
                                     ThermalStateSource thermalState)
    : transport_(std::move(transport)), thermalState_(std::move(thermalState)), chipType_(chip)
{
    if (!transport_) return;
    const auto handle = transport_->open();
    if (!handle) return;
    connection_ = *handle;
    isConnected_ = true;
    discoverSensorKeys();
}

SMCThermalMonitor::~SMCThermalMonitor()
{
    if (isConnected_) transport_->close(connection_);
}

std::optional<SMCParamBlock> SMCThermalMonitor::call(const SMCParamBlock& input) const
{
    if (!isConnected_) return std::nullopt;
    SMCParamBlock output;
    if (transport_->callStructMethod(connection_, kSMCSelector, input, output) != 0) return std::nullopt;
    return output;
}

std::optional<SMCKeyInfo> SMCThermalMonitor::readKeyInfo(const QString& key) const
{
    SMCParamBlock in;
    in.key = smcCode(key);
    in.command = SMCCommand::keyInfo;
    const auto out = call(in);
    if (!out) return std::nullopt;
    return SMCKeyInfo{out->dataSize, out->dataType, out->dataAttributes};
}

std::optional<std::vector<quint8>> SMCThermalMonitor::readKeyBytes(const QString& key, quint32 size) const
{
    SMCParamBlock in;
    in.key = smcCode(key);
    in.dataSize = size;
    in.command = SMCCommand::readKey;
    const auto out = call(in);
    if (!out) return std::nullopt;
    const auto n = std::min<std::size_t>(size, out->bytes.size());
    return std::vector<quint8>(out->bytes.begin(), out->bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

std::optional<quint32> SMCThermalMonitor::keyAtIndex(quint32 index) const
{
    SMCParamBlock in;
    in.command = SMCCommand::keyAtIndex;
    in.data32 = index;
    const auto out = call(in);
    if (!out) return std::nullopt;
    return out->key;
}

std::optional<quint32> SMCThermalMonitor::readKeyCount() const
{
    const QString key = QStringLiteral("#KEY");
    const auto info = readKeyInfo(key);
    if (!info) return std::nullopt;
    const auto bytes = readKeyBytes(key, info->dataSize);
    if (!bytes || bytes->size() < 4) return std::nullopt;
    const auto& b = *bytes;
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

std::optional<double> SMCThermalMonitor::probe(const QString& key) const
{
    const auto info = readKeyInfo(key);
    if (!info) return std::nullopt;
    const auto bytes = readKeyBytes(key, info->dataSize);
    if (!bytes) return std::nullopt;
    const auto value = decodeSMCValue(*bytes, smcText(info->dataType));
    if (!value || !isPlausible(*value)) return std::nullopt;
    return value;
}

std::vector<SMCSensorKey> SMCThermalMonitor::enumerateTemperatureKeys() const
{
    std::vector<SMCSensorKey> found;
    const auto count = readKeyCount();
    if (!count) return found;
    const quint32 limit = std::min(*count, kMaxEnumeratedKeys);
    for (quint32 index = 0; index < limit; ++index) {
        const auto code = keyAtIndex(index);
        if (!code) continue;
        const QString key = smcText(*code);
        if (!key.startsWith(QLatin1Char('T'))) continue;
        if (probe(key)) found.push_back(sensorInfo(key));
    }
    return found;
}

void SMCThermalMonitor::discoverSensorKeys()
{
    discoveredKeys_ = enumerateTemperatureKeys();
    if (!discoveredKeys_.empty()) return;
    for (auto& row : knownSensorKeys(chipType_)) {
        if (probe(row.key)) discoveredKeys_.push_back(std::move(row));
    }
    if (!discoveredKeys_.empty()) return;
    for (auto& row : genericSensorKeys()) {
        if (probe(row.key)) discoveredKeys_.push_back(std::move(row));
    }
}

ThermalTelemetry SMCThermalMonitor::readTelemetry() const
{
    ThermalTelemetry t;
    if (isConnected_) {
        for (const auto& key : discoveredKeys_) {
            if (const auto celsius = probe(key.key)) t.sensors.push_back({key.key, key.name, *celsius, key.category});
        }
    }
    if (t.sensors.empty()) return estimatedTelemetry();
    t.isAvailable = true;
    t.chipInfo = description(chipType_);
    return t;
}

ThermalTelemetry thermalEstimate(ProcessThermalState state, ChipType chip)
{
    return thermalEstimate(state, description(chip));
}

ThermalTelemetry SMCThermalMonitor::estimatedTelemetry() const
{
    const auto state = thermalState_ ? thermalState_() : std::nullopt;
    if (!state) {
        ThermalTelemetry t;
        t.unavailableReason = QStringLiteral("No temperature sensors found.");
        t.chipInfo = description(chipType_);
        return t;
    }
    return thermalEstimate(*state, chipType_);
}

}  // namespace tc
