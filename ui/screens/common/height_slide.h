#pragma once

// Opens and closes a part of a screen (a row's detail, a list under its header) by growing or shrinking its
// maximum height with an ease-in-out animation. At rest the part has no height cap, so it lays out exactly as
// it would without the slide; a closed part is hidden.

#include <QObject>
#include <QString>

class QVariantAnimation;
class QWidget;

namespace tc {

class HeightSlide : public QObject {
public:
    // Owned by `part`. `open`: the state it starts in, shown or hidden at once.
    HeightSlide(QWidget* part, int durationMs, const QString& name, bool open = false);

    bool isOpen() const { return open_; }
    bool isMoving() const;
    // Moves towards open or closed, over the duration when `animated`, else at once. Asking for the state it
    // is already in or moving to (a publication meanwhile) changes nothing; the other state turns it back from
    // where it is now.
    void setOpen(bool open, bool animated);
    // Jumps a running slide to its end.
    void finish();
    QVariantAnimation* animation() const { return animation_; }

private:
    int fullHeight() const;
    void settle();

    QWidget* part_;
    QVariantAnimation* animation_;
    bool open_;
};

}  // namespace tc
