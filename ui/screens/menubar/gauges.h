#pragma once

// The two small gauges of the panel rows: a 54 × 5 bar and a 16 × 16 ring, both filled by a share 0...1.

#include <QColor>
#include <QWidget>

namespace tc {

class GaugeBase : public QWidget {
public:
    using QWidget::QWidget;
    void setValue(double fraction, const QColor& color, const QColor& track);
    double fraction() const { return fraction_; }  // clamped to 0...1

protected:
    double fraction_ = 0;
    QColor color_;
    QColor track_;
};

class BarGauge : public GaugeBase {
public:
    explicit BarGauge(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(54, 5); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class RingGauge : public GaugeBase {
public:
    explicit RingGauge(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tc
