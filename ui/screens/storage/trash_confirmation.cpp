#include "ui/screens/storage/trash_confirmation.h"

#include <QPushButton>

namespace tc {

QMessageBox* openTrashConfirmation(QWidget* window, QObject* context, QPointer<QMessageBox>& slot,
                                   const QString& objectName, const TrashConfirmationTexts& texts,
                                   std::function<void(bool confirmed)> answer)
{
    if (slot)
        slot->deleteLater();
    auto* box = new QMessageBox(window);
    box->setObjectName(objectName);
    box->setIcon(QMessageBox::Warning);
    box->setText(texts.title);
    box->setInformativeText(texts.message);
    QPushButton* move = box->addButton(texts.move, QMessageBox::DestructiveRole);
    move->setObjectName(QStringLiteral("confirm"));
    QPushButton* cancel = box->addButton(texts.cancel, QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    box->setDefaultButton(texts.moveIsDefault ? move : cancel);
    QPointer<QMessageBox>* held = &slot;
    QObject::connect(box, &QMessageBox::finished, context, [held, box, move, answer = std::move(answer)] {
        if (*held == box) {
            *held = nullptr;
            // The destructive button confirms; any other way of closing the dialog drops the request.
            answer(box->clickedButton() == move);
        }
        box->deleteLater();
    });
    slot = box;
    box->open();
    return box;
}

}  // namespace tc
