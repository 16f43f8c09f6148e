// The screens' own painters draw mirrored in a right-to-left layout: gauges fill from the leading edge, and
// rings fill from the top in the reading direction (counter-clockwise right to left). Each is rendered offscreen
// in both directions and the right-to-left picture must match the left-to-right one flipped.

#include "tests/support/mirror_check.h"
#include "ui/design/style/appearance.h"
#include "ui/screens/cleanup/leftovers_view.h"
#include "ui/screens/menubar/gauges.h"
#include "ui/screens/privacy/privacy_view.h"
#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/system/battery_widgets.h"

#include <QGuiApplication>
#include <QScopeGuard>

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct GaugeCase {
    const char* name;
    std::function<QWidget*()> make;
    QSize size;
};

void PrintTo(const GaugeCase& c, std::ostream* os) { *os << c.name; }

class MirroredGauge : public ::testing::TestWithParam<GaugeCase> {
protected:
    void SetUp() override { DSAppearance::shared().setScheme(ColorScheme::light); }
};

TEST_P(MirroredGauge, RightToLeftIsTheLeftToRightPictureFlipped)
{
    const GaugeCase& c = GetParam();
    test::expectDrawsMirrored(c.name, c.make, c.size);
}

// A quarter filled: the fill sits on one side only.
const GaugeCase kGauges[] = {
    {"menu_bar_ring",
     [] {
         auto* g = new RingGauge;
         g->setValue(0.3, Qt::red, Qt::lightGray);
         return g;
     },
     QSize(16, 16)},
    {"menu_bar_bar",
     [] {
         auto* g = new BarGauge;
         g->setValue(0.3, Qt::red, Qt::lightGray);
         return g;
     },
     QSize(54, 5)},
    {"storage_ring",
     [] {
         auto* g = new StorageGauge;
         g->setUsedPercent(0.3);  // a share, not a percentage
         return g;
     },
     QSize(100, 100)},
    {"battery_ring",
     [] {
         auto* g = new BatteryGaugeWidget;
         g->fill(0.3, false);
         return g;
     },
     QSize(80, 80)},
    {"privacy_score_ring",
     [] {
         auto* g = new PrivacyScoreGauge;
         g->setScore(30);
         return g;
     },
     QSize(100, 100)},
    {"scan_progress_bar",
     [] {
         auto* g = new ScanProgressBar;
         g->setProgress(0.3);
         return g;
     },
     QSize(200, 4)},
};

INSTANTIATE_TEST_SUITE_P(Gauges, MirroredGauge, ::testing::ValuesIn(kGauges),
                         [](const ::testing::TestParamInfo<GaugeCase>& info) { return std::string(info.param.name); });

// The score's scale is a number: "/100" in both directions, not "100/" right to left.
TEST(MirroredGaugeText, ScoreScaleReadsTheSameInBothDirections)
{
    const auto make = [] {
        auto* g = new PrivacyScoreGauge;
        g->setScore(30);
        return g;
    };
    const QRect scale(20, 58, 60, 16);  // inside the ring
    const QImage ltr = test::renderInDirection(make, QSize(100, 100), Qt::LeftToRight).copy(scale);
    // As the program runs in Arabic: its painters start right to left.
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto restore = qScopeGuard([before] { QGuiApplication::setLayoutDirection(before); });
    const QImage rtl = test::renderInDirection(make, QSize(100, 100), Qt::RightToLeft).copy(scale);
    EXPECT_EQ(rtl, ltr);
}

}  // namespace
}  // namespace tc
