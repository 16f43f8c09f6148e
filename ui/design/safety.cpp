#include "ui/design/safety.h"

#include "core/l10n.h"
#include "ui/design/painting.h"
#include "ui/design/style/contrast.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tc {

DSSafetyBadge::DSSafetyBadge(DSSafetyTier tier, bool compact, QWidget* parent)
    : DSWidget(parent), tier_(tier), compact_(compact)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(L10n::format(safetyTierInfo(tier, colors()).labelKey, {}));
}

void DSSafetyBadge::setTier(DSSafetyTier tier)
{
    if (tier == tier_) return;
    tier_ = tier;
    setAccessibleName(L10n::format(safetyTierInfo(tier, colors()).labelKey, {}));
    updateGeometry();
    update();
}

QString DSSafetyBadge::label() const
{
    if (compact_) return QString();
    return L10n::format(safetyTierInfo(tier_, colors()).labelKey, {});
}

QColor DSSafetyBadge::labelInk() const { return safetyBadgeInk(tier_, scheme(), backdropsBehind(this), kTextContrast); }

QColor DSSafetyBadge::symbolInk() const
{
    return safetyBadgeInk(tier_, scheme(), backdropsBehind(this), kLargeTextContrast);
}

QSize DSSafetyBadge::sizeHint() const
{
    const SafetyBadgeMetrics m = metrics();
    const int side = symbolSide(m.symbolSize);
    double w = side;
    double h = side;
    if (m.showsLabel) {
        const QFontMetricsF fm(DSFont::small());
        w += 2 + fm.horizontalAdvance(label());
        h = std::max(h, fm.height());
    }
    return QSize(int(std::ceil(w)) + 2 * m.horizontalPadding, int(std::ceil(h)) + 2 * m.verticalPadding);
}

void DSSafetyBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // drawSymbol mirrors pointing symbols by it
    p.setRenderHint(QPainter::Antialiasing);
    const SafetyBadgeMetrics m = metrics();
    const SafetyTierInfo i = info();
    p.fillPath(roundedRectPath(QRectF(rect()), m.cornerRadius), withOpacity(i.tint, m.backgroundOpacity));
    const int side = symbolSide(m.symbolSize);
    const QRectF bounds(rect());
    drawSymbol(p, i.symbol,
               visualRectF(layoutDirection(), bounds, QRectF(m.horizontalPadding, (height() - side) / 2.0, side, side)),
               m.symbolSize, symbolInk());
    if (!m.showsLabel) return;
    const QFontMetricsF fm(DSFont::small());
    p.setFont(DSFont::small());
    p.setPen(labelInk());
    const double x = visualX(layoutDirection(), bounds, m.horizontalPadding + side + 2, fm.horizontalAdvance(label()));
    p.drawText(QPointF(x, (height() - fm.height()) / 2.0 + fm.ascent()), label());
}

DSSafetyLegend::DSSafetyLegend(QWidget* parent) : DSWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 12, 12, 12);
    box->setSpacing(8);
    box->addWidget(new DSText(L10n::format(QStringLiteral("ds.safetyLevels"), {}), DSFont::caption(),
                              token(&DSColors::textSecondary), this));
    for (DSSafetyTier tier : legendTiers()) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        auto* badge = new DSSafetyBadge(tier, false, this);
        badges_.push_back(badge);
        row->addWidget(badge, 0, Qt::AlignVCenter);
        row->addWidget(new DSText(L10n::format(safetyTierInfo(tier, colors()).descriptionKey, {}), DSFont::small(),
                                  token(&DSColors::textTertiary), this),
                       1, Qt::AlignVCenter);
        box->addLayout(row);
    }
}

std::optional<FrameSpec> DSSafetyLegend::frameFor(bool) const
{
    const DSColors c = colors();
    return FrameSpec{c.surface(), c.border(), 1, 8, {}};
}

}  // namespace tc
