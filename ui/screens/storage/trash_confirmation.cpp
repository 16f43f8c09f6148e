#include "ui/screens/storage/trash_confirmation.h"

#include "ui/design/confirmation.h"

namespace tc {

QMessageBox* openTrashConfirmation(QWidget* window, QObject* context, QPointer<QMessageBox>& slot,
                                   const QString& objectName, const TrashConfirmationTexts& texts,
                                   std::function<void(bool confirmed)> answer)
{
    if (QMessageBox* old = slot) {
        slot = nullptr;  // a replaced question gives no answer
        old->close();
    }
    QMessageBox* box = makeConfirmation(window, objectName, {texts.title, texts.message, texts.move, {}});
    QPointer<QMessageBox>* held = &slot;
    QObject::connect(box, &QMessageBox::finished, context, [held, box, answer = std::move(answer)] {
        if (*held == box) {
            *held = nullptr;
            // The destructive button confirms; any other way of closing the dialog drops the request.
            answer(isConfirmed(box));
        }
    });
    slot = box;
    box->open();
    return box;
}

}  // namespace tc
