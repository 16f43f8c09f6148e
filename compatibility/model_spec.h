#pragma once

// Reading a local language model from free text ("llama-3.1-8b-instruct-q8 32k"), and the comparison key of
// software names. Pure functions.

#include "compatibility/compat_records.h"

#include <QString>

#include <optional>

namespace tc {

// The size, quantisation and context of a model name, or none when the text holds no parameter count. The name keeps its case, trimmed of
// spaces and tabs; the quantisation defaults to Q4 and the context to 8192.
std::optional<LLMModelSpec> parseLLMModelSpec(const QString& name);

// The first number directly followed by "b" (spaces removed first) within 0.5...2000; none otherwise.
// Expects lower-cased text.
std::optional<double> parseParamsBillions(const QString& lowerCasedName);

// "fp16"/"f16" FP16, "q8" Q8, "q6" Q6, "q5" Q5, else Q4. Expects lower-cased text.
LLMQuant detectLLMQuant(const QString& lowerCasedName);

// The first "<n>k" token times 1024; a token whose product overflows is skipped; none without
// any. Expects lower-cased text.
std::optional<qint64> parseContextLength(const QString& lowerCasedName);

// Lower-cased, every Unicode white-space character removed.
QString normalizeSoftwareName(const QString& name);

}  // namespace tc
