#include "network/network_baseline.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using S = NetworkBaseline::BaselineStatus;

TEST(NetworkBaselineTest, UnknownUntilTenSamplesThenPublishedEveryCall)
{
    NetworkBaseline b;
    int published = 0;
    QObject::connect(&b, &NetworkBaseline::statusesChanged, [&] { ++published; });
    for (int i = 0; i < 9; ++i) b.record(5, 100, 10);
    EXPECT_EQ(b.downloadBaseline(), S::unknown);
    EXPECT_EQ(b.connectionsBaseline(), S::unknown);
    b.record(5, 100, 20);
    EXPECT_EQ(b.downloadBaseline(), S::normal);  // all equal: sd 0
    EXPECT_EQ(b.uploadBaseline(), S::high);      // judged on its own series
    EXPECT_EQ(published, 10);
    for (int i = 0; i < 21; ++i) b.record(i, double(i), 0);
    EXPECT_EQ(b.downloadSamples().size(), 30u);
    EXPECT_EQ(b.connectionSamples().front(), 5);  // the first sample is gone after 31 calls
    EXPECT_DOUBLE_EQ(b.uploadSamples().front(), 10);
}

TEST(NetworkBaselineTest, Classification)
{
    // Mean 100, sd 5 -> the scale is 10; mean 100, sd 30 -> the scale is 30.
    const std::vector<double> narrow = {95, 105};
    const std::vector<double> wide = {70, 130};
    struct Case {
        const std::vector<double>* samples;
        double value;
        S expected;
    };
    const std::vector<Case> cases = {
        {&narrow, 125, S::high},
        {&narrow, 115, S::elevated},
        {&narrow, 85, S::low},
        {&narrow, 95, S::normal},
        {&narrow, 120, S::elevated} /* z exactly 2 */,
        {&narrow, 110, S::normal} /* exactly 1 */,
        {&narrow, 90, S::normal} /* exactly -1 */,
        {&wide, 170, S::high},
        {&wide, 140, S::elevated},
        {&wide, 60, S::low},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkBaseline::classify(*c.samples, c.value), c.expected) << c.value;
    EXPECT_EQ(NetworkBaseline::classify({}, 5), S::normal);

    // A burst is judged against a series that holds it: nine of 10 and one of 1000 give z = 3.
    std::vector<double> burst(9, 10.0);
    burst.push_back(1000);
    const auto [mean, sd] = NetworkBaseline::meanAndStandardDeviation(burst);
    EXPECT_DOUBLE_EQ(mean, 109);
    EXPECT_NEAR(sd, 297, 1e-9);
    EXPECT_EQ(NetworkBaseline::classify(burst, 1000), S::high);
}

}  // namespace
}  // namespace tc
