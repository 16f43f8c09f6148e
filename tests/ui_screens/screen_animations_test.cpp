// The two animations the screens share: the selection fade of tab bars and pickers, and the height slide
// that opens and closes a part of a screen. Driven through their animations' clocks, never timed.

#include "ui/screens/common/height_slide.h"
#include "ui/screens/common/selection_fade.h"
#include "ui/screens/common/tab_bar.h"

#include "tests/support/test_support.h"
#include "tests/ui_screens/tab_switch_checks.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace tc {
namespace {

const QString a = QStringLiteral("a");
const QString b = QStringLiteral("b");
const QString c = QStringLiteral("c");

TEST(SelectionFadeTest, FadesBetweenChoicesAndASwitchMidwayStartsFromWhatIsDrawn)
{
    SelectionFade fade(150);
    int changes = 0;
    QObject::connect(&fade, &SelectionFade::changed, [&] { ++changes; });

    fade.select(a, true);  // the first choice is drawn at once
    EXPECT_FALSE(fade.isRunning());
    EXPECT_EQ(fade.weight(a), 1.0);
    EXPECT_EQ(fade.weight(b), 0.0);
    EXPECT_GT(changes, 0);

    fade.select(b, true);
    ASSERT_TRUE(fade.isRunning());
    EXPECT_EQ(fade.weight(a), 1.0);
    EXPECT_EQ(fade.weight(b), 0.0);
    fade.animation()->setCurrentTime(75);
    EXPECT_NEAR(fade.weight(a), 0.5, 1e-9);  // ease in and out: halfway at half the time
    EXPECT_NEAR(fade.weight(b), 0.5, 1e-9);
    fade.select(b, true);  // the choice it already moves to: the fade goes on
    EXPECT_TRUE(fade.isRunning());
    EXPECT_NEAR(fade.weight(b), 0.5, 1e-9);

    fade.select(c, true);
    EXPECT_EQ(fade.selected(), c);
    EXPECT_NEAR(fade.weight(a), 0.5, 1e-9);
    EXPECT_NEAR(fade.weight(b), 0.5, 1e-9);
    EXPECT_EQ(fade.weight(c), 0.0);
    fade.animation()->setCurrentTime(75);
    EXPECT_NEAR(fade.weight(a), 0.25, 1e-9);
    EXPECT_NEAR(fade.weight(c), 0.5, 1e-9);
    // Back to b before the end: it rises from where it stands.
    fade.select(b, true);
    EXPECT_NEAR(fade.weight(b), 0.25, 1e-9);
    fade.animation()->setCurrentTime(150);  // runs out on its own
    EXPECT_FALSE(fade.isRunning());
    for (const QString& key : {a, b, c}) EXPECT_EQ(fade.weight(key), key == b ? 1.0 : 0.0) << key.toStdString();

    fade.select(a, false);  // not animated: at once
    EXPECT_FALSE(fade.isRunning());
    EXPECT_EQ(fade.weight(a), 1.0);
    EXPECT_EQ(fade.weight(b), 0.0);
}

TEST(SelectionFadeTest, FinishJumpsToTheEnd)
{
    SelectionFade fade;
    EXPECT_EQ(fade.animation()->duration(), kSelectionFadeMs);
    fade.select(a, false);
    fade.select(b, true);
    fade.finish();
    EXPECT_FALSE(fade.isRunning());
    EXPECT_EQ(fade.weight(a), 0.0);
    EXPECT_EQ(fade.weight(b), 1.0);
}

TEST(ScreenTabBarTest, ClicksAreReportedAndTheLineLiesOverTheBottomEdge)
{
    std::vector<ScreenTabBar::Tab> tabs;
    for (int i = 0; i < 3; ++i)
        tabs.push_back(
            {i, QStringLiteral("tab.%1").arg(i), QStringLiteral("gearshape"), QStringLiteral("Tab %1").arg(i)});
    ScreenTabBar bar(tabs);
    int shown = 0;
    QObject::connect(&bar, &ScreenTabBar::tabClicked, [&](int id) {
        shown = id;
        bar.setSelected(id, true);
    });
    bar.setSelected(0, false);
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    test::pumpFor(20);  // lays out the nested rows
    EXPECT_EQ(bar.selectionWeight(0), 1.0);
    auto* line = bar.findChild<QWidget*>(QStringLiteral("tabBarLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->geometry(), QRect(0, bar.height() - 1, bar.width(), 1));
    // The underline's lower pixel is under the line.
    QWidget* underline = bar.button(0)->findChild<QWidget*>(QStringLiteral("tabUnderline"));
    const QPoint underlineBottom = underline->mapTo(&bar, QPoint(0, underline->height() - 1));
    EXPECT_EQ(underlineBottom.y(), bar.height() - 1);

    bar.setTabVisible(1, false);
    EXPECT_TRUE(bar.button(1)->isHidden());
    bar.setTabVisible(1, true);
    test::expectSwitchDuringFadeLandsOnSecond(bar, {0, 1, 2}, 1, 2, [&] { return shown; });

    // With TC_SCREENSHOT_DIR set: the bar halfway through a switch and at its end, to look at.
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        bar.button(0)->click();
        bar.fade()->animation()->setCurrentTime(75);
        bar.grab().save(dir + QStringLiteral("/tab-bar-fade-mid.png"));
        bar.fade()->finish();
        bar.grab().save(dir + QStringLiteral("/tab-bar-fade-end.png"));
    }
}

class HeightSlideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        part = new QWidget(&window);
        auto* inner = new QVBoxLayout(part);
        inner->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget(part);
        body->setFixedHeight(100);
        inner->addWidget(body);
        column->addWidget(part);
        column->addStretch(1);
        window.resize(300, 400);
        window.show();
        test::pumpFor(20);
    }

    QWidget window;
    QWidget* part = nullptr;
};

TEST_F(HeightSlideTest, OpensAndClosesAndTurnsBackFromWhereItIs)
{
    HeightSlide slide(part, 200, QStringLiteral("slide"));
    EXPECT_TRUE(part->isHidden());
    EXPECT_EQ(slide.animation()->duration(), 200);

    slide.setOpen(true, true);
    EXPECT_FALSE(part->isHidden());
    ASSERT_TRUE(slide.isMoving());
    slide.animation()->setCurrentTime(100);
    EXPECT_EQ(part->maximumHeight(), 50);
    slide.setOpen(true, true);  // asked again meanwhile: nothing changes
    EXPECT_EQ(part->maximumHeight(), 50);

    slide.setOpen(false, true);  // turns back from 50
    ASSERT_TRUE(slide.isMoving());
    EXPECT_EQ(part->maximumHeight(), 50);
    EXPECT_FALSE(part->isHidden());  // still closing
    slide.animation()->setCurrentTime(100);
    EXPECT_EQ(part->maximumHeight(), 25);
    slide.animation()->setCurrentTime(200);
    EXPECT_FALSE(slide.isMoving());
    EXPECT_TRUE(part->isHidden());
    EXPECT_EQ(part->maximumHeight(), QWIDGETSIZE_MAX);

    slide.setOpen(true, true);
    slide.finish();
    EXPECT_FALSE(part->isHidden());
    EXPECT_EQ(part->maximumHeight(), QWIDGETSIZE_MAX);  // at rest nothing caps the part
    slide.setOpen(false, false);
    EXPECT_FALSE(slide.isMoving());
    EXPECT_TRUE(part->isHidden());
}

TEST_F(HeightSlideTest, StartsOpenWhenAsked)
{
    HeightSlide slide(part, 200, QStringLiteral("slide"), true);
    EXPECT_TRUE(slide.isOpen());
    EXPECT_FALSE(part->isHidden());
}

}  // namespace
}  // namespace tc
