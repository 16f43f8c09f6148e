#pragma once

// The vocabulary of the performance displays: signal levels, the primary constraint, the overall state with its
// banner texts, process behaviour and classification labels, and memory telemetry turned into a level.
// Pure functions; the label functions look texts up through L10n (main thread).

#include "telemetry/records/snapshot_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

enum class CPUStateLevel { normal, active, elevated };
enum class MemoryStateLevel { normal, elevated, constrained };
enum class BackgroundLoadLevel { quiet, active, busy };
enum class StartupLoadLevel { light, moderate, heavy };

QString rawValue(CPUStateLevel v);
QString rawValue(MemoryStateLevel v);
QString rawValue(BackgroundLoadLevel v);

// What limits the machine now. `multiple` carries its list (single cases in practice).
struct PrimaryConstraint {
    enum class Kind { multiple, none, cpu, memory, background };
    Kind kind = Kind::none;
    std::vector<PrimaryConstraint> list;  // only for multiple

    static PrimaryConstraint single(Kind k) { return {k, {}}; }
    static PrimaryConstraint multipleOf(std::vector<PrimaryConstraint> l) { return {Kind::multiple, std::move(l)}; }

    // Built in this order: memory constrained, CPU elevated, memory elevated, background busy. None, one, or
    // multiple with the list in that order.
    static PrimaryConstraint from(CPUStateLevel cpu, MemoryStateLevel memory, BackgroundLoadLevel background);

    // "perf.constraint.<kind>"; "" for none.
    QString labelKey() const;
    QString label() const;

    friend bool operator==(const PrimaryConstraint&, const PrimaryConstraint&) = default;
};

struct PerformanceState {
    enum class Kind { monitoring, pressure, normal };
    Kind kind = Kind::normal;
    PrimaryConstraint constraint;  // none for normal

    // memory constrained, or CPU and memory elevated: pressure; CPU elevated, memory elevated or background
    // busy: monitoring; else normal. The constraint is PrimaryConstraint::from of the same inputs.
    static PerformanceState from(CPUStateLevel cpu, MemoryStateLevel memory, BackgroundLoadLevel background);

    QString title() const;
    QString subtitle() const;

    friend bool operator==(const PerformanceState&, const PerformanceState&) = default;
};

// The reported pressure level when present (nominal normal, warn elevated, critical constrained); else normal
// for a total <= 0; else by the free share: < 0.15 constrained, < 0.3 elevated, otherwise normal.
MemoryStateLevel memoryStateFromTelemetry(const MemoryTelemetry& memory);

enum class ProcessBehavior { steady, bursty, idleHeavy, growing };
QString rawValue(ProcessBehavior v);
std::optional<ProcessBehavior> processBehaviorFromRaw(const QString& raw);
QString label(ProcessBehavior v);

enum class ProcessClassification { essential, optional, uncommon };

QString cpuStateDetail(CPUStateLevel v);
QString memoryStateLabel(MemoryStateLevel v);
QString memoryStateDetail(MemoryStateLevel v);
QString backgroundLoadLabel(BackgroundLoadLevel v);
QString backgroundLoadDetail(BackgroundLoadLevel v);
QString startupLoadLabel(StartupLoadLevel v);
QString startupLoadDetail(StartupLoadLevel v);
QString processClassificationLabel(ProcessClassification v);

}  // namespace tc
