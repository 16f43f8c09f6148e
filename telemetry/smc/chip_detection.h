#pragma once

#include "telemetry/records/thermal_records.h"

namespace tc {

// The chip family from the processor brand text and the machine model text (both compared in
// lower case): not Apple -> intelXeon / intelCore / unknown; Apple -> the first generation row the
// brand contains ("m5 ultra" and "m5 max" give m5Max, ..., "m1"), else by model: "mac14"/"mac15"
// m3, "mac13" m2, anything else m1.
ChipType detectChipType(const QString& brand, const QString& model);

}  // namespace tc
