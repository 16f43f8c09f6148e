// The switch, segmented control, flow layout and folder picker: user input calls back, publications
// (setOn, setCurrentIndex, setLabels) do not, and the picker answers exactly once without blocking.

#include "ui/design/controls.h"
#include "ui/design/folder_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(DSSwitchTest, UserFlipsCallBackAndPublicationsDoNot)
{
    std::vector<bool> calls;
    DSSwitch sw(false, [&](bool on) { calls.push_back(on); });
    sw.resize(sw.sizeHint());
    sw.show();
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_TRUE(sw.isOn());
    QTest::keyClick(&sw, Qt::Key_Space);
    EXPECT_FALSE(sw.isOn());
    sw.setOn(true);  // a publication: no call back
    EXPECT_TRUE(sw.isOn());
    sw.setEnabled(false);
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_TRUE(sw.isOn());
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST(DSSegmentedControlTest, ClicksAndKeysSelectAndCallBackOnlyOnChange)
{
    std::vector<int> calls;
    DSSegmentedControl control({"Day", "Week", "Month"}, 0, [&](int i) { calls.push_back(i); });
    control.resize(control.sizeHint());
    control.show();
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center());
    EXPECT_EQ(control.currentIndex(), 2);
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center());  // same: no call
    QTest::keyClick(&control, Qt::Key_Right);                                          // at the end: stays
    QTest::keyClick(&control, Qt::Key_Left);
    EXPECT_EQ(control.currentIndex(), 1);
    control.setCurrentIndex(0);
    control.setCurrentIndex(7);  // out of range: ignored
    EXPECT_EQ(control.currentIndex(), 0);
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));

    // New texts keep the selection while it exists, and clamp it when it no longer does.
    control.setCurrentIndex(2);
    control.setLabels({"Tag", "Woche", "Monat"});
    EXPECT_EQ(control.currentIndex(), 2);
    control.setLabels({"Only"});
    EXPECT_EQ(control.currentIndex(), 0);
}

TEST(DSFlowLayoutTest, WrapsWhenTheWidthRunsOutAndReportsItsHeight)
{
    QWidget host;
    auto* flow = new DSFlowLayout(&host, 8, 4);
    std::vector<QWidget*> chips;
    for (int i = 0; i < 5; ++i) {
        auto* chip = new QWidget(&host);
        chip->setFixedSize(50, 20);
        flow->addWidget(chip);
        chips.push_back(chip);
    }
    // 50 + 8 + 50 + 8 + 50 = 166 fits three per row in 170.
    EXPECT_EQ(flow->heightForWidth(170), 20 + 4 + 20);
    EXPECT_EQ(flow->heightForWidth(1000), 20);
    EXPECT_EQ(flow->heightForWidth(10), 5 * 20 + 4 * 4);  // one per row, never an empty row
    flow->setGeometry(QRect(0, 0, 170, 44));
    EXPECT_EQ(chips[2]->geometry().topLeft(), QPoint(116, 0));
    EXPECT_EQ(chips[3]->geometry().topLeft(), QPoint(0, 24));

    // Hidden items take no room; moved items keep their widget.
    chips[1]->hide();
    flow->moveItem(4, 0);
    flow->setGeometry(QRect(0, 0, 170, 44));
    EXPECT_EQ(chips[4]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(chips[0]->geometry().topLeft(), QPoint(58, 0));
    EXPECT_EQ(chips[2]->geometry().topLeft(), QPoint(116, 0));
    EXPECT_EQ(flow->count(), 5);
}

struct PickerCase {
    const char* name;
    bool accept;
    bool closeWindow;
};

TEST(DialogFolderPickerTest, AnswersOnceWithTheFolderOrNone)
{
    const PickerCase cases[] = {{"accept", true, false}, {"cancel", false, false}, {"window closed", false, true}};
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("chosen"));
        auto window = std::make_unique<QWidget>();
        window->show();
        DialogFolderPicker picker([&] { return window.get(); });
        std::vector<std::optional<QString>> answers;
        picker.pickFolder({"Choose", "A folder to watch", "Watch", dir.path()},
                          [&](std::optional<QString> chosen) { answers.push_back(chosen); });
        QFileDialog* dialog = picker.openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());  // open, and pickFolder returned: it does not block
        EXPECT_TRUE(answers.empty());

        // A second pick while one is open is answered with none, later.
        std::vector<std::optional<QString>> second;
        picker.pickFolder({}, [&](std::optional<QString> chosen) { second.push_back(chosen); });
        EXPECT_TRUE(second.empty());
        QTest::qWait(10);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_FALSE(second[0]);

        if (c.closeWindow) {
            window.reset();  // takes the dialog with it
        } else if (c.accept) {
            dialog->setDirectory(dir.filePath("chosen"));
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
        QTest::qWait(10);
        ASSERT_EQ(answers.size(), 1u);
        if (c.accept)
            EXPECT_EQ(answers[0], QDir::cleanPath(dir.filePath("chosen")));
        else
            EXPECT_FALSE(answers[0]);
        EXPECT_FALSE(picker.openDialog());
    }
}

}  // namespace
}  // namespace tc
