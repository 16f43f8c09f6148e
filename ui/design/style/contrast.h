#pragma once

// How far a text or a symbol stands out from what it is drawn on, as the readability rules measure it
// (relative luminance of sRGB colours; ratios from 1 to 21), and the inks that keep every text readable.

#include "ui/design/style/tokens.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

namespace tc {

// At least this much for text, and for large text, controls and symbols.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kLargeTextContrast = 3.0;

// 0 for black to 1 for white; the alpha is not looked at.
double relativeLuminance(const QColor& color);
// `top` (with its alpha) laid over `under` (taken as opaque).
QColor composite(const QColor& top, const QColor& under);
// The ratio between `ink`, laid over `backdrop` (taken as opaque), and `backdrop`: from 1 (the same) to 21
// (black on white).
double contrastRatio(const QColor& ink, const QColor& backdrop);

// Large text: 24 px and up, or 18.66 px (14 pt) and up from semibold on.
bool isLargeText(const QFont& font);
// kLargeTextContrast for large text, else kTextContrast.
double textContrastBound(const QFont& font);

// `ink` as it is when it reaches `bound` against every backdrop; else the shade of its hue nearest to it that
// does, on the side of the backdrops it stands on (darker on light ones, lighter on dark ones, the other side
// when that side cannot reach the bound). An empty list of backdrops leaves `ink` as it is.
QColor readableInk(const QColor& ink, const std::vector<QColor>& backdrops, double bound);

// An ink in a tint's own colour drawn on that tint laid at `fillOpacity` over what it stands on (a tinted badge or
// chip): the tint where it reaches `bound` on every such fill, else its nearest shade that does.
QColor inkOnOwnTint(const QColor& tint, double fillOpacity, const std::vector<QColor>& under, double bound);

// What plain text is drawn with on a coloured fill: white, or the near-black ink, whichever stands out more.
QColor inkOn(const QColor& fill);
// `preferred` where it reads on `fill` (kTextContrast), else inkOn(fill).
QColor inkOn(const QColor& fill, const QColor& preferred);

// The backdrops text is drawn on when nothing else is known: the page, its cards and its raised surfaces.
std::vector<QColor> pageBackdrops(const DSColors& colors);

// One foreground colour of the design system on one background it is used on, and the least ratio it must
// reach there.
struct ContrastPair {
    QString name;
    QColor ink;
    QColor backdrop;
    double bound;
};
// Every pair the design system's components use in one appearance: the text tokens as text draws them on the
// page backdrops, the palette of the platform's widgets, the badges, the buttons (at rest and hovered), the
// switches (knob on track, track on the page; 3:1), the selected rows and the action sheet's buttons.
std::vector<ContrastPair> designContrastPairs(ColorScheme scheme);

}  // namespace tc
