#include "app/ui/decision_prompt_box.h"

#include "ui/design/confirmation.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace tc {

void MessageBoxDecisionPrompt::ask(const DecisionPromptTexts& texts, std::function<void(int button)> done)
{
    auto* box = new QMessageBox(parent_ ? parent_() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(texts.title);
    box->setText(texts.title);
    box->setInformativeText(texts.body);
    // Action roles only: no button doubles as the Escape button, so closing the box is not an answer.
    QAbstractButton* buttons[3] = {box->addButton(texts.allowOnce, QMessageBox::ActionRole),
                                   box->addButton(texts.allowAlways, QMessageBox::ActionRole),
                                   box->addButton(texts.blockAlways, QMessageBox::ActionRole)};
    box->setDefaultButton(static_cast<QPushButton*>(buttons[0]));
    showTextsAsPlain(box);  // program and host names are shown as they are
    auto chosen = std::make_shared<int>(-1);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, chosen](QAbstractButton* b) {
        for (int i = 0; i < 3; ++i)
            if (b == buttons[i]) *chosen = i;
    });
    // Every way of closing ends here once; without a button the answer is -1 (block once, no rule).
    QObject::connect(box, &QDialog::finished, box, [done, chosen] { done(*chosen); });
    box->open();
}

}  // namespace tc
