#include "cleanup/policy/policy_rules.h"

namespace tc {

OptimizationPolicy defaultOptimizationPolicy()
{
    // The per-profile table gives every id other than the two named ones this row.
    return OptimizationPolicy::forProfileId(QStringLiteral("general"));
}

bool ignoresProcess(const OptimizationPolicy& policy, const QString& name)
{
    for (const QString& pattern : policy.ignoredProcessPatterns)
        if (name.contains(pattern, Qt::CaseInsensitive)) return true;
    return false;
}

QString rawValue(SpikeTolerance v)
{
    switch (v) {
    case SpikeTolerance::low: return QStringLiteral("low");
    case SpikeTolerance::medium: return QStringLiteral("medium");
    case SpikeTolerance::high: return QStringLiteral("high");
    }
    return {};
}

std::optional<SpikeTolerance> spikeToleranceFromRaw(const QString& raw)
{
    for (auto v : {SpikeTolerance::low, SpikeTolerance::medium, SpikeTolerance::high})
        if (rawValue(v) == raw) return v;
    return std::nullopt;
}

double cpuThresholdPercent(SpikeTolerance v)
{
    switch (v) {
    case SpikeTolerance::low: return 70.0;
    case SpikeTolerance::medium: return 80.0;
    case SpikeTolerance::high: return 90.0;
    }
    return 70.0;
}

QJsonValue encodeSpikeTolerance(SpikeTolerance v) { return QJsonValue(rawValue(v)); }

std::optional<SpikeTolerance> decodeSpikeTolerance(const QJsonValue& value)
{
    if (!value.isString()) return std::nullopt;
    return spikeToleranceFromRaw(value.toString());
}

QString rawValue(ResourceLevel v)
{
    switch (v) {
    case ResourceLevel::normal: return QStringLiteral("normal");
    case ResourceLevel::elevated: return QStringLiteral("elevated");
    case ResourceLevel::heavy: return QStringLiteral("heavy");
    case ResourceLevel::critical: return QStringLiteral("critical");
    }
    return {};
}

std::optional<ResourceLevel> resourceLevelFromRaw(const QString& raw)
{
    for (auto v : allResourceLevels())
        if (rawValue(v) == raw) return v;
    return std::nullopt;
}

const std::vector<ResourceLevel>& allResourceLevels()
{
    static const std::vector<ResourceLevel>& all = *new std::vector<ResourceLevel>{
        ResourceLevel::normal, ResourceLevel::elevated, ResourceLevel::heavy, ResourceLevel::critical};
    return all;
}

ResourceLevel resourceLevel(qint64 megabytes, qint64 heavyThresholdMB)
{
    const qint64 t = heavyThresholdMB;
    // 2t in 128 bits, so no threshold can overflow the comparison.
    if (static_cast<__int128>(megabytes) >= static_cast<__int128>(t) * 2) return ResourceLevel::critical;
    if (megabytes >= t) return ResourceLevel::heavy;
    if (megabytes >= t / 2) return ResourceLevel::elevated;
    return ResourceLevel::normal;
}

}  // namespace tc
