#include "cleanup/performance/performance_signals.h"

#include "core/l10n.h"

namespace tc {

namespace {

QString key(const char* prefix, const QString& raw, const char* suffix = "")
{
    return QString::fromLatin1(prefix) + raw + QString::fromLatin1(suffix);
}

QString rawValue(StartupLoadLevel v)
{
    switch (v) {
    case StartupLoadLevel::light: return QStringLiteral("light");
    case StartupLoadLevel::moderate: return QStringLiteral("moderate");
    case StartupLoadLevel::heavy: return QStringLiteral("heavy");
    }
    return {};
}

QString rawValue(ProcessClassification v)
{
    switch (v) {
    case ProcessClassification::essential: return QStringLiteral("essential");
    case ProcessClassification::optional: return QStringLiteral("optional");
    case ProcessClassification::uncommon: return QStringLiteral("uncommon");
    }
    return {};
}

}  // namespace

QString rawValue(CPUStateLevel v)
{
    switch (v) {
    case CPUStateLevel::normal: return QStringLiteral("normal");
    case CPUStateLevel::active: return QStringLiteral("active");
    case CPUStateLevel::elevated: return QStringLiteral("elevated");
    }
    return {};
}

QString rawValue(MemoryStateLevel v)
{
    switch (v) {
    case MemoryStateLevel::normal: return QStringLiteral("normal");
    case MemoryStateLevel::elevated: return QStringLiteral("elevated");
    case MemoryStateLevel::constrained: return QStringLiteral("constrained");
    }
    return {};
}

QString rawValue(BackgroundLoadLevel v)
{
    switch (v) {
    case BackgroundLoadLevel::quiet: return QStringLiteral("quiet");
    case BackgroundLoadLevel::active: return QStringLiteral("active");
    case BackgroundLoadLevel::busy: return QStringLiteral("busy");
    }
    return {};
}

PrimaryConstraint PrimaryConstraint::from(CPUStateLevel cpu, MemoryStateLevel memory, BackgroundLoadLevel background)
{
    std::vector<PrimaryConstraint> list;
    if (memory == MemoryStateLevel::constrained) list.push_back(single(Kind::memory));
    if (cpu == CPUStateLevel::elevated) list.push_back(single(Kind::cpu));
    if (memory == MemoryStateLevel::elevated) list.push_back(single(Kind::memory));
    if (background == BackgroundLoadLevel::busy) list.push_back(single(Kind::background));
    if (list.empty()) return single(Kind::none);
    if (list.size() == 1) return list.front();
    return multipleOf(std::move(list));
}

QString PrimaryConstraint::labelKey() const
{
    switch (kind) {
    case Kind::multiple: return QStringLiteral("perf.constraint.multiple");
    case Kind::none: return {};
    case Kind::cpu: return QStringLiteral("perf.constraint.cpu");
    case Kind::memory: return QStringLiteral("perf.constraint.memory");
    case Kind::background: return QStringLiteral("perf.constraint.background");
    }
    return {};
}

QString PrimaryConstraint::label() const
{
    const QString k = labelKey();
    return k.isEmpty() ? QString() : L10n::string(k);
}

PerformanceState PerformanceState::from(CPUStateLevel cpu, MemoryStateLevel memory, BackgroundLoadLevel background)
{
    const PrimaryConstraint c = PrimaryConstraint::from(cpu, memory, background);
    if (memory == MemoryStateLevel::constrained) return {Kind::pressure, c};
    if (cpu == CPUStateLevel::elevated && memory == MemoryStateLevel::elevated) return {Kind::pressure, c};
    if (cpu == CPUStateLevel::elevated || memory == MemoryStateLevel::elevated ||
        background == BackgroundLoadLevel::busy)
        return {Kind::monitoring, c};
    return {Kind::normal, PrimaryConstraint{}};
}

QString PerformanceState::title() const
{
    switch (kind) {
    case Kind::normal: return L10n::string(QStringLiteral("perf.state.normalTitle"));
    case Kind::pressure:
        if (constraint.kind == PrimaryConstraint::Kind::multiple)
            return L10n::string(QStringLiteral("perf.state.pressureMultipleTitle"));
        return L10n::format(QStringLiteral("perf.state.pressureTitle"), {L10n::arg(constraint.label())});
    case Kind::monitoring:
        return L10n::format(QStringLiteral("perf.state.monitoringTitle"), {L10n::arg(constraint.label())});
    }
    return {};
}

QString PerformanceState::subtitle() const
{
    switch (kind) {
    case Kind::normal: return L10n::string(QStringLiteral("perf.state.normalSubtitle"));
    case Kind::monitoring: return L10n::string(QStringLiteral("perf.state.monitoringSubtitle"));
    case Kind::pressure:
        if (constraint.kind == PrimaryConstraint::Kind::multiple)
            return L10n::string(QStringLiteral("perf.state.pressureMultipleSubtitle"));
        return L10n::string(QStringLiteral("perf.state.pressureSubtitle"));
    }
    return {};
}

MemoryStateLevel memoryStateFromTelemetry(const MemoryTelemetry& memory)
{
    if (memory.pressureLevel) {
        switch (*memory.pressureLevel) {
        case MemoryPressureLevel::nominal: return MemoryStateLevel::normal;
        case MemoryPressureLevel::warn: return MemoryStateLevel::elevated;
        case MemoryPressureLevel::critical: return MemoryStateLevel::constrained;
        }
    }
    if (memory.totalBytes <= 0) return MemoryStateLevel::normal;
    const double share = double(memory.freeBytes) / double(memory.totalBytes);
    if (share < 0.15) return MemoryStateLevel::constrained;
    if (share < 0.3) return MemoryStateLevel::elevated;
    return MemoryStateLevel::normal;
}

QString rawValue(ProcessBehavior v)
{
    switch (v) {
    case ProcessBehavior::steady: return QStringLiteral("steady");
    case ProcessBehavior::bursty: return QStringLiteral("bursty");
    case ProcessBehavior::idleHeavy: return QStringLiteral("idleHeavy");
    case ProcessBehavior::growing: return QStringLiteral("growing");
    }
    return {};
}

std::optional<ProcessBehavior> processBehaviorFromRaw(const QString& raw)
{
    for (auto v :
         {ProcessBehavior::steady, ProcessBehavior::bursty, ProcessBehavior::idleHeavy, ProcessBehavior::growing})
        if (rawValue(v) == raw) return v;
    return std::nullopt;
}

QString label(ProcessBehavior v) { return L10n::string(key("perf.behavior.", rawValue(v))); }
QString cpuStateDetail(CPUStateLevel v) { return L10n::string(key("perf.cpu.", rawValue(v), "Desc")); }
QString memoryStateLabel(MemoryStateLevel v) { return L10n::string(key("perf.memory.", rawValue(v))); }
QString memoryStateDetail(MemoryStateLevel v) { return L10n::string(key("perf.memory.", rawValue(v), "Desc")); }
QString backgroundLoadLabel(BackgroundLoadLevel v) { return L10n::string(key("perf.background.", rawValue(v))); }
QString backgroundLoadDetail(BackgroundLoadLevel v)
{
    return L10n::string(key("perf.background.", rawValue(v), "Desc"));
}
QString startupLoadLabel(StartupLoadLevel v) { return L10n::string(key("perf.startup.", rawValue(v))); }
QString startupLoadDetail(StartupLoadLevel v) { return L10n::string(key("perf.startup.", rawValue(v), "Desc")); }
QString processClassificationLabel(ProcessClassification v)
{
    return L10n::string(key("perf.classification.", rawValue(v)));
}

}  // namespace tc
