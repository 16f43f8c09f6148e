#include "ui/screens/common/screen_frame.h"
#include "ui/screens/common/virtual_rows.h"

#include "tests/support/test_support.h"

#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct Line {
    int id = 0;
    int height = 30;
    QString text;
};

using Lines = VirtualRows<int, QLabel, Line>;

class Page final : public ScreenPage {
public:
    Page()
    {
        rows = new Lines(4);
        addSection(rows);
        resize(600, 400);
        show();
    }
    void sync(const std::vector<Line>& lines)
    {
        ++generation;
        const int g = generation;
        rows->sync(
            lines, [](const Line& l) { return l.id; },
            [this](QWidget* parent) {
                ++made;
                return new QLabel(parent);
            },
            [g](QLabel* label, const Line& l, std::size_t) {
                label->setText(l.text + QStringLiteral(" #%1").arg(g));
                label->setFixedHeight(l.height);
            });
    }
    Lines* rows = nullptr;
    int made = 0;
    int generation = 0;

protected:
    void refresh() override {}
};

std::vector<Line> lines(int count, int tallId = -1)
{
    std::vector<Line> v;
    for (int i = 0; i < count; ++i) v.push_back({i, i == tallId ? 200 : 30, QStringLiteral("line %1").arg(i)});
    return v;
}

TEST(VirtualRowsTest, BuildsTheRowsInViewAndKeepsTheirWidgetsAcrossSyncs)
{
    Page page;
    page.sync(lines(1000));
    test::pumpFor(20);
    // 30 + 4 per row; the page shows about 400 and builds at least 600 above and below.
    EXPECT_GT(page.rows->boundRowCount(), 10);
    EXPECT_LT(page.rows->builtRowCount(), 60);
    EXPECT_EQ(page.rows->contentHeight(), 1000 * 34 - 4);
    QLabel* first = page.rows->widget(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("line 0 #1"));
    EXPECT_EQ(page.rows->widget(999), nullptr);

    // A publication that moves a row and changes its height: the same widget, filled again, at its new place;
    // the rows below move by the new height.
    std::vector<Line> next = lines(1000, 0);
    std::swap(next[0], next[1]);
    page.sync(next);
    EXPECT_EQ(page.rows->widget(0), first);
    EXPECT_EQ(first->text(), QStringLiteral("line 0 #2"));
    EXPECT_EQ(first->geometry(), QRect(0, 34, page.rows->width(), 200));
    EXPECT_EQ(page.rows->widget(2)->y(), 34 + 204);
    EXPECT_EQ(page.rows->contentHeight(), 999 * 34 + 200);

    // Gone keys lose their row; a repeated key keeps its first item.
    page.sync({{5, 30, QStringLiteral("five")}, {5, 30, QStringLiteral("again")}, {7, 30, QStringLiteral("seven")}});
    EXPECT_EQ(page.rows->widget(0), nullptr);
    EXPECT_EQ(page.rows->boundRowCount(), 2);
    EXPECT_EQ(page.rows->widget(5)->text(), QStringLiteral("five #3"));
    EXPECT_EQ(page.rows->widget(7)->y(), 34);

    page.sync({});
    EXPECT_EQ(page.rows->boundRowCount(), 0);
    EXPECT_EQ(page.rows->contentHeight(), 0);
}

TEST(VirtualRowsTest, ScrollingReusesTheBuiltRows)
{
    Page page;
    page.sync(lines(10000));
    test::pumpFor(20);
    const int built = page.rows->builtRowCount();
    QScrollBar* bar = page.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300000);
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 300);
        // Every row that is in view is built at once, without waiting for the event loop.
        const int top = bar->value();
        const int firstInView = std::max(0, top - page.rows->y()) / 34;
        ASSERT_NE(page.rows->widget(std::min(firstInView, 9999)), nullptr) << top;
    }
    test::pumpFor(20);
    EXPECT_NE(page.rows->widget(9999), nullptr);
    EXPECT_EQ(page.rows->widget(0), nullptr);
    EXPECT_GE(page.rows->builtRowCount(), built);
    EXPECT_LT(page.rows->builtRowCount(), 80);
    EXPECT_EQ(page.made, page.rows->builtRowCount());
}

}  // namespace
}  // namespace tc
