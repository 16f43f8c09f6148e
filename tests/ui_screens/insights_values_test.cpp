#include "ui/screens/dashboard/insights_values.h"

#include "platform/defaults.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(InsightsValuesTest, BadEntriesAreDroppedOneByOne)
{
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    EXPECT_TRUE(readInsightsDismissed(defaults).empty());
    defaults.setObject(kInsightsDismissedKey, QJsonObject{{"disk", "yellow"}, {"cpu", 3}, {"memory", "red"}});
    int dropped = -1;
    const auto dismissed = readInsightsDismissed(defaults, &dropped);
    EXPECT_EQ(dismissed.size(), 2u);
    EXPECT_EQ(dismissed.at("memory"), "red");
    EXPECT_EQ(dropped, 1);
    defaults.setArray(kInsightsHistoryKey,
                      QJsonArray{QJsonObject{{"domain", "disk"}}, 5, QJsonObject{{"n", 1}}, QJsonObject{{"a", "b"}}});
    const auto history = readInsightsHistory(defaults, &dropped);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].at("domain"), "disk");
    EXPECT_EQ(history[1].at("a"), "b");
    EXPECT_EQ(dropped, 2);
    defaults.setString(kInsightsHistoryKey, "x");
    EXPECT_TRUE(readInsightsHistory(defaults).empty());
}

}  // namespace
}  // namespace tc
