#include "cleanup/policy/policy_rules.h"

#include <QJsonValue>

#include <gtest/gtest.h>

using namespace tc;

TEST(CleanupPolicy, DefaultPolicyIsTheGeneralRow)
{
    const OptimizationPolicy p = defaultOptimizationPolicy();
    EXPECT_EQ(p.memoryPressureThreshold, 65);
    EXPECT_EQ(p.diskLowThresholdGB, 40);
    EXPECT_EQ(p.cpuSpikeTolerance, SpikeTolerance::low);
    EXPECT_EQ(p.resourceHeavyThresholdMB, 500);
    EXPECT_EQ(p.prioritizedWorkflowIDs, QStringList({"browser_cache", "downloads_cleanup", "trash_cleanup"}));
    EXPECT_EQ(p.prioritizedCleanTargets, QStringList({"browser_cache", "downloads", "mail_attachments"}));
    EXPECT_TRUE(p.ignoredProcessPatterns.isEmpty());
    EXPECT_TRUE(p.ignoredAlertCategories.empty());
    EXPECT_EQ(p.enabledQuickWinCategories,
              (std::set<QuickWinCategory>{QuickWinCategory::storage, QuickWinCategory::memory,
                                          QuickWinCategory::performance, QuickWinCategory::cleanup}));
    EXPECT_EQ(p, OptimizationPolicy::forProfileId("writer"));
}

TEST(CleanupPolicy, IgnoresProcessByCaseInsensitiveContainment)
{
    OptimizationPolicy p = defaultOptimizationPolicy();
    EXPECT_FALSE(ignoresProcess(p, ""));
    EXPECT_FALSE(ignoresProcess(p, "node"));
    p.ignoredProcessPatterns = {"node", "docker"};
    for (const char* name : {"node", "Node Agent", "nodemon", "Docker Desktop"})
        EXPECT_TRUE(ignoresProcess(p, name)) << name;
    EXPECT_FALSE(ignoresProcess(p, "Nod"));
}

TEST(CleanupPolicy, EqualityCaresAboutListOrderNotSetOrder)
{
    OptimizationPolicy a = defaultOptimizationPolicy();
    OptimizationPolicy b = a;
    std::swap(b.prioritizedCleanTargets[0], b.prioritizedCleanTargets[1]);
    EXPECT_FALSE(a == b);
    OptimizationPolicy c = a;
    c.enabledQuickWinCategories = {QuickWinCategory::cleanup, QuickWinCategory::performance, QuickWinCategory::memory,
                                   QuickWinCategory::storage};
    EXPECT_EQ(a, c);
}

TEST(CleanupPolicy, ResourceLevelGrades)
{
    struct Case {
        qint64 mb;
        qint64 t;
        ResourceLevel level;
    };
    for (const Case c : {Case{249, 500, ResourceLevel::normal}, Case{250, 500, ResourceLevel::elevated},
                         Case{499, 500, ResourceLevel::elevated}, Case{500, 500, ResourceLevel::heavy},
                         Case{999, 500, ResourceLevel::heavy}, Case{1000, 500, ResourceLevel::critical},
                         Case{399, 800, ResourceLevel::normal}, Case{400, 800, ResourceLevel::elevated},
                         Case{1600, 800, ResourceLevel::critical}, Case{2, 5, ResourceLevel::elevated}})
        EXPECT_EQ(resourceLevel(c.mb, c.t), c.level) << c.mb << " " << c.t;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    EXPECT_EQ(resourceLevel(kMax, kMax), ResourceLevel::heavy);
    EXPECT_EQ(resourceLevel(kMax - 1, kMax), ResourceLevel::elevated);
}

TEST(CleanupPolicy, EnumerationsCodeAsRawStrings)
{
    EXPECT_EQ(cpuThresholdPercent(SpikeTolerance::low), 70.0);
    EXPECT_EQ(cpuThresholdPercent(SpikeTolerance::medium), 80.0);
    EXPECT_EQ(cpuThresholdPercent(SpikeTolerance::high), 90.0);
    EXPECT_EQ(encodeSpikeTolerance(SpikeTolerance::high), QJsonValue("high"));
    EXPECT_EQ(decodeSpikeTolerance(QJsonValue("medium")), SpikeTolerance::medium);
    EXPECT_FALSE(decodeSpikeTolerance(QJsonValue("Low")));
    EXPECT_FALSE(decodeSpikeTolerance(QJsonValue(1)));
    EXPECT_FALSE(resourceLevelFromRaw("warn"));
    EXPECT_EQ(resourceLevelFromRaw("critical"), ResourceLevel::critical);
    EXPECT_EQ(allResourceLevels().size(), 4u);
}
