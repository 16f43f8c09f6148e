#pragma once

// Shared check for the screens' tab bars: a second click while the first tab's fade still runs must end on
// the second tab, drawn fully selected, with every other tab fully clear.

#include "ui/design/primitives.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/common/tab_bar.h"

#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tc::test {

// `shown` answers the tab whose content the screen shows now.
inline void expectSwitchDuringFadeLandsOnSecond(ScreenTabBar& bar, const std::vector<int>& ids, int first, int second,
                                                const std::function<int()>& shown)
{
    const int start = bar.selected();
    ASSERT_NE(start, first);
    EXPECT_EQ(bar.fade()->animation()->duration(), 150);
    bar.button(first)->click();
    EXPECT_EQ(shown(), first);  // the content changes at once; the bar fades
    ASSERT_TRUE(bar.fade()->isRunning());
    bar.fade()->animation()->setCurrentTime(75);
    const double firstMid = bar.selectionWeight(first);
    EXPECT_GT(firstMid, 0.0);
    EXPECT_LT(firstMid, 1.0);
    EXPECT_GT(bar.selectionWeight(start), 0.0);
    const double secondMid = bar.selectionWeight(second);  // 0, or the start tab's weight fading out

    bar.button(second)->click();
    EXPECT_EQ(shown(), second);
    EXPECT_EQ(bar.selected(), second);
    // The new fade starts from what was drawn: no jump.
    EXPECT_NEAR(bar.selectionWeight(first), firstMid, 1e-9);
    EXPECT_NEAR(bar.selectionWeight(second), secondMid, 1e-9);

    bar.fade()->finish();
    EXPECT_FALSE(bar.fade()->isRunning());
    const DSColors colors = DSAppearance::shared().colors();
    for (int id : ids) {
        const bool on = id == second;
        EXPECT_EQ(bar.selectionWeight(id), on ? 1.0 : 0.0) << id;
        auto* label = bar.button(id)->findChild<DSText*>(QStringLiteral("tabLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->color(), on ? colors.textPrimary() : colors.textSecondary()) << id;
    }
}

}  // namespace tc::test
