#include "ui/design/cards.h"

#include "ui/design/style/contrast.h"

#include "ui/design/painting.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tc {
namespace {

QMargins plus(const QMargins& a, int all) { return a + QMargins(all, all, all, all); }

}  // namespace

DSSignalCard::DSSignalCard(const QString& icon, const QString& title, const QString& stateLabel,
                           DSSignalStateLevel stateLevel, const QString& metric, const QString& description,
                           bool isEmphasized, std::function<void()> onTap, QWidget* parent)
    : DSClickable(parent), level_(stateLevel), emphasized_(isEmphasized), onTap_(std::move(onTap)),
      emphasisProgress_(isEmphasized ? 1.0 : 0.0), emphasisAnimation_(new QVariantAnimation(this))
{
    enableHover(150);
    setAcceptsClicks(bool(onTap_));
    if (!onTap_) setCursor(Qt::ArrowCursor);
    setShadowRoom(shadowMargins(ShadowSpec{QColor(Qt::black), 8, 0, 2}));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(plus(shadowRoom(), 12));
    box->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    const DSSignalStateLevel level = stateLevel;
    header->addWidget(new DSSymbol(
                          icon, 14, [level](const DSColors& c) { return signalStateColor(level, c); }, this),
                      0, Qt::AlignVCenter);
    header->addWidget(new DSText(title, DSFont::caption(), token(&DSColors::textSecondary), this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    badge_ = new DSBadge(stateLabel, signalBadgeVariant(stateLevel), std::nullopt, this);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    box->addLayout(header);
    box->addWidget(new DSText(metric, DSFont::subheadline(), token(&DSColors::textPrimary), this));
    description_ = new DSText(description, DSFont::small(), token(&DSColors::textTertiary), this);
    description_->setMaxLines(2);
    box->addWidget(description_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(title + QStringLiteral(", ") + stateLabel + QStringLiteral(", ") + metric + QStringLiteral(", ") +
                      description);

    emphasisAnimation_->setDuration(150);
    emphasisAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(emphasisAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        emphasisProgress_ = v.toDouble();
        update();
    });
}

void DSSignalCard::setEmphasized(bool emphasized)
{
    if (emphasized == emphasized_) return;
    emphasized_ = emphasized;
    emphasisAnimation_->stop();
    emphasisAnimation_->setStartValue(emphasisProgress_);
    emphasisAnimation_->setEndValue(emphasized ? 1.0 : 0.0);
    emphasisAnimation_->start();
}

void DSSignalCard::finishAnimations()
{
    DSClickable::finishAnimations();
    emphasisAnimation_->stop();
    emphasisProgress_ = emphasized_ ? 1.0 : 0.0;
}

void DSSignalCard::activate()
{
    if (onTap_) onTap_();
}

FrameSpec DSSignalCard::frameOf(bool hovered, bool emphasized) const
{
    const SignalCardStyle s = signalCardStyle(level_, scheme(), hovered, emphasized);
    return FrameSpec{s.background, s.stroke, s.strokeWidth, 8, s.shadow};
}

std::optional<FrameSpec> DSSignalCard::frameFor(bool hovered) const { return frameOf(hovered, false); }

void DSSignalCard::paintEvent(QPaintEvent*)
{
    FrameSpec frame = *currentFrame();
    if (emphasisProgress_ > 0) frame = mixFrames(frame, frameOf(false, true), emphasisProgress_);
    QPainter p(this);
    paintFrame(p, QRectF(frameRect()), frame);
}

DSSignalCardRow::DSSignalCardRow(const QList<QWidget*>& content, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (QWidget* w : content) row->addWidget(w, 1, Qt::AlignVCenter);
}

DSSmallBadge::DSSmallBadge(Content content, QWidget* parent) : DSWidget(parent), content_(std::move(content))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(content_(colors()).text);
}

QSize DSSmallBadge::sizeHint() const
{
    const SmallBadgeContent c = content();
    const QFontMetricsF fm(DSFont::small());
    const int side = symbolSide(10);
    const double w = side + (c.text.isEmpty() ? 0 : c.spacing + fm.horizontalAdvance(c.text));
    return QSize(int(std::ceil(w)), int(std::ceil(std::max<double>(side, fm.height()))));
}

void DSSmallBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // drawSymbol mirrors pointing symbols by it
    const SmallBadgeContent c = content();
    const int side = symbolSide(10);
    // Symbol and text in the nearest shade of the colour that reads on what the badge stands on.
    const std::vector<QColor> under = backdropsBehind(this);
    const QRectF bounds(rect());
    drawSymbol(p, c.symbol, visualRectF(layoutDirection(), bounds, QRectF(0, (height() - side) / 2.0, side, side)),
               10, readableInk(c.color, under, kLargeTextContrast));
    if (c.text.isEmpty()) return;
    const QFontMetricsF fm(DSFont::small());
    p.setFont(DSFont::small());
    p.setPen(readableInk(c.color, under, kTextContrast));
    const double x = visualX(layoutDirection(), bounds, side + c.spacing, fm.horizontalAdvance(c.text));
    p.drawText(QPointF(x, (height() - fm.height()) / 2.0 + fm.ascent()), c.text);
}

DSSmallBadge* makeTrendBadge(const Trend& trend, QWidget* parent)
{
    return new DSSmallBadge([trend](const DSColors& c) { return trendBadgeContent(trend, c); }, parent);
}

DSSmallBadge* makeBaselineBadge(BaselineIndicator indicator, QWidget* parent)
{
    return new DSSmallBadge([indicator](const DSColors& c) { return baselineBadgeContent(indicator, c); }, parent);
}

DSStatCard::DSStatCard(const QString& title, const QString& value, const std::optional<QString>& subtitle,
                       const std::optional<Trend>& trend, const std::optional<QString>& icon, StatusType status,
                       const std::optional<BaselineIndicator>& baseline, QWidget* parent)
    : DSWidget(parent), footer_(statCardFooter(baseline.has_value(), subtitle.has_value()))
{
    setShadowRoom(shadowMargins(cardShadow(ColorScheme::dark)));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(plus(shadowRoom(), 16));
    box->setSpacing(8);
    QStringList spoken{title};
    auto* header = new QHBoxLayout();
    header->addWidget(new DSText(title, DSFont::caption(), token(&DSColors::textSecondary), this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (trend) {
        header->addWidget(makeTrendBadge(*trend, this), 0, Qt::AlignVCenter);
    }
    box->addLayout(header);
    auto* valueRow = new QHBoxLayout();
    valueRow->setSpacing(8);
    if (icon) {
        symbol_ = new DSSymbol(
            *icon, 20, [status](const DSColors& c) { return statusTypeColor(status, c); }, this);
        valueRow->addWidget(symbol_, 0, Qt::AlignVCenter);
    }
    valueRow->addWidget(new DSText(value, DSFont::title(), token(&DSColors::textPrimary), this), 1, Qt::AlignVCenter);
    box->addLayout(valueRow);
    spoken << value;
    if (trend && !trend->text.isEmpty()) spoken << trend->text;
    switch (footer_) {
    case StatFooter::baseline:
        box->addWidget(makeBaselineBadge(*baseline, this));
        spoken << baselineBadgeContent(*baseline, colors()).text;
        break;
    case StatFooter::subtitle:
        subtitle_ = new DSText(*subtitle, DSFont::small(), token(&DSColors::textSecondary), this);
        subtitle_->setMaxLines(2);
        box->addWidget(subtitle_);
        spoken << *subtitle;
        break;
    case StatFooter::none: break;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

std::optional<FrameSpec> DSStatCard::frameFor(bool) const
{
    const DSColors c = colors();
    return FrameSpec{c.surface(), c.border(), 1, 8, cardShadow(scheme())};
}

}  // namespace tc
