#include "ui/design/badge.h"

#include "ui/design/painting.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace tc {
namespace {
constexpr double kBadgeSymbolSize = 10;
constexpr int kBadgeSpacing = 4;
}  // namespace

DSBadge::DSBadge(const QString& text, DSBadgeVariant variant, const std::optional<QString>& icon, QWidget* parent)
    : DSWidget(parent), text_(text), variant_(variant), icon_(icon)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void DSBadge::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void DSBadge::setVariant(DSBadgeVariant variant)
{
    variant_ = variant;
    update();
}

QSize DSBadge::sizeHint() const
{
    const QFontMetricsF fm(DSFont::small());
    double w = fm.horizontalAdvance(text_);
    double h = fm.height();
    if (icon_) {
        w += symbolSide(kBadgeSymbolSize) + kBadgeSpacing;
        h = std::max(h, double(symbolSide(kBadgeSymbolSize)));
    }
    return QSize(int(std::ceil(w)) + 16, int(std::ceil(h)) + 4);
}

void DSBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // drawSymbol mirrors pointing symbols by it
    p.setRenderHint(QPainter::Antialiasing);
    const BadgeStyle s = style();
    const QRectF r(rect());
    if (s.fill.alpha() > 0) p.fillPath(roundedRectPath(r, -1), s.fill);
    if (s.border) strokeRounded(p, r.adjusted(0.5, 0.5, -0.5, -0.5), -1, *s.border, 1);
    const QFontMetricsF fm(DSFont::small());
    double x = 8;
    if (icon_) {
        const int side = symbolSide(kBadgeSymbolSize);
        drawSymbol(p, *icon_, visualRectF(layoutDirection(), r, QRectF(x, (height() - side) / 2.0, side, side)),
                   kBadgeSymbolSize, s.text);
        x += side + kBadgeSpacing;
    }
    p.setFont(DSFont::small());
    p.setPen(s.text);
    const double textX = visualX(layoutDirection(), r, x, fm.horizontalAdvance(text_));
    p.drawText(QPointF(textX, (height() - fm.height()) / 2.0 + fm.ascent()), text_);
}

DSEstimatedNote::DSEstimatedNote(const QString& text, QWidget* parent) : DSWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    symbol_ = new DSSymbol(QStringLiteral("info.circle"), 9, token(&DSColors::textTertiary), this);
    text_ = new DSText(text, DSFont::system(10), token(&DSColors::textTertiary), this);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    row->addWidget(text_, 1, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(text);
}

}  // namespace tc
