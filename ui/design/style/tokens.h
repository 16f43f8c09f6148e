#pragma once

#include <QColor>
#include <QFont>

namespace tc {

// The light or dark appearance.
enum class ColorScheme { light, dark };

// The colour tokens for one appearance. Cheap to copy; reading a token costs one comparison and returns a
// reference to a colour made once for the life of the process.
class DSColors {
public:
    explicit DSColors(ColorScheme scheme = ColorScheme::light) : dark_(scheme == ColorScheme::dark) {}

    ColorScheme colorScheme() const { return dark_ ? ColorScheme::dark : ColorScheme::light; }
    bool isDark() const { return dark_; }

    const QColor& primary() const;           // 1565C0 / 90CAF9
    const QColor& accent() const;            // FF6F00 / FFB74D
    const QColor& background() const;        // F2F2F2 / 121212
    const QColor& surface() const;           // FFFFFF / 1E1E1E
    const QColor& surfaceSecondary() const;  // E0E3E3 / 282828
    const QColor& textPrimary() const;       // 0D47A1 / E0E3E3
    const QColor& textSecondary() const;     // 455A64 / CFD8DC
    const QColor& textTertiary() const;      // 90A4AE / B0BEC5
    const QColor& onSecondary() const;       // FFFFFF / 263238
    const QColor& outlineBorder() const;     // 607D8B / 484848
    const QColor& border() const;            // D4DBDD / 484848
    const QColor& success() const;           // 16A34A / 4ADE80
    const QColor& warning() const;           // FFC107 / FFD54F
    const QColor& error() const;             // B00020 / CF6679

    // The same in both appearances.
    static const QColor& white();
    static const QColor& black();
    static const QColor& purple();  // 9C27B0

    // The light value of textPrimary ("0D47A1"), which the default badge and the primary button use as
    // their text colour in the dark appearance.
    static const QColor& lightTextPrimary();

private:
    bool dark_;
};

// A copy of `c` with its alpha multiplied by `opacity` (clamped to 0...1; NaN counts as 0).
QColor withOpacity(const QColor& c, double opacity);

// The thirteen font tokens. Sizes are logical pixels (points). Text uses Inter, the monospaced tokens
// DejaVu Sans Mono. Each font is made once on first use.
struct DSFont {
    static const QFont& title();          // 24 semibold
    static const QFont& headline();       // 20 semibold
    static const QFont& subheadline();    // 16 semibold
    static const QFont& bodySemibold();   // 14 semibold
    static const QFont& body();           // 14 regular
    static const QFont& bodyMedium();     // 14 medium
    static const QFont& caption();        // 12 regular
    static const QFont& captionMedium();  // 12 medium
    static const QFont& small();          // 11 regular
    static const QFont& smallMedium();    // 11 medium
    static const QFont& mono();           // 14 monospaced
    static const QFont& monoCaption();    // 12 monospaced
    static const QFont& monoSmall();      // 11 monospaced

    // The system typeface at a given size and weight (for texts that name a size instead of a token).
    static QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);
    // The family names used for text and for monospaced text.
    static QString textFamily();
    static QString monoFamily();
};

}  // namespace tc
