#pragma once

// The rules that go with an optimisation policy (diagnosis/policy/optimization_policy.h): the default policy,
// the ignored-process test, the CPU threshold of each spike tolerance, and the grading of an application's
// memory use. All pure; any thread.

#include "diagnosis/policy/optimization_policy.h"

#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

// The policy used when a builder gets none: the row every profile other than "developer" and "designer" gets
// (65 %, 40 GB, low tolerance, 500 MB, no ignored processes, storage/memory/performance/cleanup enabled).
OptimizationPolicy defaultOptimizationPolicy();

// True when one of the policy's ignoredProcessPatterns occurs in `name`, compared case-insensitively.
// An empty pattern list ignores nothing.
bool ignoresProcess(const OptimizationPolicy& policy, const QString& name);

// "low", "medium", "high".
QString rawValue(SpikeTolerance v);
std::optional<SpikeTolerance> spikeToleranceFromRaw(const QString& raw);
// 70.0, 80.0, 90.0.
double cpuThresholdPercent(SpikeTolerance v);
// The coded form: the raw string. Decoding accepts exactly a JSON string holding a raw string.
QJsonValue encodeSpikeTolerance(SpikeTolerance v);
std::optional<SpikeTolerance> decodeSpikeTolerance(const QJsonValue& value);

enum class ResourceLevel { normal, elevated, heavy, critical };

QString rawValue(ResourceLevel v);
std::optional<ResourceLevel> resourceLevelFromRaw(const QString& raw);
const std::vector<ResourceLevel>& allResourceLevels();

// The grade of `megabytes` of resident memory against t = heavyThresholdMB: >= 2t critical, >= t heavy,
// >= t/2 (integer division) elevated, else normal. 2t is compared without overflow.
ResourceLevel resourceLevel(qint64 megabytes, qint64 heavyThresholdMB);

}  // namespace tc
