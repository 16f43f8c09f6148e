#pragma once

// Verdicts for applications and unknown software, and the single entry point for a typed name.

#include "compatibility/compat_records.h"

#include <QString>

#include <vector>

namespace tc {

// Trims the name; a model name (parseLLMModelSpec) goes to llmVerdict, a catalogue hit to appVerdict, anything
// else to unknownSoftwareVerdict.
RunVerdict compatibilityVerdict(const QString& name, const MachineProfile& machine);

// Checks the requirements against the machine in order (architecture, Intel-only, system version, memory, disk,
// GPU, ProRes); red beats yellow, the first deciding finding gives interpretation and bottleneck.
RunVerdict appVerdict(const SoftwareRequirements& requirements, const MachineProfile& machine);

// The comparison rows: memory, system version, GPU, VRAM, disk (each only when its requirement is given).
std::vector<RequirementCheck> appRequirementChecks(const SoftwareRequirements& requirements,
                                                   const MachineProfile& machine);

// The fixed "unknown" verdict for a name that is neither a model nor in the catalogue.
RunVerdict unknownSoftwareVerdict(const QString& name);

}  // namespace tc
