#pragma once

// Building blocks shared by the dashboard, insights and applications screens: a framed box (optionally a
// click target with a hover look), the scrolling page they all live on, and small layout helpers.

#include "ui/design/ds_widget.h"
#include "ui/design/primitives.h"

#include <QScrollArea>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace tc {

// The frame of a box for the current colours and hover state; none paints nothing.
using FrameFn = std::function<std::optional<FrameSpec>(const DSColors& colors, bool hovered)>;

// A widget that paints a frame behind its children. With a click action it is a plain button (the whole box
// responds); `hoverMs` > 0 animates the change of look, 0 switches at once, < 0 keeps no hover state.
class ScreenBox : public DSClickable {
    Q_OBJECT
public:
    explicit ScreenBox(FrameFn frame = {}, QWidget* parent = nullptr);

    void setHoverAnimation(int ms);
    // Makes the box a click target; an empty action (or setClickEnabled(false)) makes it inert.
    void setOnClick(std::function<void()> action);
    void setClickEnabled(bool enabled);
    bool isClickEnabled() const { return acceptsClicks(); }
    // Room around the frame for its shadow.
    void setShadowMargins(const QMargins& margins) { setShadowRoom(margins); }
    // Repaints on hover changes so children that read isHovered() can follow.
    std::function<void(bool)> onHoverChanged;

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;
    void activate() override;
    void hoverChanged(bool hovered) override;

private:
    FrameFn frame_;
    std::function<void()> action_;
};

// A frame description in one call.
FrameSpec frame(const QColor& fill, std::optional<QColor> border = std::nullopt, double radius = 8,
                ShadowSpec shadow = {});
// Black at the given light/dark opacity.
ShadowSpec blackShadow(const DSColors& colors, double lightOpacity, double darkOpacity, double radius, double dy);

// A text label with an optional line limit (0 = wrap freely).
DSText* makeText(const QString& text, const QFont& font, ColorRole color, QWidget* parent, int maxLines = 0);
// A filled circle of a given side.
ScreenBox* makeDot(int side, ColorRole fill, QWidget* parent, std::optional<ColorRole> outline = std::nullopt);
// Layouts without surprises: given spacing and margins.
QHBoxLayout* makeRow(int spacing, const QMargins& margins = {});
QVBoxLayout* makeColumn(int spacing, const QMargins& margins = {});

// The scrolling page of a screen: content on DSColors.background, 24 of margin, 24 between sections.
// rebuild() replaces every section while keeping the scroll position; scheduleRebuild() coalesces requests
// into one rebuild from the event loop (safe from inside a click handler of a section's widget).
class ScreenPage : public QScrollArea {
    Q_OBJECT
public:
    explicit ScreenPage(QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QVBoxLayout* sections() const { return sections_; }

    // Clears the sections and calls build() to add the new ones.
    void rebuild();
    void scheduleRebuild();
    bool rebuildPending() const { return pending_; }

protected:
    // Adds the page's sections to sections().
    virtual void build() = 0;

private:
    QWidget* content_;
    QVBoxLayout* sections_;
    bool pending_ = false;
};

}  // namespace tc
