#pragma once

// The pass of a provider that could read nothing: every domain's default payload.

#include "telemetry/telemetry_providing.h"

#include <vector>

namespace tc {

// Eight default payloads in domain order (every domain empty or unavailable).
std::vector<TelemetrySnapshot> emptyTelemetryPass();

}  // namespace tc
