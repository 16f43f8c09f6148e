#include "ui/screens/common/height_slide.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace tc {

HeightSlide::HeightSlide(QWidget* part, int durationMs, const QString& name, bool open)
    : QObject(part), part_(part), animation_(new QVariantAnimation(this)), open_(open)
{
    animation_->setObjectName(name);
    animation_->setDuration(std::max(0, durationMs));
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { part_->setMaximumHeight(value.toInt()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] { settle(); });
    part_->setVisible(open_);
}

bool HeightSlide::isMoving() const { return animation_->state() == QAbstractAnimation::Running; }

void HeightSlide::setOpen(bool open, bool animated)
{
    if (open == open_) return;
    open_ = open;
    const int from = part_->isHidden() ? 0 : isMoving() ? part_->maximumHeight() : part_->height();
    animation_->stop();
    if (!animated || animation_->duration() == 0) {
        settle();
        return;
    }
    part_->setMaximumHeight(from);
    part_->setVisible(true);
    animation_->setStartValue(from);
    animation_->setEndValue(open ? fullHeight() : 0);
    animation_->start();
}

void HeightSlide::finish()
{
    if (!isMoving()) return;
    animation_->stop();
    settle();
}

int HeightSlide::fullHeight() const
{
    const QWidget* parent = part_->parentWidget();
    const int width = parent ? parent->width() : part_->width();
    const int height =
        part_->hasHeightForWidth() && width > 0 ? part_->heightForWidth(width) : part_->sizeHint().height();
    return std::max(height, 0);
}

void HeightSlide::settle()
{
    part_->setMaximumHeight(QWIDGETSIZE_MAX);
    part_->setVisible(open_);
}

}  // namespace tc
