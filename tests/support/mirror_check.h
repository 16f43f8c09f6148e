#pragma once

// Whether a widget paints mirrored in a right-to-left layout: it is rendered offscreen in both directions and the
// ink of the right-to-left picture is compared with the left-to-right one, flipped and not.

#include <QImage>
#include <QSize>

#include <functional>

class QWidget;

namespace tc::test {

// What the widget `make` returns draws at `size` in `direction` (the widget is deleted afterwards).
QImage renderInDirection(const std::function<QWidget*()>& make, QSize size, Qt::LayoutDirection direction);

struct MirrorDistances {
    double ltrToItsMirror = 0;  // 0 when the left-to-right picture is symmetric: the case then proves nothing
    double rtlToMirror = 0;     // small when right to left is the left-to-right picture flipped
    double rtlToLtr = 0;        // small when right to left draws as left to right does
};

// How far apart the pictures' ink is: each pixel's distance from the corner's colour, summed over cells coarse
// enough that a glyph run and its mirror image (whose letters are not mirrored) land on the same cells.
MirrorDistances mirrorDistances(const QImage& ltr, const QImage& rtl);

// True when right to left is nearer the left-to-right picture flipped than the left-to-right picture itself.
inline bool drawsMirrored(const MirrorDistances& d) { return d.rtlToMirror < 0.5 * d.rtlToLtr; }

}  // namespace tc::test
