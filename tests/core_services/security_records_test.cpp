#include "core/security/security_records.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

SecurityFeature feature(const char* technicalName, FeatureState state,
                        SecurityCategory category = SecurityCategory::systemProtection)
{
    SecurityFeature f;
    f.technicalName = QString::fromUtf8(technicalName);
    f.state = state;
    f.category = category;
    return f;
}

TEST(SecurityRecordsTest, FreshnessCountsWholeLocalDays)
{
    const QDateTime now = QDateTime(QDate(2025, 6, 15), QTime(12, 0)).toUTC();
    struct Case {
        qint64 daysAgo;
        int secondsAdjust;
        FreshnessStatus expected;
    } cases[] = {{7, 0, FreshnessStatus::current},  {8, 0, FreshnessStatus::recent},  {8, -60, FreshnessStatus::recent},
                 {8, 60, FreshnessStatus::current}, {30, 0, FreshnessStatus::recent}, {31, 0, FreshnessStatus::older},
                 {-3, 0, FreshnessStatus::current}};
    for (const Case& c : cases) {
        const QDateTime date = now.toLocalTime().addDays(-c.daysAgo).addSecs(c.secondsAdjust).toUTC();
        EXPECT_EQ(freshnessForLastUpdate(date, now), c.expected) << c.daysAgo << " " << c.secondsAdjust;
    }
    EXPECT_EQ(freshnessForLastUpdate(std::nullopt, now), FreshnessStatus::unknown);
}

TEST(SecurityRecordsTest, OverallStatusOverKnownFeatures)
{
    using S = FeatureState;
    EXPECT_EQ(SecurityStatus::fromFeatures({}), SecurityOverallStatus::unknown);
    EXPECT_EQ(SecurityStatus::fromFeatures({feature("dm-crypt", S::unknown)}), SecurityOverallStatus::unknown);
    EXPECT_EQ(SecurityStatus::fromFeatures({feature("dm-crypt", S::active), feature("AppArmor", S::unknown)}),
              SecurityOverallStatus::protected_);
    EXPECT_EQ(SecurityStatus::fromFeatures({feature("dm-crypt", S::inactive), feature("Firewall", S::active)}),
              SecurityOverallStatus::attention);
    EXPECT_EQ(SecurityStatus::fromFeatures(
                  {feature("dm-crypt", S::inactive), feature("Secure Boot", S::inactive)}),
              SecurityOverallStatus::atRisk);
}

TEST(SecurityRecordsTest, SummaryTexts)
{
    SecurityStatus s;
    s.overallStatus = SecurityOverallStatus::attention;
    EXPECT_EQ(s.summaryText(), "Review your security settings.");
    s.features = {feature("A", FeatureState::inactive), feature("B", FeatureState::unknown)};
    EXPECT_EQ(s.summaryText(), "1 security feature needs attention.");
    s.features.push_back(feature("C", FeatureState::inactive));
    EXPECT_EQ(s.summaryText(), "2 security features need attention.");
    s.overallStatus = SecurityOverallStatus::protected_;
    EXPECT_EQ(s.summaryText(), "All security features are active and up to date.");
    s.overallStatus = SecurityOverallStatus::atRisk;
    EXPECT_EQ(s.summaryText(), "Critical security features are disabled. This computer may be vulnerable.");
}

TEST(SecurityRecordsTest, CategoriesAndGroups)
{
    EXPECT_EQ(securityCategoryFromRawValue("Malware Protection"), SecurityCategory::malwareProtection);
    EXPECT_FALSE(securityCategoryFromRawValue("malware protection"));
    SecurityStatus s;
    EXPECT_TRUE(s.malwareFeatures().empty());
    s.features = {feature("A", FeatureState::active, SecurityCategory::malwareProtection),
                  feature("B", FeatureState::active),
                  feature("C", FeatureState::active, SecurityCategory::malwareProtection)};
    EXPECT_EQ(s.malwareFeatures().size(), 2u);
    EXPECT_EQ(s.systemFeatures().size(), 1u);
    EXPECT_EQ(s.malwareFeatures()[1].technicalName, "C");
}

TEST(SecurityRecordsTest, RelativeText)
{
    const QDateTime now(QDate(2025, 1, 10), QTime(0, 0), Qt::UTC);
    SecurityFeature f;
    EXPECT_FALSE(f.lastUpdatedRelativeText(now));
    f.lastUpdateDate = now.addDays(-3);
    EXPECT_EQ(f.lastUpdatedRelativeText(now), QStringLiteral("3 days ago"));
    f.lastUpdateDate = now.addSecs(3600);
    EXPECT_EQ(f.lastUpdatedRelativeText(now), QStringLiteral("in 1 hour"));
}

}  // namespace
}  // namespace tc
