#include "monitoring/anomaly/anomaly_detector.h"

#include <gtest/gtest.h>

using namespace tc;

namespace {

TEST(AnomalyRecords, RawValueConversions)
{
    EXPECT_EQ(causalInsightTypeFromRaw("memory_leak"), CausalInsightType::memoryLeak);
    for (const char* other : {"Memory_Leak", "memoryLeak", ""})
        EXPECT_EQ(causalInsightTypeFromRaw(other), std::nullopt) << other;
    EXPECT_EQ(anomalyTypeFromRaw("cpuHigh"), AnomalyType::cpuHigh);
    EXPECT_EQ(anomalyTypeFromRaw("cpu_high"), std::nullopt);
    EXPECT_EQ(systemMetricFromRaw("boot_time"), SystemMetric::bootTime);
    EXPECT_EQ(rawValue(SystemMetric::networkUp), "network_up");
    EXPECT_EQ(anomalySeverityFromRaw(3), AnomalySeverity::critical);
    EXPECT_EQ(anomalySeverityFromRaw(4), std::nullopt);
    EXPECT_EQ(anomalySeverityFromRaw(-1), std::nullopt);
    EXPECT_EQ(insightPriorityFromRaw(0), InsightPriority::low);
    EXPECT_LT(AnomalySeverity::low, AnomalySeverity::medium);
    EXPECT_LT(AnomalySeverity::high, AnomalySeverity::critical);
    EXPECT_LT(InsightPriority::medium, InsightPriority::high);
    for (CausalInsightType t : allCausalInsightTypes()) {
        EXPECT_EQ(causalInsightTypeFromRaw(rawValue(t)), t);
        EXPECT_FALSE(title(t).isEmpty());
    }
    EXPECT_EQ(allCausalInsightTypes().size(), 20u);
    EXPECT_EQ(allAnomalyTypes().front(), AnomalyType::cpuHigh);
    EXPECT_EQ(title(CausalInsightType::largeCaches), "Large Caches");
    EXPECT_EQ(title(CausalInsightType::highImpactStartup), "High Impact Login Items");
}

TEST(AnomalyRecords, EqualityByIdAndActionContent)
{
    CausalInsight a;
    a.id = QUuid::createUuid();
    a.observation = "one";
    CausalInsight b = a;
    b.observation = "two";
    EXPECT_EQ(a, b);
    CausalInsight c = a;
    c.id = QUuid::createUuid();
    EXPECT_NE(a, c);

    using AT = SuggestedAction::ActionType;
    const SuggestedAction quitA{"Quit", AT::quitApp("org.a"), SuggestedAction::SafetyLevel::requiresConfirmation};
    SuggestedAction quitB = quitA;
    quitB.type = AT::quitApp("org.b");
    SuggestedAction clean = quitA;
    clean.type = AT::cleanCache("org.a");
    EXPECT_NE(quitA, quitB);
    EXPECT_NE(quitA, clean);
    EXPECT_EQ(quitA,
              (SuggestedAction{"Quit", AT::quitApp("org.a"), SuggestedAction::SafetyLevel::requiresConfirmation}));
}

TEST(AnomalyDetectorTest, ListsStayEmpty)
{
    AnomalyDetector& d = AnomalyDetector::shared();
    EXPECT_TRUE(d.activeAnomalies().empty());
    EXPECT_TRUE(d.recentInsights().empty());
    EXPECT_TRUE(d.recentInsightTitles().isEmpty());
    EXPECT_EQ(d.minSamples(), 10);
}

}  // namespace
