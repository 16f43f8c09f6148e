#include "cleanup/performance/performance_signals.h"

#include "core/l10n.h"

#include <gtest/gtest.h>

using namespace tc;

namespace {

using K = PrimaryConstraint::Kind;

MemoryTelemetry memory(qint64 total, qint64 free, std::optional<MemoryPressureLevel> level = {})
{
    MemoryTelemetry m;
    m.totalBytes = total;
    m.freeBytes = free;
    m.pressureLevel = level;
    return m;
}

std::vector<K> kinds(const PrimaryConstraint& c)
{
    std::vector<K> out;
    for (const auto& x : c.list) out.push_back(x.kind);
    return out;
}

}  // namespace

TEST(CleanupPerformance, MemoryStateFromTelemetry)
{
    EXPECT_EQ(memoryStateFromTelemetry(memory(100, 90, MemoryPressureLevel::warn)), MemoryStateLevel::elevated);
    EXPECT_EQ(memoryStateFromTelemetry(memory(100, 1, MemoryPressureLevel::nominal)), MemoryStateLevel::normal);
    EXPECT_EQ(memoryStateFromTelemetry(memory(100, 90, MemoryPressureLevel::critical)), MemoryStateLevel::constrained);
    EXPECT_EQ(memoryStateFromTelemetry(memory(100'000'000, 15'000'000)), MemoryStateLevel::elevated);
    EXPECT_EQ(memoryStateFromTelemetry(memory(100'000'000, 14'999'999)), MemoryStateLevel::constrained);
    EXPECT_EQ(memoryStateFromTelemetry(memory(100'000'000, 30'000'000)), MemoryStateLevel::normal);
    EXPECT_EQ(memoryStateFromTelemetry(memory(0, 0)), MemoryStateLevel::normal);
}

TEST(CleanupPerformance, StatesAndConstraints)
{
    auto s = PerformanceState::from(CPUStateLevel::normal, MemoryStateLevel::constrained, BackgroundLoadLevel::quiet);
    EXPECT_EQ(s.kind, PerformanceState::Kind::pressure);
    EXPECT_EQ(s.constraint.kind, K::memory);
    EXPECT_EQ(s.title(), L10n::format("perf.state.pressureTitle", {L10n::arg(L10n::string("perf.constraint.memory"))}));
    EXPECT_EQ(s.subtitle(), L10n::string("perf.state.pressureSubtitle"));

    s = PerformanceState::from(CPUStateLevel::elevated, MemoryStateLevel::elevated, BackgroundLoadLevel::quiet);
    EXPECT_EQ(s.kind, PerformanceState::Kind::pressure);
    EXPECT_EQ(kinds(s.constraint), (std::vector<K>{K::cpu, K::memory}));
    EXPECT_EQ(s.title(), L10n::string("perf.state.pressureMultipleTitle"));
    EXPECT_EQ(s.subtitle(), L10n::string("perf.state.pressureMultipleSubtitle"));

    s = PerformanceState::from(CPUStateLevel::elevated, MemoryStateLevel::constrained, BackgroundLoadLevel::busy);
    EXPECT_EQ(kinds(s.constraint), (std::vector<K>{K::memory, K::cpu, K::background}));

    s = PerformanceState::from(CPUStateLevel::normal, MemoryStateLevel::normal, BackgroundLoadLevel::busy);
    EXPECT_EQ(s.kind, PerformanceState::Kind::monitoring);
    EXPECT_EQ(s.constraint, PrimaryConstraint::single(K::background));
    EXPECT_EQ(s.title(),
              L10n::format("perf.state.monitoringTitle", {L10n::arg(L10n::string("perf.constraint.background"))}));

    s = PerformanceState::from(CPUStateLevel::elevated, MemoryStateLevel::normal, BackgroundLoadLevel::busy);
    EXPECT_EQ(s.kind, PerformanceState::Kind::monitoring);
    EXPECT_EQ(s.title(),
              L10n::format("perf.state.monitoringTitle", {L10n::arg(L10n::string("perf.constraint.multiple"))}));

    s = PerformanceState::from(CPUStateLevel::active, MemoryStateLevel::normal, BackgroundLoadLevel::active);
    EXPECT_EQ(s.kind, PerformanceState::Kind::normal);
    EXPECT_EQ(s.constraint.kind, K::none);
    EXPECT_EQ(s.constraint.label(), "");
    EXPECT_EQ(s.title(), L10n::string("perf.state.normalTitle"));
}

TEST(CleanupPerformance, LabelsResolveAndBehaviourRawStrings)
{
    EXPECT_EQ(processBehaviorFromRaw("idleHeavy"), ProcessBehavior::idleHeavy);
    EXPECT_FALSE(processBehaviorFromRaw("IdleHeavy"));
    const QStringList texts{cpuStateDetail(CPUStateLevel::elevated),
                            memoryStateLabel(MemoryStateLevel::constrained),
                            memoryStateDetail(MemoryStateLevel::normal),
                            backgroundLoadLabel(BackgroundLoadLevel::busy),
                            backgroundLoadDetail(BackgroundLoadLevel::quiet),
                            startupLoadLabel(StartupLoadLevel::heavy),
                            startupLoadDetail(StartupLoadLevel::light),
                            label(ProcessBehavior::growing),
                            processClassificationLabel(ProcessClassification::uncommon)};
    for (const QString& t : texts) EXPECT_FALSE(t.startsWith("perf.")) << t.toStdString();
}
