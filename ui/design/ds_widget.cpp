#include "ui/design/ds_widget.h"

#include "ui/design/style/contrast.h"

#include "ui/design/painting.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace tc {

ColorRole token(const QColor& (DSColors::*getter)() const)
{
    return [getter](const DSColors& c) { return (c.*getter)(); };
}

ColorRole tokenAt(const QColor& (DSColors::*getter)() const, double opacity)
{
    return [getter, opacity](const DSColors& c) { return withOpacity((c.*getter)(), opacity); };
}

ColorRole fixedColor(const QColor& color)
{
    return [color](const DSColors&) { return color; };
}

DSWidget::DSWidget(QWidget* parent) : QWidget(parent)
{
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, [this] { appearanceChanged(); });
}

void DSWidget::enableHover(int animationMs)
{
    hoverEnabled_ = true;
    setAttribute(Qt::WA_Hover);
    if (animationMs > 0 && !hoverAnimation_) {
        hoverAnimation_ = new QVariantAnimation(this);
        hoverAnimation_->setDuration(animationMs);
        hoverAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
        connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            hoverProgress_ = v.toDouble();
            update();
        });
    }
}

void DSWidget::setHovered(bool hovered)
{
    if (!hoverEnabled_ || hovered == hovered_) return;
    hovered_ = hovered;
    const double target = hovered ? 1.0 : 0.0;
    if (hoverAnimation_) {
        hoverAnimation_->stop();
        hoverAnimation_->setStartValue(hoverProgress_);
        hoverAnimation_->setEndValue(target);
        hoverAnimation_->start();
    } else {
        hoverProgress_ = target;
    }
    hoverChanged(hovered);
    update();
}

void DSWidget::finishAnimations()
{
    if (hoverAnimation_ && hoverAnimation_->state() == QAbstractAnimation::Running) {
        hoverAnimation_->stop();
    }
    hoverProgress_ = hovered_ ? 1.0 : 0.0;
    update();
}

std::optional<FrameSpec> DSWidget::frameFor(bool) const { return std::nullopt; }

std::optional<FrameSpec> DSWidget::currentFrame() const
{
    const auto rest = frameFor(false);
    if (!rest) return std::nullopt;
    const double t = hoverProgress_;
    if (t <= 0) return rest;
    const auto hot = frameFor(true);
    if (!hot) return rest;
    return mixFrames(*rest, *hot, t);
}

std::vector<QColor> backdropsBehind(const QWidget* widget)
{
    std::vector<QColor> layers;  // nearest first
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const auto* ds = qobject_cast<const DSWidget*>(w);
        const std::optional<FrameSpec> frame = ds ? ds->currentFrame() : std::nullopt;
        if (!frame || frame->fill.alpha() == 0) continue;
        layers.push_back(frame->fill);
        if (frame->fill.alpha() == 255) break;
    }
    const auto over = [&layers](QColor base) {
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) base = composite(*it, base);
        return base;
    };
    if (!layers.empty() && layers.back().alpha() == 255) return {over(layers.back())};
    std::vector<QColor> out;
    for (const QColor& page : pageBackdrops(DSAppearance::shared().colors())) out.push_back(over(page));
    return out;
}

double DSWidget::focusRingRadius() const
{
    const auto frame = frameFor(false);
    return frame ? frame->radius : 6.0;
}

void DSWidget::paintEvent(QPaintEvent*)
{
    const auto frame = currentFrame();
    if (!frame) return;
    QPainter p(this);
    paintFrame(p, QRectF(frameRect()), *frame);
}

void DSWidget::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void DSWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

DSClickable::DSClickable(QWidget* parent) : DSWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void DSClickable::click()
{
    if (!acceptsClicks_) return;
    activate();
    emit clicked();
}

void DSClickable::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    DSWidget::mousePressEvent(event);
}

void DSClickable::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        if (rect().contains(event->position().toPoint())) click();
        return;
    }
    DSWidget::mouseReleaseEvent(event);
}

void DSClickable::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        event->accept();
        return;
    }
    DSWidget::keyPressEvent(event);
}

FrameSpec mixFrames(const FrameSpec& a, const FrameSpec& b, double t)
{
    FrameSpec m = t >= 0.5 ? b : a;
    m.fill = mixColors(a.fill, b.fill, t);
    if (a.border || b.border) {
        const QColor ca = a.border.value_or(QColor(Qt::transparent));
        const QColor cb = b.border.value_or(QColor(Qt::transparent));
        m.border = mixColors(ca, cb, t);
    }
    m.borderWidth = a.borderWidth + (b.borderWidth - a.borderWidth) * t;
    m.shadow.color = mixColors(a.shadow.color, b.shadow.color, t);
    m.shadow.radius = a.shadow.radius + (b.shadow.radius - a.shadow.radius) * t;
    m.shadow.dx = a.shadow.dx + (b.shadow.dx - a.shadow.dx) * t;
    m.shadow.dy = a.shadow.dy + (b.shadow.dy - a.shadow.dy) * t;
    return m;
}

void paintFrame(QPainter& p, const QRectF& rect, const FrameSpec& f)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A shadow falls outside its shape only: under a partly transparent fill it would darken what the fill's
    // texts are drawn on.
    if (f.fill.alpha() < 255 && f.shadow.isVisible()) {
        const QMargins room = shadowMargins(f.shadow) + QMargins(4, 4, 4, 4);
        QPainterPath outside;
        outside.addRect(rect.marginsAdded(QMarginsF(room)));
        p.save();
        p.setClipPath(outside.subtracted(roundedRectPath(rect, f.radius)), Qt::IntersectClip);
        paintShadow(p, rect, f.radius < 0 ? rect.height() / 2.0 : f.radius, f.shadow);
        p.restore();
    } else {
        paintShadow(p, rect, f.radius < 0 ? rect.height() / 2.0 : f.radius, f.shadow);
    }
    if (f.fill.alpha() > 0) p.fillPath(roundedRectPath(rect, f.radius), f.fill);
    // The stroke keeps inside the widget: its outline is inset by half its width.
    const double h = f.borderWidth / 2.0;
    if (f.border)
        strokeRounded(p, rect.adjusted(h, h, -h, -h), f.radius < 0 ? -1 : std::max(0.0, f.radius - h), *f.border,
                      f.borderWidth);
}

DSBox::DSBox(ColorRole fill, std::optional<ColorRole> border, double radius, QWidget* parent)
    : DSWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius)
{}

std::optional<FrameSpec> DSBox::frameFor(bool) const
{
    const DSColors c = colors();
    FrameSpec f{fill_(c), std::nullopt, 1, radius_, {}};
    if (border_) f.border = (*border_)(c);
    return f;
}

}  // namespace tc
