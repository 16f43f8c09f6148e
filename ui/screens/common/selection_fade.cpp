#include "ui/screens/common/selection_fade.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tc {

SelectionFade::SelectionFade(int durationMs, QObject* parent) : QObject(parent), animation_(new QVariantAnimation(this))
{
    animation_->setObjectName(QStringLiteral("selectionFade"));
    animation_->setDuration(std::max(0, durationMs));
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double p = value.toDouble();
        progress_ = std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 1.0;
        emit changed();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        from_.clear();
        progress_ = 1;
        emit changed();
    });
}

double SelectionFade::weight(const QString& key) const
{
    const auto it = from_.find(key);
    const double from = it == from_.end() ? 0.0 : it->second;
    const double to = !selected_.isEmpty() && key == selected_ ? 1.0 : 0.0;
    return from + (to - from) * progress_;
}

bool SelectionFade::isRunning() const { return animation_->state() == QAbstractAnimation::Running; }

void SelectionFade::select(const QString& key, bool animated)
{
    if (key == selected_) return;
    if (!animated || animation_->duration() == 0 || selected_.isEmpty()) {
        animation_->stop();
        from_.clear();
        selected_ = key;
        progress_ = 1;
        emit changed();
        return;
    }
    // Start from what is drawn now: the keys of the fade in progress and the one selected until now.
    std::map<QString, double> now;
    for (const auto& [k, w] : from_) now[k] = weight(k);
    now[selected_] = weight(selected_);
    animation_->stop();
    from_ = std::move(now);
    selected_ = key;
    progress_ = 0;
    animation_->start();
    emit changed();
}

void SelectionFade::finish()
{
    if (!isRunning()) return;
    animation_->stop();
    from_.clear();
    progress_ = 1;
    emit changed();
}

}  // namespace tc
