#include "ui/screens/onboarding/onboarding_cards.h"

#include "ui/design/style/contrast.h"

#include "core/l10n.h"
#include "ui/design/painting.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tc::onboarding {

namespace {

QEasingCurve curveOf(Curve curve)
{
    return curve == Curve::easeInOut ? QEasingCurve(QEasingCurve::InOutQuad) : QEasingCurve(QEasingCurve::OutCubic);
}

QColor hex(const char* text) { return QColor(QString::fromLatin1("#") + QLatin1String(text)); }

QColor white(double opacity) { return withOpacity(DSColors::white(), opacity); }

// Lines of `text` wrapped at `width`, at most `maxLines` (0: all); the last kept line is elided when cut.
struct WrappedText {
    std::vector<QString> lines;
    double lineHeight = 0;
    double height() const { return lines.size() * lineHeight; }
};

WrappedText wrap(const QString& text, const QFont& font, double width, int maxLines = 0)
{
    WrappedText out;
    const QFontMetricsF metrics(font);
    out.lineHeight = metrics.lineSpacing();
    if (text.isEmpty()) return out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> ranges;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        ranges.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (maxLines > 0 && int(i) == maxLines - 1 && ranges.size() > std::size_t(maxLines)) {
            out.lines.push_back(metrics.elidedText(text.mid(ranges[i].first), Qt::ElideRight, width));
            break;
        }
        out.lines.push_back(text.mid(ranges[i].first, ranges[i].second).trimmed());
    }
    return out;
}

// Draws wrapped lines from `top`, aligned in [left, left + width]; answers the height used.
double drawLines(QPainter& p, const WrappedText& text, const QFont& font, const QColor& color, double left, double top,
                 double width, Qt::Alignment alignment)
{
    p.setFont(font);
    p.setPen(color);
    double y = top;
    for (const QString& line : text.lines) {
        p.drawText(QRectF(left, y, width, text.lineHeight), int(alignment | Qt::AlignVCenter), line);
        y += text.lineHeight;
    }
    return y - top;
}

// The room a widget keeps around its frame: the shadow's reach, the growth of its largest scale and its
// largest vertical movement.
QMargins roomFor(const ShadowSpec& shadow, const QSize& frame, double scale, int offsetDown, int offsetUp)
{
    const QMargins s = shadowMargins(shadow);
    const int growX = int(std::ceil(frame.width() * (scale - 1) / 2)) + 1;
    const int growY = int(std::ceil(frame.height() * (scale - 1) / 2)) + 1;
    return QMargins(std::max(s.left(), growX), std::max(s.top(), growY + offsetUp), std::max(s.right(), growX),
                    std::max(s.bottom(), growY + offsetDown));
}

// The application's symbol: the same file is installed as its icon in the hicolor theme.
const char* kIconResource = ":/onboarding/com.morvavandel.TesmirControl.svg";

}  // namespace

QPixmap applicationIcon(int side, qreal dpr)
{
    const QString key = QStringLiteral("tc-app-icon-%1-%2").arg(side).arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer{QString::fromLatin1(kIconResource)};
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, side * dpr, side * dpr));
    p.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// ---- Tween ----

Tween::Tween(double value, std::function<void()> onChange, QObject* parent)
    : QObject(parent), animation_(new QVariantAnimation(this)), onChange_(std::move(onChange)), value_(value),
      target_(value)
{
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { set(v.toDouble()); });
}

void Tween::set(double value)
{
    value_ = value;
    if (onChange_) onChange_();
}

void Tween::animateTo(double target, Animation animation)
{
    animation_->stop();
    target_ = target;
    if (animation.curve == Curve::none || animation.durationMs <= 0 || value_ == target) {
        set(target);
        return;
    }
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->setDuration(animation.durationMs);
    animation_->setEasingCurve(curveOf(animation.curve));
    animation_->start();
}

void Tween::finish()
{
    if (animation_->state() == QAbstractAnimation::Running) {
        animation_->stop();
        set(target_);
    }
}

bool Tween::isRunning() const { return animation_->state() == QAbstractAnimation::Running; }

// ---- Gradient cards ----

const GradientCardMetrics& heroCardMetrics()
{
    static const GradientCardMetrics m{14, 48, 6, 28, 17, 0.85, 180, 48, 28, 16, 0.20, 0.05, 0.35, 24, 8, 1.01, 15, 0};
    return m;
}

const GradientCardMetrics& secondaryCardMetrics()
{
    // The subtitle at 0.9: at 0.75 its 11 px did not read on any colour of the cards.
    static const GradientCardMetrics m{10, 24, 4, 14, 11, 0.9, 110, 24, 18, 12, 0.12, 0.03, 0.20, 12, 4, 1.025, 10, 2};
    return m;
}

const std::vector<GuideCard>& guideCards()
{
    const auto hex = [](const char* h, double opacity) {
        return withOpacity(QColor(QString::fromLatin1("#") + QLatin1String(h)), opacity);
    };
    // The feature cards keep their hues (slate, orange, green) in the deep shades that white text reads on; the
    // light ends of before (90A4AE, FFB74D, 4ADE80) gave white 11 px text 2:1 to 3:1.
    static const std::vector<GuideCard> cards = {
        {"waveform.path.ecg", "onboarding.heroCardTitle", "onboarding.heroCardSubtitle", hex("0D47A1", 1),
         hex("1565C0", 1), "heroCard", true},
        {"externaldrive.fill", "onboarding.freeSpaceTitle", "onboarding.freeSpaceSubtitle", hex("37474F", 0.92),
         hex("455A64", 0.92), "freeSpaceCard", false},
        {"lightbulb.fill", "onboarding.smartFixesTitle", "onboarding.smartFixesSubtitle", hex("8A3000", 0.92),
         hex("A33C00", 0.92), "smartFixesCard", false},
        {"lock.shield.fill", "onboarding.privateTitle", "onboarding.privateSubtitle", hex("14532D", 0.92),
         hex("166534", 0.92), "privateCard", false},
    };
    return cards;
}

double worstTextContrast(const GradientCardContent& content, const GradientCardMetrics& metrics, const QColor& page)
{
    double worst = 21;
    for (int i = 0; i <= 10; ++i) {
        const double t = i / 10.0;
        const QColor& a = content.gradientStart;
        const QColor& b = content.gradientEnd;
        const QColor at = QColor::fromRgbF(
            float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
        const QColor fill = composite(at, page);
        worst = std::min({worst, contrastRatio(DSColors::white(), fill),
                          contrastRatio(withOpacity(DSColors::white(), metrics.subtitleOpacity), fill)});
    }
    return worst;
}

GradientCard::GradientCard(GradientCardContent content, const GradientCardMetrics& metrics, QWidget* parent)
    : DSWidget(parent), content_(std::move(content)), metrics_(metrics)
{
    const ShadowSpec shadow{withOpacity(content_.gradientStart, metrics_.shadowOpacity), double(metrics_.shadowRadius),
                            0, double(metrics_.shadowY)};
    // Room for the shadow, the hover growth (of a card up to 900 wide) and the lowered position.
    room_ = roomFor(shadow, QSize(900, frameHeight()), metrics_.hoverScale, metrics_.hiddenOffset, 0);
    reveal_ = new Tween(
        0, [this] { update(); }, this);
    hover_ = new Tween(
        0, [this] { update(); }, this);
    enableHover(0);
    setAttribute(Qt::WA_TranslucentBackground);
}

void GradientCard::setAnimated(bool animated, Animation animation)
{
    animated_ = animated;
    reveal_->animateTo(animated ? 1 : 0, animation);
}

double GradientCard::currentScale() const { return 1 + (metrics_.hoverScale - 1) * hover_->value(); }

double GradientCard::currentOffset() const { return (1 - reveal_->value()) * metrics_.hiddenOffset; }

void GradientCard::finishAnimations()
{
    reveal_->finish();
    hover_->finish();
}

QSize GradientCard::sizeHint() const { return QSize(300, frameHeight() + room_.top() + room_.bottom()); }

void GradientCard::hoverChanged(bool hovered) { hover_->animateTo(hovered ? 1 : 0, {Curve::easeOut, 200}); }

void GradientCard::paintEvent(QPaintEvent*)
{
    if (reveal_->value() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(std::clamp(reveal_->value(), 0.0, 1.0));
    const QRectF card = QRectF(cardRect());
    p.translate(0, currentOffset());
    const double scale = currentScale();
    p.translate(card.center());
    p.scale(scale, scale);
    p.translate(-card.center());

    const GradientCardMetrics& m = metrics_;
    paintShadow(
        p, card, m.radius,
        ShadowSpec{withOpacity(content_.gradientStart, m.shadowOpacity), double(m.shadowRadius), 0, double(m.shadowY)});
    const QPainterPath shape = roundedRectPath(card, m.radius);
    p.save();
    p.setClipPath(shape);
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, content_.gradientStart);
    fill.setColorAt(1, content_.gradientEnd);
    p.fillPath(shape, fill);
    QLinearGradient stroke(card.topLeft(), card.bottomRight());
    stroke.setColorAt(0, white(m.strokeStart));
    stroke.setColorAt(1, white(m.strokeEnd));
    p.setPen(QPen(QBrush(stroke), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // Contents: symbol, then title and subtitle, kept at the top of the fixed height.
    const double left = card.left() + m.horizontalPadding;
    const double width = card.width() - 2 * m.horizontalPadding;
    double y = card.top() + m.verticalPadding;
    const double side = symbolSide(m.symbolSize);
    // The symbol at the leading edge; the lines' Left alignment the painter mirrors itself.
    drawSymbol(p, content_.icon, visualRectF(layoutDirection(), card, QRectF(left, y, side, side)), m.symbolSize,
               white(0.95));
    y += side + m.stackSpacing;
    const QFont titleFont = DSFont::system(m.titleSize, QFont::Bold);
    const WrappedText title = wrap(content_.title, titleFont, width);
    y += drawLines(p, title, titleFont, DSColors::white(), left, y, width, Qt::AlignLeft);
    y += m.textSpacing;
    const QFont subtitleFont = DSFont::system(m.subtitleSize);
    const WrappedText subtitle = wrap(content_.subtitle, subtitleFont, width, m.subtitleMaxLines);
    drawLines(p, subtitle, subtitleFont, white(m.subtitleOpacity), left, y, width, Qt::AlignLeft);
    p.restore();
}

HeroCardLarge::HeroCardLarge(GradientCardContent content, QWidget* parent)
    : GradientCard(std::move(content), heroCardMetrics(), parent)
{}

SecondaryCard::SecondaryCard(GradientCardContent content, QWidget* parent)
    : GradientCard(std::move(content), secondaryCardMetrics(), parent)
{}

// ---- Feature row ----

OnboardingFeatureRow::OnboardingFeatureRow(const QString& icon, const QString& title, const QString& subtitle,
                                           QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* symbol = new DSSymbol(icon, 16, token(&DSColors::textPrimary), this);
    symbol->setFrameSide(28);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* titleText = new DSText(title, DSFont::system(14, QFont::DemiBold), token(&DSColors::textPrimary), this);
    titleText->setObjectName(QStringLiteral("featureTitle"));
    texts->addWidget(titleText);
    texts->addWidget(new DSText(subtitle, DSFont::system(12), token(&DSColors::textSecondary), this));
    row->addLayout(texts, 1);
}

// ---- Gradient button ----

namespace {

ShadowSpec buttonShadow() { return ShadowSpec{withOpacity(hex("1565C0"), 0.40), 12, 0, 4}; }

}  // namespace

GradientButton::GradientButton(const QString& text, const QString& symbol, int width, QWidget* parent)
    : DSClickable(parent), text_(text), symbol_(symbol), width_(width)
{
    room_ = roomFor(buttonShadow(), QSize(width, 48), 1.03, 10, 0);
    scale_ = new Tween(
        1.0, [this] { update(); }, this);
    reveal_ = new Tween(
        1.0, [this] { update(); }, this);
    enableHover(0);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
}

QSize GradientButton::sizeHint() const
{
    return QSize(width_ + room_.left() + room_.right(), 48 + room_.top() + room_.bottom());
}

void GradientButton::setScale(double scale, Animation animation)
{
    if (breathing_) {
        breathing_->stop();
        breathing_->deleteLater();
        breathing_ = nullptr;
        scale_->animateTo(breathingScale_, {});
    }
    scale_->animateTo(scale, animation);
}

void GradientButton::startBreathing()
{
    if (breathing_) return;
    scale_->animateTo(1.0, {});
    breathing_ = new QVariantAnimation(this);
    breathing_->setStartValue(0.0);
    breathing_->setEndValue(2.0);
    breathing_->setDuration(3600);  // 1.8 s up, 1.8 s down
    // A few breaths draw the eye; an endless one would repaint the guide for as long as it stays open.
    breathing_->setLoopCount(kBreaths);
    connect(breathing_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        const double half = t <= 1 ? t : 2 - t;
        breathingScale_ = 1.0 + 0.015 * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(half);
        update();
    });
    connect(breathing_, &QAbstractAnimation::finished, this, [this] {
        breathing_->deleteLater();
        breathing_ = nullptr;
        breathingScale_ = 1.0;
        update();
    });
    breathingScale_ = 1.0;
    breathing_->start();
}

bool GradientButton::isBreathing() const { return breathing_ != nullptr; }

double GradientButton::currentScale() const { return breathing_ ? breathingScale_ : scale_->value(); }

void GradientButton::setRevealed(bool revealed, Animation animation)
{
    reveal_->animateTo(revealed ? 1 : 0, animation);
}

void GradientButton::setUnavailable(const QString& reason)
{
    unavailable_ = true;
    setAcceptsClicks(false);
    setToolTip(reason);
    setCursor(Qt::ArrowCursor);
    update();
}

void GradientButton::finishAnimations()
{
    scale_->finish();
    reveal_->finish();
    if (breathing_) breathing_->setCurrentTime(breathing_->totalDuration());  // its last breath ends it
}

void GradientButton::hoverChanged(bool hovered)
{
    if (onHover) onHover(hovered);
}

void GradientButton::paintEvent(QPaintEvent*)
{
    const double reveal = std::clamp(reveal_->value(), 0.0, 1.0);
    if (reveal <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(reveal * (unavailable_ ? 0.5 : 1.0));
    const QRectF button(room_.left(), room_.top(), width_, 48);
    p.translate(0, (1 - reveal) * 10);
    const double scale = currentScale();
    p.translate(button.center());
    p.scale(scale, scale);
    p.translate(-button.center());
    paintShadow(p, button, 12, buttonShadow());
    QLinearGradient fill(button.topLeft(), button.topRight());
    fill.setColorAt(0, hex("0D47A1"));
    fill.setColorAt(1, hex("1565C0"));
    p.fillPath(roundedRectPath(button, 12), fill);
    const QFont font = DSFont::system(16, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text_);
    const double symbolWidth = symbol_.isEmpty() ? 0 : symbolSide(14) + 8;
    double x = button.center().x() - (textWidth + symbolWidth) / 2;
    if (!symbol_.isEmpty()) {
        const double side = symbolSide(14);
        // Symbol then text from the leading edge: mirrored across the button in a right-to-left layout.
        drawSymbol(p, symbol_, visualRectF(layoutDirection(), button, QRectF(x, button.center().y() - side / 2, side, side)),
                   14, DSColors::white());
        x += symbolWidth;
    }
    p.setFont(font);
    p.setPen(DSColors::white());
    p.drawText(visualRectF(layoutDirection(), button, QRectF(x, button.top(), textWidth + 1, button.height())),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::AlignAbsolute, text_);
}

// ---- Header ----

namespace {

constexpr int kIconSide = 72;

QFont headerTitleFont() { return DSFont::system(36, QFont::Bold); }

QFont headerSubtitleFont() { return DSFont::system(17); }

QString headerTitle() { return L10n::string(QStringLiteral("onboarding.heroTitle")); }

QString headerSubtitle() { return L10n::string(QStringLiteral("onboarding.heroSubtitle")); }

// Room above the header for its drop of 10 and the icon's shadow.
constexpr int kHeaderTopRoom = 10;

}  // namespace

OnboardingHeader::OnboardingHeader(QWidget* parent) : DSWidget(parent)
{
    reveal_ = new Tween(
        0, [this] { update(); }, this);
    setAttribute(Qt::WA_TranslucentBackground);
}

void OnboardingHeader::setShown(bool shown, Animation animation) { reveal_->animateTo(shown ? 1 : 0, animation); }

void OnboardingHeader::finishAnimations() { reveal_->finish(); }

int OnboardingHeader::heightForWidth(int width) const
{
    const double title = wrap(headerTitle(), headerTitleFont(), width).height();
    const double subtitle = wrap(headerSubtitle(), headerSubtitleFont(), width).height();
    return kHeaderTopRoom + int(std::ceil(kIconSide + 12 + title + 12 + subtitle));
}

QSize OnboardingHeader::sizeHint() const { return QSize(600, heightForWidth(600)); }

void OnboardingHeader::paintEvent(QPaintEvent*)
{
    const double reveal = std::clamp(reveal_->value(), 0.0, 1.0);
    if (reveal <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(reveal);
    p.translate(0, -(1 - reveal) * 10);
    const double width = this->width();
    double y = kHeaderTopRoom;
    const QRectF icon((width - kIconSide) / 2, y, kIconSide, kIconSide);
    paintShadow(p, icon, 16, ShadowSpec{withOpacity(DSColors::black(), 0.20), 8, 0, 4});
    p.save();
    p.setClipPath(roundedRectPath(icon, 16));
    p.drawPixmap(icon.toRect(), applicationIcon(kIconSide, devicePixelRatioF()));
    p.restore();
    y += kIconSide + 12;
    const DSColors c = colors();
    const WrappedText title = wrap(headerTitle(), headerTitleFont(), width);
    y += drawLines(p, title, headerTitleFont(), c.textPrimary(), 0, y, width, Qt::AlignHCenter) + 12;
    const WrappedText subtitle = wrap(headerSubtitle(), headerSubtitleFont(), width);
    drawLines(p, subtitle, headerSubtitleFont(), c.textSecondary(), 0, y, width, Qt::AlignHCenter);
}

// ---- Snapshot line ----

SnapshotLine::SnapshotLine(QWidget* parent) : DSWidget(parent)
{
    reveal_ = new Tween(
        0, [this] { update(); }, this);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SnapshotLine::setText(const QString& text)
{
    text_ = text;
    update();
}

void SnapshotLine::setShown(bool shown, Animation animation) { reveal_->animateTo(shown ? 1 : 0, animation); }

void SnapshotLine::finishAnimations() { reveal_->finish(); }

QSize SnapshotLine::sizeHint() const
{
    return QSize(400, int(std::ceil(QFontMetricsF(DSFont::system(13)).lineSpacing())));
}

void SnapshotLine::paintEvent(QPaintEvent*)
{
    const double reveal = std::clamp(reveal_->value(), 0.0, 1.0);
    if (reveal <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(reveal);
    const QFont font = DSFont::system(13);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text_);
    const double side = symbolSide(11);
    const double total = side + 6 + textWidth;
    const double x = (width() - total) / 2;
    const QColor color = colors().textSecondary();
    const QRectF all(rect());
    drawSymbol(p, QStringLiteral("sparkles"), visualRectF(layoutDirection(), all, QRectF(x, (height() - side) / 2, side, side)),
               11, color);
    p.setFont(font);
    p.setPen(color);
    p.drawText(visualRectF(layoutDirection(), all, QRectF(x + side + 6, 0, textWidth + 1, height())),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::AlignAbsolute, text_);
}

}  // namespace tc::onboarding
