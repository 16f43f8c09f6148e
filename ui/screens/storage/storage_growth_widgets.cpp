// The growth screen's gauge and chart legend, and the colours its rows and cards pick by name.

#include "ui/screens/storage/storage_growth_rows.h"

#include "ui/design/painting.h"

#include <QStyle>

namespace tc {

using namespace growth;

namespace growth {

ColorRole tokenNamed(const QString& name)
{
    if (name == QLatin1String("success")) return token(&DSColors::success);
    if (name == QLatin1String("warning")) return token(&DSColors::warning);
    if (name == QLatin1String("error")) return token(&DSColors::error);
    return token(&DSColors::textSecondary);
}

// The standard colour names of the growth categories.
QColor categoryColor(const QString& name, const DSColors& c)
{
    if (name == QLatin1String("blue")) return QColor(0x1E, 0x88, 0xE5);
    if (name == QLatin1String("orange")) return QColor(0xFB, 0x8C, 0x00);
    if (name == QLatin1String("purple")) return QColor(0x8E, 0x24, 0xAA);
    if (name == QLatin1String("green")) return QColor(0x43, 0xA0, 0x47);
    if (name == QLatin1String("gray")) return QColor(0x75, 0x75, 0x75);
    return c.textSecondary();
}

QPushButton* glyphButton(const QString& glyph, const QString& tip, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(glyph, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedWidth(26);
    return b;
}

}  // namespace growth

// ---- StorageGauge ----

StorageGauge::StorageGauge(QWidget* parent) : DSWidget(parent) { setFixedSize(100, 100); }

void StorageGauge::setUsedPercent(double usedPercent)
{
    usedPercent_ = usedPercent;
    update();
}

void StorageGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DSColors c = colors();
    const QRectF ring = QRectF(rect()).adjusted(5, 5, -5, -5);
    QPen track(c.surfaceSecondary(), 10, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(track);
    p.drawEllipse(ring);
    const double fill = gaugeFill(usedPercent_);
    if (fill > 0) {
        QPen arc(tokenNamed(gaugeColor(usedPercent_))(c), 10, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        p.setPen(arc);
        // From the top, clockwise (counter-clockwise in a right-to-left layout).
        p.drawArc(ring, 90 * 16, ringFillSpan(layoutDirection(), fill));
    }
    QFont number = DSFont::system(24, QFont::Bold);
    p.setFont(number);
    p.setPen(c.textPrimary());
    const QFontMetrics fm(number);
    const QFontMetrics sm(DSFont::small());
    const int block = fm.height() + 2 + sm.height();
    const int top = (height() - block) / 2;
    p.drawText(QRect(0, top, width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, gaugeNumber(usedPercent_));
    p.setFont(DSFont::small());
    p.setPen(c.textSecondary());
    p.drawText(QRect(0, top + fm.height() + 2, width(), sm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("%"));
}

// ---- LegendItem ----

LegendItem::LegendItem(ColorRole color, QString label, bool dashed, QWidget* parent)
    : DSWidget(parent), color_(std::move(color)), label_(std::move(label)), dashed_(dashed)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LegendItem::setLabel(const QString& label)
{
    label_ = label;
    updateGeometry();
    update();
}

QSize LegendItem::sizeHint() const
{
    const QFontMetrics fm(DSFont::system(10));
    return {(dashed_ ? 12 : 8) + 4 + fm.horizontalAdvance(label_) + 2, std::max(fm.height(), 8)};
}

void LegendItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = color_(colors());
    const double mid = height() / 2.0;
    // Mark then label from the leading edge: mirrored in a right-to-left layout.
    const Qt::LayoutDirection dir = layoutDirection();
    const QRectF all(rect());
    int x = 0;
    if (dashed_) {
        p.fillRect(visualRectF(dir, all, QRectF(0, mid - 1, 12, 2)), color);
        p.fillRect(visualRectF(dir, all, QRectF(4, mid - 1, 4, 2)), Qt::white);
        x = 12;
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(visualRectF(dir, all, QRectF(0, mid - 4, 8, 8)));
        x = 8;
    }
    p.setFont(DSFont::system(10));
    p.setPen(color);
    p.drawText(QStyle::visualRect(dir, rect(), QRect(x + 4, 0, width() - x - 4, height())),
               QStyle::visualAlignment(dir, Qt::AlignLeft) | Qt::AlignVCenter | Qt::AlignAbsolute, label_);
}

}  // namespace tc
