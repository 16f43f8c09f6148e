#pragma once

// Whether a local language model fits this machine's memory, the verdict built from it, and the one formatter of
// sizes in compatibility verdicts. Texts are looked up through L10n when the verdict is made (string arguments
// only). Each call reads compat.wiredMemoryFactor afresh (UserDefaults::standard()).

#include "compatibility/compat_records.h"

#include <QString>

namespace tc {

// GB of weights per billion parameters: Q4 0.56, Q5 0.68, Q6 0.82, Q8 1.06, FP16 2.0.
double gigabytesPerBillionParameters(LLMQuant quant);

// Weights, key-value cache for the context, 1 GB overhead, against usableModelMemoryGB: green below 0.75 of it,
// yellow below 1.0, red otherwise; a speed estimate (bandwidth / weights x 0.8) unless red or unknown bandwidth.
LLMFit computeLLMFit(LLMQuant quant, qint64 contextLength, const MachineProfile& machine, double paramsBillions);

// The verdict on a language model: keys "compat.llm.*", one memory requirement row, source computed, certainty
// medium, a new id and the current time.
RunVerdict llmVerdict(const LLMModelSpec& model, const MachineProfile& machine);

// A figure of GiB (2^30 bytes, as the machine's memory and disk are measured), labelled so: 100 or more: rounded
// (halves away from zero) + " GiB" ("%.0f GiB" when beyond the 64-bit range or infinite); 10 up to 100:
// "%.0f GiB"; anything else (below 10, negative, NaN): "%.1f GiB". Always with "." as separator.
QString formatGigabytes(double gigabytes);

}  // namespace tc
