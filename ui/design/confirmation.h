#pragma once

// The question asked before something is removed, moved to the Trash, reset or quit. Every such question of
// every screen is made here, shows its texts as plain text (a file's name is never read as markup or a link), so they all behave alike from the keyboard: Cancel is the default button and the
// Escape button and holds the focus when the question opens, so Enter and Escape both leave everything as it
// was. Only a click on the confirming button (or Space alone once the user has moved the focus to it) goes ahead;
// Return and Enter never do, wherever the focus is and whatever modifier is held (alone they press Cancel, with
// Shift, Ctrl, Alt or Meta they do nothing), and Space with any modifier presses no button.

#include <QString>

#include <functional>

class QDialog;
class QMessageBox;
class QObject;
class QWidget;

namespace tc {

class DSClickable;

struct DSConfirmationTexts {
    QString title;    // also the window title
    QString message;  // the informative text under the title; may be empty
    QString confirm;  // the confirming (destructive) button
    QString cancel;   // empty: the text of "actions.cancel"
};

// Every dialog made or guarded here carries this dynamic property (true), so a test can find them all.
inline constexpr const char* kConfirmationProperty = "tcConfirmation";
// The confirming button of a guarded sheet carries this one (a question's is the button named "confirm").
inline constexpr const char* kConfirmButtonProperty = "tcConfirmButton";

// A window-modal warning over `parent` named `objectName`, with the buttons "confirm" and "cancel", not yet
// shown. It deletes itself once closed (after its finished() signal).
QMessageBox* makeConfirmation(QWidget* parent, const QString& objectName, const DSConfirmationTexts& texts);

// Makes the confirmation and opens it. `answer(true)` when it was closed with the confirming button,
// `answer(false)` for any other way of closing it; no answer once `context` is gone.
QMessageBox* openConfirmation(QWidget* parent, const QString& objectName, const DSConfirmationTexts& texts,
                              QObject* context, std::function<void(bool confirmed)> answer);

// Every text of `box` shown as it stands: its title, text and informative text are plain text (a name such as
// "<b>z</b>" shows its brackets), and no link in them is live. Call once the texts are set; the texts set later
// keep the form. makeConfirmation does it itself; every other message box of the program calls it.
void showTextsAsPlain(QMessageBox* box);

// A tooltip that shows `text` as it stands, whatever markup it holds (a path, a program's reason).
QString plainToolTip(const QString& text);

// True when `box` (made by makeConfirmation) was closed with its confirming button.
bool isConfirmed(const QMessageBox* box);

// A confirmation sheet built from design-system buttons (the pre-flight sheet, the clean-all sheet): the keys of a
// question (above) on the sheet and both buttons, Escape rejects the sheet, and `cancel` takes the focus when the
// sheet is shown. Call before the sheet is opened.
void guardConfirmationSheet(QDialog* sheet, DSClickable* cancel, DSClickable* confirm);

}  // namespace tc
