#pragma once

// Small pieces shared by the compatibility screen's cards, tabs and view: captions, dividers, card frames, dots.

#include "core/l10n.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_frame.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tc::compat {

// The width a one-line label takes whole.
inline int labelColumnWidth(const QString& text, const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

inline QString l10n(const QString& key) { return L10n::string(key); }

// A 1 px line in the border colour at 0.4 opacity.
class Divider : public DSWidget {
public:
    explicit Divider(QWidget* parent) : DSWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), withOpacity(colors().border(), 0.4)); }
};

// The small captions: smallMedium, 0.6 of letter spacing, secondary text.
inline DSText* makeCaption(const QString& text, QWidget* parent)
{
    auto* caption = makeText(text, DSFont::smallMedium(), token(&DSColors::textSecondary), parent, 1);
    caption->setUpperCase(false, 0.6);
    return caption;
}

// A card: surface, 1 px border, corner radius 8.
inline FrameFn cardFrame()
{
    return [](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); };
}

// A row button of the Check tab: surface, 1 px border, corner radius 6.
inline FrameFn rowFrame()
{
    return [](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 6)); };
}

inline ScreenBox* makeDotOf(int side, QWidget* parent)
{
    auto* dot = new ScreenBox({}, parent);
    dot->setFixedSize(side, side);
    dot->setHoverAnimation(-1);
    return dot;
}

inline void paintDot(ScreenBox* dot, const QColor& color)
{
    dot->setFrame([color](const DSColors&, bool) { return std::optional<FrameSpec>(frame(color, std::nullopt, -1)); });
}

}  // namespace tc::compat
