#pragma once

// The question asked before a listed item is moved to the Trash, shared by the storage screens: one open at a
// time per screen, made by the shared confirmation (Cancel is the default).

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

namespace tc {

struct TrashConfirmationTexts {
    QString title;
    QString message;
    QString move;  // the destructive button
};

// Replaces the dialog held in `slot` by a new warning over `window` and opens it (window-modal). `answer(true)`
// when the destructive button was pressed, `answer(false)` for any other way of closing it; no answer when the
// dialog was replaced meanwhile or `context` is gone. The buttons are named "confirm" and "cancel".
QMessageBox* openTrashConfirmation(QWidget* window, QObject* context, QPointer<QMessageBox>& slot,
                                   const QString& objectName, const TrashConfirmationTexts& texts,
                                   std::function<void(bool confirmed)> answer);

}  // namespace tc
