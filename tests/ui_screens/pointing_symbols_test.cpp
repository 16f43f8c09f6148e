// Symbols that point along the line (chevrons, back and forward arrows, disclosure marks) follow the reading
// direction: in a right-to-left program each one a screen or a composite widget shows is laid out right to left and
// is the mirror image of itself drawn left to right. (A widget's own painter drawing one is checked with the design
// widgets.)

#include "tests/support/mirror_check.h"
#include "tests/ui_screens/language_screens.h"
#include "ui/design/collapsible_section.h"
#include "ui/design/painting.h"
#include "ui/design/primitives.h"
#include "ui/design/quick_wins.h"
#include "ui/design/style/appearance.h"

#include <QGuiApplication>
#include <QScopeGuard>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct PointingCase {
    const char* name;
    QSize size;
    // Builds the screen or widget and hands it to `check` while it lives.
    std::function<void(const std::function<void(QWidget&)>& check)> run;
};

void PrintTo(const PointingCase& c, std::ostream* os) { *os << c.name; }

DSQuickWin reviewQuickWin()
{
    DSQuickWin qw;
    qw.title = QStringLiteral("Empty the browser cache");
    qw.description = QStringLiteral("Temporary files the browser makes again");
    qw.safetyTier = DSSafetyTier::review;
    qw.impactText = QStringLiteral("1.2 GB");
    qw.actionLabel = QStringLiteral("Review");
    return qw;
}

template <class Make> auto owned(QSize size, Make make)
{
    return PointingCase{nullptr, size, [make](const auto& check) {
                            std::unique_ptr<QWidget> w(make());
                            check(*w);
                        }};
}

std::vector<PointingCase> pointingCases()
{
    std::vector<PointingCase> cases;
    // The screens that show pointing symbols on their fixture data.
    for (const test::ScreenCase& s : test::kLanguageScreens)
        if (QLatin1String(s.name) == QLatin1String("overview") || QLatin1String(s.name) == QLatin1String("storage"))
            cases.push_back({s.name, test::kSmallestPage, s.run});
    const auto add = [&](const char* name, QSize size, std::function<QWidget*()> make) {
        PointingCase c = owned(size, std::move(make));
        c.name = name;
        cases.push_back(c);
    };
    add("quick_win_card", QSize(260, 200), [] { return new DSQuickWinCard(reviewQuickWin(), [] {}, [] {}); });
    add("recommended_action", QSize(600, 110), [] { return new DSRecommendedAction(reviewQuickWin(), [] {}, [] {}); });
    add("recommended_action_compact", QSize(400, 40),
        [] { return new DSRecommendedActionCompact(reviewQuickWin(), [] {}); });
    add("collapsible_section", QSize(400, 60), [] {
        auto* holder = new QWidget;
        auto* binding = new DSBoolBinding(false, holder);
        auto* section = new DSCollapsibleSection(binding, QStringLiteral("Details"), std::nullopt, std::nullopt,
                                                 new QWidget, holder);
        section->resize(400, 60);
        return holder;
    });
    return cases;
}

// The symbol widgets showing a pointing symbol.
std::vector<DSSymbol*> pointingSymbols(QWidget& root)
{
    std::vector<DSSymbol*> found;
    for (DSSymbol* s : root.findChildren<DSSymbol*>())
        if (s->isVisibleTo(&root) && s->width() > 0 && symbolPointsAlongLine(s->symbolName())) found.push_back(s);
    return found;
}

// `w` drawn as it is, and drawn in the other direction (then put back as it was).
std::pair<QImage, QImage> asIsAndTurned(QWidget* w)
{
    const QImage asIs = w->grab().toImage();
    const bool own = w->testAttribute(Qt::WA_SetLayoutDirection);
    const Qt::LayoutDirection was = w->layoutDirection();
    w->setLayoutDirection(was == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft);
    const QImage turned = w->grab().toImage();
    w->setLayoutDirection(was);
    if (!own) w->setAttribute(Qt::WA_SetLayoutDirection, false);
    return {asIs, turned};
}

class PointingSymbols : public ::testing::TestWithParam<PointingCase> {
protected:
    void SetUp() override { DSAppearance::shared().setScheme(ColorScheme::light); }
};

TEST_P(PointingSymbols, PointTheOtherWayRightToLeft)
{
    const PointingCase& c = GetParam();
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);  // as the program does for Arabic and Hebrew
    const auto restore = qScopeGuard([&] { QGuiApplication::setLayoutDirection(before); });
    c.run([&](QWidget& root) {
        root.resize(c.size);
        root.show();
        test::pumpFor(200);
        const std::vector<DSSymbol*> symbols = pointingSymbols(root);
        ASSERT_FALSE(symbols.empty()) << "no pointing symbol shown";
        for (DSSymbol* w : symbols) {
            const QString what = w->symbolName() + QStringLiteral(" in ") +
                                 QLatin1String(w->parentWidget()->metaObject()->className());
            EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft) << what.toStdString();
            // Right to left is the mirror image of left to right.
            const auto [rtl, ltr] = asIsAndTurned(w);
            const test::MirrorDistances d = test::mirrorDistances(ltr, rtl);
            if (d.ltrToItsMirror == 0) continue;  // a symmetric drawing at this size
            EXPECT_TRUE(test::drawsMirrored(d)) << what.toStdString() << " points the same way in both directions";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Pointing, PointingSymbols, ::testing::ValuesIn(pointingCases()),
                         [](const ::testing::TestParamInfo<PointingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tc
