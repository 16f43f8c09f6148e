#include "app/ui/decision_prompt_box.h"
#include "app/ui/set_aside_alert.h"
#include "ui/design/confirmation.h"
#include "ui/screens/storage/trash_confirmation.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

// Names as a crafted file, folder, program or host may carry them.
const QString kNames[] = {
    QStringLiteral("<a href=\"https://example.invalid/\">y</a>"),
    QStringLiteral("<b>z</b>"),
    QStringLiteral("<img src=\"/etc/passwd\">"),
};

// One question of the program built with `name` in it; the box it opened.
struct Question {
    const char* what;
    std::function<QMessageBox*(QWidget* window, const QString& name)> open;
};

QPointer<QMessageBox> gTrashSlot;

const Question kQuestions[] = {
    {"a confirmation's title and message",
     [](QWidget* w, const QString& name) {
         return openConfirmation(
             w, QStringLiteral("q"),
             {QStringLiteral("Move “%1” to the Trash?").arg(name), name, QStringLiteral("Move to Trash"), {}}, w,
             nullptr);
     }},
    {"the storage screens' Trash question",
     [](QWidget* w, const QString& name) {
         return openTrashConfirmation(w, w, gTrashSlot, QStringLiteral("t"),
                                      {QStringLiteral("Move “%1” to the Trash?").arg(name),
                                       QStringLiteral("/home/u/") + name, QStringLiteral("Move to Trash")},
                                      [](bool) {});
     }},
    {"the firewall's question about a program and a host",
     [](QWidget* w, const QString& name) -> QMessageBox* {
         MessageBoxDecisionPrompt prompt([w] { return w; });
         prompt.ask({name + QStringLiteral(" wants to connect"), name + QStringLiteral(".example.invalid:443"),
                     QStringLiteral("Allow Once"), QStringLiteral("Allow Always"), QStringLiteral("Block Always")},
                    [](int) {});
         return w->findChild<QMessageBox*>();
     }},
    {"the files set aside at start",
     [](QWidget* w, const QString& name) {
         return openSetAsideAlert(
             setAsideNotices({{"/d/" + name + ".json", "/d/" + name + ".json.not-json-1", "it is not JSON"}}), w);
     }},
};

// Every question that names an item shows the name as it stands: every label that holds it is plain text, and no
// link in it is live. A name read as markup would show another text than the item's (or none, or a live link).
TEST(PlainTextQuestions, NamesWithMarkupShowLiterally)
{
    for (const Question& q : kQuestions) {
        for (const QString& name : kNames) {
            SCOPED_TRACE(std::string(q.what) + ": " + name.toStdString());
            QWidget window;
            window.show();
            QPointer<QMessageBox> box = q.open(&window, name);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            int holding = 0;
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (!label->text().contains(name)) continue;
                ++holding;
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
                EXPECT_FALSE(label->openExternalLinks()) << label->objectName().toStdString();
                EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
            }
            EXPECT_GE(holding, 1);
            delete box;
        }
    }
}

// A tooltip that shows a path or a reason shows it literally too.
TEST(PlainTextQuestions, TooltipsShowMarkupLiterally)
{
    for (const QString& name : kNames) {
        QTextDocument shown;
        shown.setHtml(plainToolTip(name));
        EXPECT_EQ(shown.toPlainText(), name);
    }
    EXPECT_EQ(plainToolTip(QString()), QString());
}

}  // namespace
}  // namespace tc
