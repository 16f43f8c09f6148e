// Keyboard focus: the ring around every kind of focused control in both appearances, shown for the keyboard
// and text fields but not for a click on a button, following its control; and Tab in the order of the layout.
// With TC_SCREENSHOT_DIR set, each focused control is also saved as a picture in both appearances.

#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/keyboard_focus.h"
#include "ui/design/switch_control.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct KeyboardFocusTest : ::testing::Test {
    void SetUp() override { DSKeyboardFocus::install(); }
    void TearDown() override { DSAppearance::shared().setScheme(ColorScheme::light); }

    static void showActive(QWidget& window)
    {
        window.show();
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The colour at the middle of the ring's top edge, as the window is drawn.
    static QColor ringTopColour(QWidget& window)
    {
        QWidget* overlay = DSKeyboardFocus::installed()->overlay();
        const QPoint at = overlay->mapTo(&window, QPoint(overlay->width() / 2, 1));
        return window.grab().toImage().pixelColor(at);
    }
};

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

TEST_F(KeyboardFocusTest, EveryKindOfControlShowsTheRingInBothAppearances)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        DSAppearance::shared().setScheme(scheme);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
        const std::vector<QWidget*> controls = {
            new DSButton(QStringLiteral("Scan"), std::nullopt, DSButtonVariant::primary, DSButtonSize::md, {}, &window),
            new DSSwitch(true, {}, &window),
            new DSSegmentedControl({"Day", "Week"}, 0, {}, &window),
            new DSSettingSwitch(false, &window),
            new QLineEdit(QStringLiteral("text"), &window),
            new QPushButton(QStringLiteral("Push"), &window),
            new QComboBox(&window),
            new QCheckBox(QStringLiteral("Check"), &window),
        };
        for (QWidget* control : controls) column->addWidget(control, 0, Qt::AlignLeft);
        showActive(window);
        for (QWidget* control : controls) {
            SCOPED_TRACE(control->metaObject()->className());
            window.setFocus(Qt::OtherFocusReason);
            control->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(DSKeyboardFocus::installed()->target(), control);
            QWidget* overlay = DSKeyboardFocus::installed()->overlay();
            const QRect outline = focusOutlineOf(control).rect.translated(control->pos());
            EXPECT_TRUE(overlay->geometry().contains(outline)) << "the ring goes around the control";
            EXPECT_TRUE(near(ringTopColour(window), DSAppearance::shared().colors().primary()))
                << ringTopColour(window).name().toStdString();
            const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                saveShot(&window, dir,
                         QStringLiteral("focus-ring-") +
                             QString::fromLatin1(control->metaObject()->className()).remove(QStringLiteral("tc::")) +
                             (scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
            }
        }
    }
}

TEST_F(KeyboardFocusTest, AClickedButtonShowsNoRingAClickedFieldDoes)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Push"), &window);
    auto* field = new QLineEdit(&window);
    auto* card =
        new DSButton(QStringLiteral("Card"), std::nullopt, DSButtonVariant::secondary, DSButtonSize::md, {}, &window);
    column->addWidget(button);
    column->addWidget(field);
    column->addWidget(card);
    showActive(window);
    DSKeyboardFocus& focus = *DSKeyboardFocus::installed();

    QTest::mouseClick(card, Qt::LeftButton);
    card->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(focus.target(), nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(focus.target(), field);
    button->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(focus.target(), nullptr);
    // Once the keyboard moves the focus, the ring shows again.
    QTest::keyClick(button, Qt::Key_Backtab);
    EXPECT_EQ(focus.target(), card);
}

TEST_F(KeyboardFocusTest, TheRingFollowsItsControlAndGoesWithIt)
{
    QWidget window;
    window.resize(300, 200);
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    column->addWidget(field);
    column->addStretch(1);
    showActive(window);
    DSKeyboardFocus& focus = *DSKeyboardFocus::installed();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focus.target(), field);

    // Something comes in above: the field moves down and the ring with it.
    auto* banner = new QWidget(&window);
    banner->setFixedHeight(60);
    column->insertWidget(0, banner);
    ASSERT_TRUE(test::pumpUntil([&] { return field->y() > 60; }));
    EXPECT_TRUE(focus.overlay()->geometry().contains(field->geometry()));

    field->hide();
    EXPECT_FALSE(focus.overlay()->isVisible());
    field->show();
    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(focus.overlay()->isVisible());
    delete field;
    EXPECT_EQ(focus.target(), nullptr);
    EXPECT_FALSE(focus.overlay()->isVisible());
}

// Rows inserted above existing ones (as keyed rows are) are reached by Tab in the order they are shown, not
// the order they were made in; hidden and disabled controls are passed over; an editor keeps its Tab.
TEST_F(KeyboardFocusTest, TabFollowsTheLayoutNotTheOrderWidgetsWereMade)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QPushButton(QStringLiteral("second"), &window);
    auto* hidden = new QPushButton(QStringLiteral("hidden"), &window);
    auto* disabled = new QPushButton(QStringLiteral("disabled"), &window);
    column->addWidget(first);
    auto* row = new QHBoxLayout;
    row->addWidget(second);
    column->addLayout(row);
    column->addWidget(hidden);
    column->addWidget(disabled);
    hidden->hide();
    disabled->setEnabled(false);
    // Made last, shown first: at the top of the column and at the start of the row.
    auto* top = new DSSwitch(false, {}, &window);
    column->insertWidget(0, top);
    auto* rowStart = new QCheckBox(QStringLiteral("start"), &window);
    row->insertWidget(0, rowStart);
    auto* editor = new QPlainTextEdit(&window);
    column->insertWidget(2, editor);
    showActive(window);

    const QList<QWidget*> expected{top, first, editor, rowStart, second};
    EXPECT_EQ(focusChainInLayoutOrder(&window), expected);

    top->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached{QApplication::focusWidget()};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.push_back(QApplication::focusWidget());
    EXPECT_EQ(reached, (QList<QWidget*>{top, first}));
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Tab);  // typed into the editor
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("\t"));
    rowStart->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rowStart, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);  // wraps around
    EXPECT_EQ(QApplication::focusWidget(), top);
    QTest::keyClick(top, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), rowStart);
}

}  // namespace
}  // namespace tc
