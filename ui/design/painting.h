#pragma once

// Drawing helpers shared by the design-system widgets: rounded shapes, centred strokes, cached soft
// shadows, colour mixing and symbols.

#include "ui/design/style/component_styles.h"

#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace tc {

// A rounded rectangle (radius clamped to half the shorter side; a capsule when radius < 0).
QPainterPath roundedRectPath(const QRectF& rect, double radius);

// Strokes the outline of the rounded rectangle with the stroke centred on it.
void strokeRounded(QPainter& p, const QRectF& rect, double radius, const QColor& color, double width);

// Paints a blurred shadow of the rounded rectangle; the blurred image is cached by size, radius, blur and
// colour. Does nothing for an invisible shadow.
void paintShadow(QPainter& p, const QRectF& shapeRect, double cornerRadius, const ShadowSpec& shadow);

// The room a shadow needs around its shape.
QMargins shadowMargins(const ShadowSpec& shadow);

// Linear mix of two colours (t = 0 gives a, 1 gives b). A fully transparent side takes the other side's
// hue so that fades to and from "clear" do not pass through black.
QColor mixColors(const QColor& a, const QColor& b, double t);

// The side of the square a symbol of the given point size takes.
int symbolSide(double pointSize);

// Draws symbol `name` centred in `box`, at the given point size, in `color`, rotated about its centre.
// An unknown name, or a missing icon font, draws a neutral placeholder (logged once per name).
// A symbol that points along the line (symbolPointsAlongLine) is drawn mirrored when the painter lays
// out right to left (the direction of the widget it paints on, else its own), so chevrons and
// back/forward arrows follow the reading direction.
void drawSymbol(QPainter& p, const QString& name, const QRectF& box, double pointSize, const QColor& color,
                double rotationDegrees = 0);

// Whether a symbol's glyph points left or right (chevron.right, arrow.forward, arrow.up.right, a flat or
// rising trend, a paper plane): such a symbol flips in a right-to-left layout. Up, down and round symbols do
// not, nor one pointing both ways (code's "</>").
bool symbolPointsAlongLine(const QString& name);

// `r`, placed as in a left-to-right painting inside `bounds`, moved to its mirror image across `bounds`
// when `direction` is right to left (QStyle::visualRect for fractional rectangles).
QRectF visualRectF(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& r);

// Margins written for left to right (left = the leading edge), with left and right swapped in a right-to-left
// layout: Qt mirrors what a layout places but not the layout's or a widget's own contents margins.
QMargins visualMargins(Qt::LayoutDirection direction, const QMargins& m);

// The x at which a run of width `w` starts when it sits `x` from the leading edge of `bounds`.
double visualX(Qt::LayoutDirection direction, const QRectF& bounds, double x, double w);

// The span, in Qt's 1/16 degrees, of an arc that fills `fraction` (0...1) of a ring from the top in the reading
// direction: clockwise left to right, counter-clockwise right to left. Start it at the top (90 * 16).
int ringFillSpan(Qt::LayoutDirection direction, double fraction);

// True when the icon font loaded and has a glyph for the code point.
bool symbolGlyphExists(char32_t codepoint);

}  // namespace tc
