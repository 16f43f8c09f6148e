#pragma once

// Whether a widget paints mirrored in a right-to-left layout: it is rendered offscreen in both directions and the
// ink of the right-to-left picture is compared with the left-to-right one, flipped and not.

#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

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

// Expects what `make` returns to draw at `size`, right to left, as its left-to-right picture flipped. The case means
// something only if its left-to-right picture is lopsided: a symmetric one fails.
inline void expectDrawsMirrored(const char* name, const std::function<QWidget*()>& make, QSize size)
{
    const QImage ltr = renderInDirection(make, size, Qt::LeftToRight);
    const QImage rtl = renderInDirection(make, size, Qt::RightToLeft);
    ASSERT_EQ(ltr.size(), rtl.size());
    const MirrorDistances d = mirrorDistances(ltr, rtl);
    ASSERT_GT(d.ltrToItsMirror, 0.0) << name << " paints a symmetric picture";
    EXPECT_TRUE(drawsMirrored(d)) << name << " does not mirror in a right-to-left layout (" << d.rtlToMirror
                                  << " from the mirror image, " << d.rtlToLtr << " from left to right)";
}

}  // namespace tc::test
