#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tc {

// A container that shows its one content widget revealed from the top edge. At progress p (0…1) it is
// p times the content's height tall, the content sits so that its bottom edge meets the container's
// (it slides in from above the top edge) and is drawn at opacity p. At 1 the content is shown as is.
class DSReveal : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content` (which may not be null).
    explicit DSReveal(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    double progress() const { return progress_; }
    // Sets the progress, clamped to 0…1 (a non-finite value counts as 0), and lays out again.
    void setProgress(double progress);
    // The opacity the content is drawn at now (1 when no fade is in force).
    double contentOpacity() const;
    // The content's vertical offset inside the container (0 when fully revealed, negative while sliding).
    int contentOffset() const { return content_->y(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // p times the content's height at that width, rounded.
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight(int width) const;
    int revealedHeight(int width) const;
    void place();

    QWidget* content_;
    QGraphicsOpacityEffect* fade_;
    double progress_ = 1;
};

// Opens and closes a DSReveal with an ease-in-out animation of the given duration. While open, or
// while the closing animation still runs, the reveal is visible; once fully closed it is hidden. A
// duration of 0 (or an unanimated change) jumps to the end state at once. The reveal may be replaced
// (for example when a screen rebuilds) and takes over the current progress.
class DSRevealAnimator : public QObject {
    Q_OBJECT
public:
    DSRevealAnimator(int durationMs, bool open, QObject* parent = nullptr);

    // Attaches a reveal (or none) and brings it to the current progress and visibility.
    void setReveal(DSReveal* reveal);
    DSReveal* reveal() const { return reveal_; }
    void setDuration(int ms);
    int duration() const { return duration_; }

    // The target state: true once opening was asked, even while the animation still runs.
    bool isOpen() const { return open_; }
    // True while the reveal is visible (open, or still closing).
    bool isShown() const { return open_ || progress_ > 0; }
    double progress() const { return progress_; }
    // Moves towards open or closed; animated when `animated` and the duration is above 0, else at once.
    void setOpen(bool open, bool animated);
    // Jumps a running animation to its end.
    void finish();
    // The animation (for tests that drive it with setCurrentTime).
    QVariantAnimation* animation() const { return animation_; }

signals:
    // The reveal became visible or hidden.
    void shownChanged(bool shown);

private:
    void apply(double progress);

    QVariantAnimation* animation_;
    QPointer<DSReveal> reveal_;
    int duration_;
    bool open_;
    double progress_;
    bool shown_;
};

}  // namespace tc
