#pragma once

// The temperature reader of the other system's machines with a system management controller: it opens the
// controller once, finds out once which temperature keys answer, and reads those keys on every reading. Without
// a controller (or without any answering key) it estimates one temperature from the process thermal state. This
// system's sensors are read by LinuxThermalMonitor (telemetry/linux/thermal_sensors.h); this reader is built and
// tested on a scripted transport.

#include "telemetry/records/thermal_records.h"
#include "telemetry/smc/smc_key_tables.h"
#include "telemetry/smc/smc_protocol.h"
#include "telemetry/thermal_estimate.h"

#include <functional>

namespace tc {

// Reads the current thermal state; nullopt where the platform has none.
using ThermalStateSource = std::function<std::optional<ProcessThermalState>()>;

// thermalEstimate with the chip family's display name.
ThermalTelemetry thermalEstimate(ProcessThermalState state, ChipType chip);

// What the controller says about a key.
struct SMCKeyInfo {
    quint32 dataSize = 0;
    quint32 dataType = 0;  // four-character type code
    quint8 attributes = 0;
};

class SMCThermalMonitor {
public:
    // Opens the transport; when that succeeds, discovers the temperature keys: the enumerated keys
    // beginning with "T" (at most the first 500 indices) that give a plausible temperature; else the
    // answering rows of knownSensorKeys(chip); else the answering rows of the generic table.
    // `thermalState` may be empty (no thermal state).
    SMCThermalMonitor(std::shared_ptr<SMCTransport> transport, ChipType chip, ThermalStateSource thermalState = {});
    ~SMCThermalMonitor();  // closes the connection when open

    SMCThermalMonitor(const SMCThermalMonitor&) = delete;
    SMCThermalMonitor& operator=(const SMCThermalMonitor&) = delete;

    quint32 connection() const { return connection_; }  // 0 while not open
    bool isConnected() const { return isConnected_; }
    ChipType chipType() const { return chipType_; }
    const std::vector<SMCSensorKey>& discoveredKeys() const { return discoveredKeys_; }

    // Every discovered key that answers with a plausible temperature, in discovery order, with
    // chipInfo = the chip's display name; when none does (or nothing is connected), the estimate.
    // Never fails; safe to call from several threads at once.
    ThermalTelemetry readTelemetry() const;

    // One sensor "system_thermal" "System Thermal State" (cpu) at 45 / 65 / 85 / 100 °C for a nominal
    // / fair / serious / critical state, chipInfo "<chip> (estimated from thermal state)". Without a
    // thermal state nothing is invented: not available, no sensors, "No temperature sensors found.",
    // chipInfo the chip's display name.
    ThermalTelemetry estimatedTelemetry() const;

    // The single requests (command 9, 5, 8; all with selector 2). Each gives nullopt when not
    // connected or when the call fails.
    std::optional<SMCKeyInfo> readKeyInfo(const QString& key) const;
    // The first `size` value bytes of the answer (all 32 when size is larger).
    std::optional<std::vector<quint8>> readKeyBytes(const QString& key, quint32 size) const;
    std::optional<quint32> keyAtIndex(quint32 index) const;
    // The value of "#KEY" as a big-endian 32-bit number; nullopt when it has fewer than 4 bytes.
    std::optional<quint32> readKeyCount() const;

    // Key information, value and decoding of one key: the temperature when all succeed and it lies in
    // (0, 150) °C, both ends excluded; else nullopt.
    std::optional<double> probe(const QString& key) const;

    static constexpr quint32 kMaxEnumeratedKeys = 500;

private:
    std::optional<SMCParamBlock> call(const SMCParamBlock& input) const;
    std::vector<SMCSensorKey> enumerateTemperatureKeys() const;
    void discoverSensorKeys();

    std::shared_ptr<SMCTransport> transport_;
    ThermalStateSource thermalState_;
    quint32 connection_ = 0;
    bool isConnected_ = false;
    ChipType chipType_ = ChipType::unknown;
    std::vector<SMCSensorKey> discoveredKeys_;
};

}  // namespace tc
