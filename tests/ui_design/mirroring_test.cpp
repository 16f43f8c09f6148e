// Hand-painted design widgets draw mirrored in a right-to-left layout: each is rendered offscreen in both
// directions and the ink of the right-to-left picture must match the left-to-right one flipped, not the
// left-to-right one itself.
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/cards.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/safety.h"
#include "ui/design/style/appearance.h"
#include "ui/design/switch_control.h"

#include <QImage>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct MirrorCase {
    const char* name;
    std::function<QWidget*()> make;
    QSize size;  // wider than the content so that the leading edge shows
};

// The picture as ink: how far each pixel is from the corner's colour, shrunk so that a glyph run and
// its mirror image (whose letters are not mirrored) land on the same cells.
std::vector<double> inkCells(const QImage& shot, bool flip)
{
    const QImage img = (flip ? shot.mirrored(true, false) : shot).convertToFormat(QImage::Format_RGB32);
    const QRgb corner = img.pixel(0, 0);
    const int cell = 6;
    const int cw = (img.width() + cell - 1) / cell, ch = (img.height() + cell - 1) / cell;
    std::vector<double> cells(std::size_t(cw * ch), 0.0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            const double d = std::abs(qRed(c) - qRed(corner)) + std::abs(qGreen(c) - qGreen(corner)) +
                             std::abs(qBlue(c) - qBlue(corner));
            cells[std::size_t((y / cell) * cw + x / cell)] += d;
        }
    return cells;
}

double distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum;
}

QImage render(const MirrorCase& c, Qt::LayoutDirection direction)
{
    std::unique_ptr<QWidget> w(c.make());
    w->setLayoutDirection(direction);
    w->setFixedSize(c.size);
    w->ensurePolished();
    return w->grab().toImage();
}

class MirroredPainting : public ::testing::TestWithParam<MirrorCase> {
protected:
    void SetUp() override { DSAppearance::shared().setScheme(ColorScheme::light); }
};

TEST_P(MirroredPainting, RightToLeftIsTheLeftToRightPictureFlipped)
{
    const MirrorCase& c = GetParam();
    const QImage ltr = render(c, Qt::LeftToRight);
    const QImage rtl = render(c, Qt::RightToLeft);
    ASSERT_EQ(ltr.size(), rtl.size());
    const auto ltrInk = inkCells(ltr, false);
    const auto flippedInk = inkCells(ltr, true);
    const auto rtlInk = inkCells(rtl, false);
    // The case means something only if its left-to-right picture is lopsided.
    ASSERT_GT(distance(ltrInk, flippedInk), 0.0) << c.name << " paints a symmetric picture";
    EXPECT_LT(distance(rtlInk, flippedInk), 0.5 * distance(rtlInk, ltrInk))
        << c.name << " does not mirror in a right-to-left layout";
}

const MirrorCase kCases[] = {
    {"text", [] { return new DSText(QStringLiteral("Storage"), DSFont::body(), token(&DSColors::textPrimary)); },
     QSize(160, 20)},
    {"badge",
     [] { return new DSBadge(QStringLiteral("Good"), DSBadgeVariant::success, QStringLiteral("checkmark.circle")); },
     QSize(120, 20)},
    {"small badge",
     [] { return makeTrendBadge(Trend{TrendDirection::up, QStringLiteral("+12%")}); }, QSize(90, 16)},
    {"safety badge", [] { return new DSSafetyBadge(DSSafetyTier::review, false); }, QSize(140, 22)},
    {"button",
     [] {
         return new DSButton(QStringLiteral("Clean"), QStringLiteral("trash"), DSButtonVariant::outline,
                             DSButtonSize::md, [] {});
     },
     QSize(120, 32)},
    {"switch", [] { return new DSSwitch(true); }, QSize(36, 20)},
    {"setting switch",
     [] {
         auto* s = new DSSettingSwitch(false);
         s->setChecked(true);
         return s;
     },
     QSize(36, 20)},
    {"segmented control",
     [] { return new DSSegmentedControl({QStringLiteral("Day"), QStringLiteral("Week")}, 0); }, QSize(160, 28)},
    {"chevron",
     [] { return new DSSymbol(QStringLiteral("chevron.right"), 40, token(&DSColors::textPrimary)); }, QSize(48, 48)},
};

INSTANTIATE_TEST_SUITE_P(DesignWidgets, MirroredPainting, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MirrorCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace tc
