#include "ui/screens/menubar/gauges.h"

#include "ui/design/painting.h"

#include "ui/screens/menubar/menubar_model.h"

#include <QPainter>

namespace tc {

void GaugeBase::setValue(double fraction, const QColor& color, const QColor& track)
{
    fraction_ = menubar::clampedFraction(fraction);
    color_ = color;
    track_ = track;
    update();
}

BarGauge::BarGauge(QWidget* parent) : GaugeBase(parent) { setFixedSize(54, 5); }

void BarGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(track_);
    p.drawRoundedRect(QRectF(0, 0, 54, 5), 2.5, 2.5);
    if (fraction_ > 0) {
        p.setBrush(color_);
        // Fills from the leading edge: from the right in a right-to-left layout.
        p.drawRoundedRect(visualRectF(layoutDirection(), QRectF(0, 0, 54, 5), QRectF(0, 0, 54 * fraction_, 5)), 2.5,
                          2.5);
    }
}

RingGauge::RingGauge(QWidget* parent) : GaugeBase(parent) { setFixedSize(16, 16); }

void RingGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(1.25, 1.25, 13.5, 13.5);
    QPen track(track_, 2.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(track);
    p.drawEllipse(circle);
    if (fraction_ > 0) {
        QPen fill(color_, 2.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(fill);
        // From the top, clockwise (counter-clockwise in a right-to-left layout).
        p.drawArc(circle, 90 * 16, ringFillSpan(layoutDirection(), fraction_));
    }
}

}  // namespace tc
