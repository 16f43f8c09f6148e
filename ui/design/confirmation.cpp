#include "ui/design/confirmation.h"

#include "core/l10n.h"
#include "ui/design/ds_widget.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tc {

namespace {

bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Turns Enter into Cancel on the sheet and on its confirming button, and puts the focus on Cancel when the
// sheet is shown.
class SheetKeys : public QObject {
public:
    SheetKeys(QDialog* sheet, DSClickable* cancel) : QObject(sheet), sheet_(sheet), cancel_(cancel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
            if (cancel_)
                cancel_->click();
            else if (sheet_)
                sheet_->reject();
            return true;
        }
        if (event->type() == QEvent::Show && watched == sheet_ && cancel_) cancel_->setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    QPointer<QDialog> sheet_;
    QPointer<DSClickable> cancel_;
};

}  // namespace

QMessageBox* makeConfirmation(QWidget* parent, const QString& objectName, const DSConfirmationTexts& texts)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(objectName);
    box->setProperty(kConfirmationProperty, true);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(texts.title);
    box->setText(texts.title);
    if (!texts.message.isEmpty()) box->setInformativeText(texts.message);
    QPushButton* cancel =
        box->addButton(texts.cancel.isEmpty() ? L10n::string(QStringLiteral("actions.cancel")) : texts.cancel,
                       QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* confirm = box->addButton(texts.confirm, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    // Enter on the confirming button does not press it: a button that is not auto-default leaves Enter to the
    // dialog, which presses its default button, Cancel.
    confirm->setAutoDefault(false);
    box->setDefaultButton(cancel);  // also gives it the focus
    box->setEscapeButton(cancel);
    return box;
}

QMessageBox* openConfirmation(QWidget* parent, const QString& objectName, const DSConfirmationTexts& texts,
                              QObject* context, std::function<void(bool confirmed)> answer)
{
    QMessageBox* box = makeConfirmation(parent, objectName, texts);
    QObject::connect(box, &QMessageBox::finished, context ? context : box, [box, answer = std::move(answer)] {
        if (answer) answer(isConfirmed(box));
    });
    box->open();
    return box;
}

bool isConfirmed(const QMessageBox* box)
{
    const QAbstractButton* clicked = box ? box->clickedButton() : nullptr;
    return clicked && clicked->objectName() == QLatin1String("confirm") &&
           box->buttonRole(const_cast<QAbstractButton*>(clicked)) == QMessageBox::DestructiveRole;
}

void guardConfirmationSheet(QDialog* sheet, DSClickable* cancel, DSClickable* confirm)
{
    sheet->setProperty(kConfirmationProperty, true);
    auto* keys = new SheetKeys(sheet, cancel);
    sheet->installEventFilter(keys);
    if (confirm) confirm->installEventFilter(keys);
    if (cancel) cancel->setFocus(Qt::OtherFocusReason);
}

}  // namespace tc
