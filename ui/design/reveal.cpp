#include "ui/design/reveal.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tc {

DSReveal::DSReveal(QWidget* content, QWidget* parent) : QWidget(parent), content_(content)
{
    content_->setParent(this);
    fade_ = new QGraphicsOpacityEffect(content_);
    fade_->setEnabled(false);
    content_->setGraphicsEffect(fade_);
    content_->show();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void DSReveal::setProgress(double progress)
{
    if (!std::isfinite(progress)) progress = 0;
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == progress_) return;
    progress_ = progress;
    fade_->setOpacity(progress_);
    fade_->setEnabled(progress_ < 1);
    updateGeometry();
    place();
}

double DSReveal::contentOpacity() const { return fade_->isEnabled() ? fade_->opacity() : 1.0; }

int DSReveal::contentHeight(int width) const
{
    if (content_->hasHeightForWidth() && width > 0) return std::max(0, content_->heightForWidth(width));
    return std::max(0, content_->sizeHint().height());
}

int DSReveal::revealedHeight(int width) const
{
    // progress is within 0…1 and the height is a non-negative int: the product stays in range.
    return static_cast<int>(std::lround(progress_ * contentHeight(width)));
}

QSize DSReveal::sizeHint() const
{
    const QSize hint = content_->sizeHint();
    return {hint.width(), revealedHeight(hint.width())};
}

QSize DSReveal::minimumSizeHint() const { return {content_->minimumSizeHint().width(), 0}; }

int DSReveal::heightForWidth(int width) const { return revealedHeight(width); }

bool DSReveal::event(QEvent* event)
{
    // The content's size hint changed (it has no layout of ours to tell).
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void DSReveal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void DSReveal::place()
{
    const int full = contentHeight(width());
    content_->setGeometry(0, revealedHeight(width()) - full, width(), full);
}

DSRevealAnimator::DSRevealAnimator(int durationMs, bool open, QObject* parent)
    : QObject(parent), animation_(new QVariantAnimation(this)), duration_(std::max(0, durationMs)), open_(open),
      progress_(open ? 1 : 0), shown_(open)
{
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
}

void DSRevealAnimator::setReveal(DSReveal* reveal)
{
    reveal_ = reveal;
    if (!reveal_) return;
    reveal_->setProgress(progress_);
    reveal_->setVisible(isShown());
}

void DSRevealAnimator::setDuration(int ms) { duration_ = std::max(0, ms); }

void DSRevealAnimator::setOpen(bool open, bool animated)
{
    if (open == open_ && animation_->state() == QAbstractAnimation::Stopped) return;
    open_ = open;
    const double target = open ? 1.0 : 0.0;
    animation_->stop();
    if (!animated || duration_ == 0 || progress_ == target) {
        apply(target);
        return;
    }
    animation_->setDuration(duration_);
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    apply(progress_);  // opening shows the reveal from the first frame
    animation_->start();
}

void DSRevealAnimator::finish()
{
    if (animation_->state() == QAbstractAnimation::Stopped) return;
    animation_->stop();
    apply(open_ ? 1.0 : 0.0);
}

void DSRevealAnimator::apply(double progress)
{
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : (open_ ? 1.0 : 0.0);
    const bool shown = isShown();
    if (reveal_) {
        reveal_->setProgress(progress_);
        if (reveal_->isHidden() == shown) reveal_->setVisible(shown);
    }
    if (shown != shown_) {
        shown_ = shown;
        emit shownChanged(shown);
    }
}

}  // namespace tc
