#pragma once

// The first-launch guide's drawn pieces: the gradient cards (large hero card and the smaller feature card,
// one layout with two sets of figures), the access card's feature row, the gradient buttons, the header and
// the snapshot line. Reveals, offsets and scales are painted as transforms inside each widget's own room, so
// neighbours never move; each widget reserves room around its frame for its shadow and its movements.

#include "ui/design/ds_widget.h"
#include "ui/screens/onboarding/onboarding_model.h"

#include <QColor>
#include <QString>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace tc {

class DSText;

namespace onboarding {

// A value 0...1 (or any range) moved by animations of the guide's curves; calls back on every step.
class Tween : public QObject {
    Q_OBJECT
public:
    Tween(double value, std::function<void()> onChange, QObject* parent);
    double value() const { return value_; }
    double target() const { return target_; }
    // Moves to `target` with the animation (at once for Curve::none or a zero duration).
    void animateTo(double target, Animation animation);
    // Jumps a running animation to its end.
    void finish();
    bool isRunning() const;

private:
    void set(double value);

    QVariantAnimation* animation_;
    std::function<void()> onChange_;
    double value_;
    double target_;
};

// The figures of a gradient card (the rows A...P of its table).
struct GradientCardMetrics {
    int stackSpacing;        // A
    int symbolSize;          // B
    int textSpacing;         // C
    int titleSize;           // D
    int subtitleSize;        // E
    double subtitleOpacity;  // F
    int fixedHeight;         // G
    int horizontalPadding;   // H
    int verticalPadding;     // I
    int radius;              // J
    double strokeStart;      // K
    double strokeEnd;        // K
    double shadowOpacity;    // L
    int shadowRadius;        // M
    int shadowY;             // N
    double hoverScale;       // O
    int hiddenOffset;        // P
    int subtitleMaxLines;    // 0: no limit
};
const GradientCardMetrics& heroCardMetrics();
const GradientCardMetrics& secondaryCardMetrics();

struct GradientCardContent {
    QString icon;
    QString title;
    QString subtitle;
    QColor gradientStart;
    QColor gradientEnd;
};

// The guide's gradient cards in order: the hero card, then the three feature cards. The colours are deep enough
// for the white title and subtitle to read (4.5:1) over either appearance's background.
struct GuideCard {
    const char* icon;
    const char* titleKey;
    const char* subtitleKey;
    QColor gradientStart;  // with the card's opacity
    QColor gradientEnd;
    const char* objectName;
    bool hero;
};
const std::vector<GuideCard>& guideCards();

// The least contrast of a card's white title and subtitle (at its opacity) against its gradient laid over
// `page`, sampled along the gradient.
double worstTextContrast(const GradientCardContent& content, const GradientCardMetrics& metrics, const QColor& page);

// A gradient card: symbol, title and subtitle in white on a diagonal gradient with a white gradient stroke,
// a tinted shadow, a reveal (fade in, rise by P) and a hover scale. It takes its full place while hidden.
class GradientCard : public DSWidget {
    Q_OBJECT
public:
    GradientCard(GradientCardContent content, const GradientCardMetrics& metrics, QWidget* parent = nullptr);

    const GradientCardMetrics& metrics() const { return metrics_; }
    // The card's own outer height (G + 2 I) and the room kept around it.
    int frameHeight() const { return metrics_.fixedHeight + 2 * metrics_.verticalPadding; }
    QMargins room() const { return room_; }
    QRect cardRect() const { return rect().marginsRemoved(room_); }

    bool isAnimated() const { return animated_; }
    void setAnimated(bool animated, Animation animation);
    // Painted now: opacity, vertical offset and scale.
    double revealProgress() const { return reveal_->value(); }
    double currentScale() const;
    double currentOffset() const;
    double currentOpacity() const { return reveal_->value(); }
    void finishAnimations() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hoverChanged(bool hovered) override;

private:
    GradientCardContent content_;
    const GradientCardMetrics& metrics_;
    QMargins room_;
    bool animated_ = false;
    Tween* reveal_;
    Tween* hover_;
};

class HeroCardLarge : public GradientCard {
    Q_OBJECT
public:
    HeroCardLarge(GradientCardContent content, QWidget* parent = nullptr);
};

class SecondaryCard : public GradientCard {
    Q_OBJECT
public:
    SecondaryCard(GradientCardContent content, QWidget* parent = nullptr);
};

// Symbol, title and subtitle of the access card.
class OnboardingFeatureRow : public QWidget {
    Q_OBJECT
public:
    OnboardingFeatureRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

// A plain button drawn as a gradient capsule (0D47A1 to 1565C0, radius 12) with a blue shadow, a white
// label (optionally led by a symbol), its own scale and a reveal (fade, rise by 10).
class GradientButton : public DSClickable {
    Q_OBJECT
public:
    GradientButton(const QString& text, const QString& symbol, int width, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QMargins room() const { return room_; }
    // Scale about the centre.
    void setScale(double scale, Animation animation);
    // Breathing 1.0 -> 1.015 -> 1.0, ease-in-out, 1.8 s per half cycle, kBreaths times, then at rest at 1.0;
    // stops when another scale is set.
    static constexpr int kBreaths = 3;
    void startBreathing();
    bool isBreathing() const;
    double currentScale() const;
    // The reveal (opacity and a rise of 10); starts shown.
    void setRevealed(bool revealed, Animation animation);
    double revealProgress() const { return reveal_->value(); }
    // Drawn dimmed and inert, with `reason` as tooltip.
    void setUnavailable(const QString& reason);
    bool isUnavailable() const { return unavailable_; }
    void finishAnimations() override;
    // Hears the pointer entering and leaving.
    std::function<void(bool inside)> onHover;

    QSize sizeHint() const override;
    QRect focusRingRect() const override { return QRect(room_.left(), room_.top(), width_, 48); }
    double focusRingRadius() const override { return 12; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hoverChanged(bool hovered) override;

private:
    QString text_;
    QString symbol_;
    int width_;
    QMargins room_;
    Tween* scale_;
    Tween* reveal_;
    QVariantAnimation* breathing_ = nullptr;
    double breathingScale_ = 1.0;
    bool unavailable_ = false;
};

// The header of step 1: the application icon (72, radius 16, soft shadow), the title and the subtitle; it
// fades in while dropping 10 into place.
class OnboardingHeader : public DSWidget {
    Q_OBJECT
public:
    explicit OnboardingHeader(QWidget* parent = nullptr);
    void setShown(bool shown, Animation animation);
    double revealProgress() const { return reveal_->value(); }
    void finishAnimations() override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tween* reveal_;
};

// The machine snapshot line: "sparkles" and the snapshot text, fading in with the continue button.
class SnapshotLine : public DSWidget {
    Q_OBJECT
public:
    explicit SnapshotLine(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    void setShown(bool shown, Animation animation);
    void finishAnimations() override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Tween* reveal_;
};

// The application's own icon at a side (drawn from its SVG).
QPixmap applicationIcon(int side, qreal devicePixelRatio);

}  // namespace onboarding
}  // namespace tc
