#pragma once

// What went wrong with an action, shown in the screen where it was started: a warning-tinted note with what
// failed and why, kept until the user closes it or the next attempt starts.

#include "ui/screens/common/screen_frame.h"

namespace tc {

class FailureNote : public ScreenBox {
    Q_OBJECT
public:
    explicit FailureNote(QWidget* parent = nullptr);

    // Shows the note with `what` failed (one line) and `why` (may be empty).
    void showFailure(const QString& what, const QString& why);
    // Hides the note.
    void clear();

    QString what() const;
    QString why() const;
    ScreenBox* closeButton() const { return close_; }

private:
    DSText* what_;
    DSText* why_;
    ScreenBox* close_;
};

}  // namespace tc
