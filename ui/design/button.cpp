#include "ui/design/button.h"

#include "ui/design/painting.h"
#include "ui/design/primitives.h"
#include "ui/design/style/contrast.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tc {

DSButton::DSButton(const QString& title, const std::optional<QString>& icon, DSButtonVariant variant, DSButtonSize size,
                   std::function<void()> action, QWidget* parent)
    : DSClickable(parent), title_(title), icon_(icon), variant_(variant), size_(size), action_(std::move(action)),
      spinnerTimer_(new QTimer(this))
{
    enableHover(150);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title_);
    spinnerTimer_->setInterval(80);
    connect(spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerPhase_ = (spinnerPhase_ + 1) % 8;
        update();
    });
}

void DSButton::syncState()
{
    setAcceptsClicks(!(disabled_ || loading_));
    if (loading_)
        spinnerTimer_->start();
    else
        spinnerTimer_->stop();
    updateGeometry();
    update();
}

void DSButton::setDisabledState(bool disabled)
{
    disabled_ = disabled;
    syncState();
}

void DSButton::setTitle(const QString& title)
{
    if (title == title_) return;
    title_ = title;
    setAccessibleName(title_);
    updateGeometry();
    update();
}

void DSButton::setLoading(bool loading)
{
    loading_ = loading;
    syncState();
}

ButtonStyle DSButton::currentStyle() const
{
    return buttonStyle(variant_, scheme(), ButtonState{isHovered(), disabled_, loading_});
}

QColor DSButton::paintedColor() const
{
    const ButtonStyle rest = buttonStyle(variant_, scheme(), ButtonState{false, disabled_, loading_});
    const ButtonStyle hot = buttonStyle(variant_, scheme(), ButtonState{true, disabled_, loading_});
    const QColor fill = mixColors(rest.fill, hot.fill, hoverProgress());
    std::vector<QColor> behind = backdropsBehind(this);
    for (QColor& b : behind) b = composite(fill, b);
    const auto worst = [&behind](const QColor& ink) {
        double w = 21;
        for (const QColor& b : behind) w = std::min(w, contrastRatio(ink, b));
        return w;
    };
    const QColor ink = worst(hot.text) > worst(rest.text) ? hot.text : rest.text;
    const ButtonMetrics m = buttonMetrics(size_);
    return readableInk(ink, behind, m.showsTitle ? textContrastBound(m.titleFont) : kLargeTextContrast);
}

void DSButton::activate()
{
    if (action_) action_();
}

QSize DSButton::sizeHint() const
{
    const ButtonMetrics m = buttonMetrics(size_);
    double w = 0;
    bool hasFirst = false;
    if (loading_) {
        w += m.spinnerSide;
        hasFirst = true;
    } else if (icon_) {
        w += symbolSide(m.symbolSize);
        hasFirst = true;
    }
    if (m.showsTitle) {
        if (hasFirst) w += 8;
        w += QFontMetricsF(m.titleFont).horizontalAdvance(title_);
    }
    return QSize(int(std::ceil(w)) + 2 * m.horizontalInset, m.height);
}

void DSButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // drawSymbol mirrors pointing symbols by it
    p.setRenderHint(QPainter::Antialiasing);
    const ButtonMetrics m = buttonMetrics(size_);
    const ButtonStyle rest = buttonStyle(variant_, scheme(), ButtonState{false, disabled_, loading_});
    const ButtonStyle hot = buttonStyle(variant_, scheme(), ButtonState{true, disabled_, loading_});
    const QColor fill = mixColors(rest.fill, hot.fill, hoverProgress());
    const QColor ink = paintedColor();
    p.setOpacity(rest.opacity);
    const QRectF r(rect());
    if (fill.alpha() > 0) p.fillPath(roundedRectPath(r, 6), fill);
    if (rest.border) strokeRounded(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, *rest.border, 1);

    const QFontMetricsF fm(m.titleFont);
    const double contentWidth = sizeHint().width() - 2 * m.horizontalInset;
    double x = (width() - contentWidth) / 2.0;
    const double cy = height() / 2.0;
    bool hasFirst = false;
    if (loading_) {
        DSSpinner::paintSpinner(
            p, visualRectF(layoutDirection(), r, QRectF(x, cy - m.spinnerSide / 2.0, m.spinnerSide, m.spinnerSide)),
            m.spinnerScale, ink, spinnerPhase_);
        x += m.spinnerSide;
        hasFirst = true;
    } else if (icon_) {
        const int side = symbolSide(m.symbolSize);
        drawSymbol(p, *icon_, visualRectF(layoutDirection(), r, QRectF(x, cy - side / 2.0, side, side)), m.symbolSize,
                   ink);
        x += side;
        hasFirst = true;
    }
    if (m.showsTitle) {
        if (hasFirst) x += 8;
        p.setFont(m.titleFont);
        p.setPen(ink);
        // Icon first, then the title, from the leading edge: mirrored in a right-to-left layout.
        const double textX = visualX(layoutDirection(), r, x, fm.horizontalAdvance(title_));
        p.drawText(QPointF(textX, cy - fm.height() / 2.0 + fm.ascent()), title_);
    }
}

}  // namespace tc
