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
#include "tests/support/mirror_check.h"
#include "ui/design/painting.h"

#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct MirrorCase {
    const char* name;
    std::function<QWidget*()> make;
    QSize size;  // wider than the content so that the leading edge shows
};

// A widget whose own painter draws a pointing symbol, as screens' painters do, without telling the painter the
// layout direction.
class PaintedChevron : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawSymbol(p, QStringLiteral("chevron.right"), QRectF(rect()), 40, Qt::black);
    }
};

class MirroredPainting : public ::testing::TestWithParam<MirrorCase> {
protected:
    void SetUp() override { DSAppearance::shared().setScheme(ColorScheme::light); }
};

TEST_P(MirroredPainting, RightToLeftIsTheLeftToRightPictureFlipped)
{
    const MirrorCase& c = GetParam();
    test::expectDrawsMirrored(c.name, c.make, c.size);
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
    {"chevron painted by a widget", [] { return new PaintedChevron; }, QSize(48, 48)},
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
