#pragma once

#include "ui/design/style/appearance.h"
#include "ui/design/style/component_styles.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace tc {

// A colour taken from the tokens of the current appearance.
using ColorRole = std::function<QColor(const DSColors&)>;
// Helpers: a token getter, a token at an opacity, a fixed colour.
ColorRole token(const QColor& (DSColors::*getter)() const);
ColorRole tokenAt(const QColor& (DSColors::*getter)() const, double opacity);
ColorRole fixedColor(const QColor& color);

// The frame a framed widget paints behind its children.
struct FrameSpec {
    QColor fill = Qt::transparent;
    std::optional<QColor> border;
    double borderWidth = 1;
    double radius = 8;  // < 0: capsule
    ShadowSpec shadow;

    friend bool operator==(const FrameSpec& a, const FrameSpec& b)
    {
        return a.fill == b.fill && a.border == b.border && a.borderWidth == b.borderWidth && a.radius == b.radius &&
               a.shadow.color == b.shadow.color && a.shadow.radius == b.shadow.radius && a.shadow.dx == b.shadow.dx &&
               a.shadow.dy == b.shadow.dy;
    }
};

// Base of every design-system widget: repaints when the app-wide appearance changes and keeps the
// hover flag (set by enter and leave events, optionally animated).
class DSWidget : public QWidget {
    Q_OBJECT
public:
    explicit DSWidget(QWidget* parent = nullptr);

    DSColors colors() const { return DSAppearance::shared().colors(); }
    ColorScheme scheme() const { return DSAppearance::shared().scheme(); }

    bool isHovered() const { return hovered_; }
    // Sets the hover flag as the pointer would; starts the hover animation when the widget has one.
    void setHovered(bool hovered);
    // Jumps every running animation of this widget to its end.
    virtual void finishAnimations();
    // The rectangle of the frame: the widget less its shadow room.
    QRect frameRect() const { return rect().marginsRemoved(shadowRoom_); }
    // The frame as painted now (hover mix included); none when the widget paints no frame.
    std::optional<FrameSpec> currentFrame() const;
    // Where the keyboard focus ring goes around this widget: its frame, and the frame's corner radius (< 0:
    // capsule; 6 for a widget without a frame).
    virtual QRect focusRingRect() const { return frameRect(); }
    virtual double focusRingRadius() const;

protected:
    // Turns on hover tracking; `animationMs` 0 switches at once.
    void enableHover(int animationMs);
    // 0 at rest, 1 fully hovered; moves over the hover animation.
    double hoverProgress() const { return hoverProgress_; }
    virtual void appearanceChanged() { update(); }
    virtual void hoverChanged(bool) {}

    // The frame painted behind the children for the given hover state; none paints nothing. The frame
    // shown is the mix of the two by the hover progress.
    virtual std::optional<FrameSpec> frameFor(bool hovered) const;
    // Room kept free around the frame for its shadow; the frame fills the rest of the widget.
    void setShadowRoom(const QMargins& room)
    {
        shadowRoom_ = room;
        update();
    }
    QMargins shadowRoom() const { return shadowRoom_; }
    void paintEvent(QPaintEvent* event) override;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hoverEnabled_ = false;
    bool hovered_ = false;
    double hoverProgress_ = 0;
    QVariantAnimation* hoverAnimation_ = nullptr;
    QMargins shadowRoom_;
};

// A rounded box filled with a colour role, optionally bordered; recoloured with the appearance.
class DSBox : public DSWidget {
public:
    DSBox(ColorRole fill, std::optional<ColorRole> border, double radius, QWidget* parent);

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    ColorRole fill_;
    std::optional<ColorRole> border_;
    double radius_;
};

// A design-system widget that is one click target (the platform's plain button): a left click released
// inside it, or Space/Return while focused, activates it.
class DSClickable : public DSWidget {
    Q_OBJECT
public:
    explicit DSClickable(QWidget* parent = nullptr);

    // Activates as a click would (does nothing while click handling is off).
    void click();
    bool acceptsClicks() const { return acceptsClicks_; }

signals:
    void clicked();

protected:
    void setAcceptsClicks(bool accepts) { acceptsClicks_ = accepts; }
    virtual void activate() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool acceptsClicks_ = true;
    bool pressed_ = false;
};

// What a child of `widget` is drawn on: the fills of the frames of `widget` and its ancestors, the nearest first,
// laid over one another down to the first opaque one; when none is opaque, laid over each of the page backdrops
// (pageBackdrops(), ui/design/style/contrast.h) in turn.
std::vector<QColor> backdropsBehind(const QWidget* widget);

// Mix of two frames (colours, widths, shadows) by t.
FrameSpec mixFrames(const FrameSpec& a, const FrameSpec& b, double t);

// Paints shadow, fill and centred border of a frame around `rect`.
void paintFrame(QPainter& p, const QRectF& rect, const FrameSpec& frame);

}  // namespace tc
