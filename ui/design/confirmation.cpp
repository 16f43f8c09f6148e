#include "ui/design/confirmation.h"

#include "core/l10n.h"
#include "ui/design/ds_widget.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>

#include <functional>

namespace tc {

namespace {

bool isReturn(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// Any modifier but the one the keypad's own Enter key carries.
bool hasModifier(const QKeyEvent* key) { return (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier; }

// The keys of a confirmation, on the question itself and on its buttons: Return or Enter alone is Cancel; with any
// modifier (Shift, Ctrl, Alt, Meta) it does nothing, on whichever button holds the focus; Space with any modifier
// (the keypad's included) presses no button. Space alone presses the focused button, the only key that goes ahead,
// and only once the user has moved the focus to the confirming button. The sheets also get the focus on Cancel.
class ConfirmationKeys : public QObject {
public:
    ConfirmationKeys(QDialog* dialog, std::function<void()> cancel, QWidget* focusOnShow)
        : QObject(dialog), dialog_(dialog), cancel_(std::move(cancel)), focusOnShow_(focusOnShow)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (isReturn(key)) {
                if (!hasModifier(key)) cancel();
                return true;
            }
            if (key->key() == Qt::Key_Space && key->modifiers() != Qt::NoModifier) return true;
        }
        if (event->type() == QEvent::Show && watched == dialog_ && focusOnShow_)
            focusOnShow_->setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    void cancel()
    {
        if (cancel_)
            cancel_();
        else if (dialog_)
            dialog_->reject();
    }

    QPointer<QDialog> dialog_;
    std::function<void()> cancel_;
    QPointer<QWidget> focusOnShow_;
};

// A button's text as it stands: an "&" in it would make a letter (or Space) that presses it.
QString literalText(const QString& text) { return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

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
    QPushButton* cancel = box->addButton(
        literalText(texts.cancel.isEmpty() ? L10n::string(QStringLiteral("actions.cancel")) : texts.cancel),
        QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* confirm = box->addButton(literalText(texts.confirm), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    // Enter on the confirming button does not press it: a button that is not auto-default never becomes the
    // default, and the keys below turn Enter into Cancel wherever the focus is.
    confirm->setAutoDefault(false);
    box->setDefaultButton(cancel);  // also gives it the focus
    box->setEscapeButton(cancel);
    showTextsAsPlain(box);
    QPointer<QPushButton> cancelButton(cancel);
    auto* keys = new ConfirmationKeys(
        box,
        [cancelButton] {
            if (cancelButton) cancelButton->click();
        },
        nullptr);
    for (QObject* watched : std::initializer_list<QObject*>{box, cancel, confirm}) watched->installEventFilter(keys);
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

void showTextsAsPlain(QMessageBox* box)
{
    if (!box) return;
    box->setTextFormat(Qt::PlainText);
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(label->textInteractionFlags() &
                                       ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
    }
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty()) return text;
    // A tooltip is read as markup when it looks like markup; one made of escaped text in a paragraph never is.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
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
    QPointer<DSClickable> cancelButton(cancel);
    QPointer<QDialog> guarded(sheet);
    auto* keys = new ConfirmationKeys(
        sheet,
        [cancelButton, guarded] {
            if (cancelButton)
                cancelButton->click();
            else if (guarded)
                guarded->reject();
        },
        cancel);
    sheet->installEventFilter(keys);
    if (cancel) cancel->installEventFilter(keys);
    if (confirm) {
        confirm->installEventFilter(keys);
        confirm->setProperty(kConfirmButtonProperty, true);
    }
    if (cancel) cancel->setFocus(Qt::OtherFocusReason);
}

}  // namespace tc
