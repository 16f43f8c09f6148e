#include "ui/design/confirmation.h"

#include "ui/design/button.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tc {
namespace {

// How a question is answered from the keyboard or the mouse, and whether that goes ahead.
struct Answer {
    const char* name;
    bool focusConfirm;  // the user first moved the focus to the confirming button
    int key;            // 0: a click on the confirming button
    bool confirms;
};

const Answer kAnswers[] = {
    {"Return as opened", false, Qt::Key_Return, false},
    {"Enter as opened", false, Qt::Key_Enter, false},
    {"Escape as opened", false, Qt::Key_Escape, false},
    {"Return on the confirming button", true, Qt::Key_Return, false},
    {"Escape on the confirming button", true, Qt::Key_Escape, false},
    {"Space on the confirming button", true, Qt::Key_Space, true},
    {"a click on the confirming button", false, 0, true},
};

TEST(Confirmation, OnlyTheConfirmingButtonItselfGoesAhead)
{
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.name);
        QWidget window;
        window.show();
        std::optional<bool> answer;
        QPointer<QMessageBox> box = openConfirmation(
            &window, QStringLiteral("question"),
            {QStringLiteral("Move “a” to the Trash?"), QStringLiteral("Details"), QStringLiteral("Move to Trash"), {}},
            &window, [&](bool confirmed) { answer = confirmed; });
        ASSERT_TRUE(box && box->isVisible());
        EXPECT_TRUE(box->property(kConfirmationProperty).toBool());
        auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cancel"));
        auto* confirm = box->findChild<QPushButton*>(QStringLiteral("confirm"));
        ASSERT_TRUE(cancel && confirm);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(box->defaultButton(), cancel);
        EXPECT_EQ(box->escapeButton(), cancel);
        EXPECT_EQ(box->focusWidget(), cancel);
        if (a.focusConfirm) confirm->setFocus();
        if (a.key == 0)
            confirm->click();
        else
            QTest::keyClick(box->focusWidget(), Qt::Key(a.key));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, a.confirms);
        EXPECT_FALSE(box && box->isVisible());
    }
}

TEST(Confirmation, AnswerIsDroppedOnceItsContextIsGone)
{
    QWidget window;
    int answers = 0;
    auto context = std::make_unique<QObject>();
    QPointer<QMessageBox> box = openConfirmation(&window, QStringLiteral("question"), {"Reset?", {}, "Reset", {}},
                                                 context.get(), [&](bool) { ++answers; });
    context.reset();
    box->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_EQ(answers, 0);
}

// A sheet of design-system buttons: Cancel and Proceed, each counting its presses.
struct Sheet {
    QDialog dialog;
    int cancelled = 0;
    int proceeded = 0;
    DSButton* cancel;
    DSButton* proceed;
    Sheet()
    {
        auto* row = new QHBoxLayout(&dialog);
        cancel = new DSButton(
            "Cancel", std::nullopt, DSButtonVariant::secondary, DSButtonSize::md,
            [this] {
                ++cancelled;
                dialog.reject();
            },
            &dialog);
        proceed = new DSButton(
            "Proceed", std::nullopt, DSButtonVariant::primary, DSButtonSize::md,
            [this] {
                ++proceeded;
                dialog.accept();
            },
            &dialog);
        // The confirming button comes first in the focus chain, where nothing else would keep Enter from it.
        row->addWidget(proceed);
        row->addWidget(cancel);
    }
};

TEST(Confirmation, SheetTakesEnterAsCancelWhereverTheFocusIs)
{
    for (const bool focusProceed : {false, true}) {
        SCOPED_TRACE(focusProceed ? "focus on Proceed" : "as opened");
        Sheet s;
        guardConfirmationSheet(&s.dialog, s.cancel, s.proceed);
        EXPECT_TRUE(s.dialog.property(kConfirmationProperty).toBool());
        s.dialog.open();
        ASSERT_EQ(s.dialog.focusWidget(), s.cancel);
        if (focusProceed) s.proceed->setFocus();
        QTest::keyClick(s.dialog.focusWidget(), Qt::Key_Return);
        EXPECT_EQ(s.cancelled, 1);
        EXPECT_EQ(s.proceeded, 0);
        EXPECT_FALSE(s.dialog.isVisible());
    }
    // Space on the focused Proceed and a click still go ahead.
    Sheet s;
    guardConfirmationSheet(&s.dialog, s.cancel, s.proceed);
    s.dialog.open();
    s.proceed->setFocus();
    QTest::keyClick(s.proceed, Qt::Key_Space);
    EXPECT_EQ(s.proceeded, 1);
}

TEST(Confirmation, SheetClosesOnEscapeWithoutGoingAhead)
{
    Sheet s;
    guardConfirmationSheet(&s.dialog, s.cancel, s.proceed);
    s.dialog.open();
    QTest::keyClick(s.dialog.focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(s.dialog.isVisible());
    EXPECT_EQ(s.proceeded, 0);
}

}  // namespace
}  // namespace tc
