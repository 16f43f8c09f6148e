#include "ui/design/style/tokens.h"

#include "ui/design/style/color.h"

#include <cmath>

namespace tc {
namespace {

// One lazily made colour per distinct value of the token tables (function-local statics are made once,
// safely against concurrent first use).
#define TC_DS_COLOR(name, hex)                                                                                         \
    const QColor& name()                                                                                               \
    {                                                                                                                  \
        static const QColor c = Color::fromHex(QStringLiteral(hex));                                                   \
        return c;                                                                                                      \
    }

TC_DS_COLOR(c1565C0, "1565C0")
TC_DS_COLOR(c90CAF9, "90CAF9")
TC_DS_COLOR(cFF6F00, "FF6F00")
TC_DS_COLOR(cFFB74D, "FFB74D")
TC_DS_COLOR(cF2F2F2, "F2F2F2")
TC_DS_COLOR(c121212, "121212")
TC_DS_COLOR(cSurfaceFFFFFF, "FFFFFF")
TC_DS_COLOR(c1E1E1E, "1E1E1E")
TC_DS_COLOR(cSurfaceSecondaryE0E3E3, "E0E3E3")
TC_DS_COLOR(c282828, "282828")
TC_DS_COLOR(c0D47A1, "0D47A1")
TC_DS_COLOR(cTextPrimaryE0E3E3, "E0E3E3")
TC_DS_COLOR(c455A64, "455A64")
TC_DS_COLOR(cCFD8DC, "CFD8DC")
TC_DS_COLOR(c90A4AE, "90A4AE")
TC_DS_COLOR(cB0BEC5, "B0BEC5")
TC_DS_COLOR(cOnSecondaryFFFFFF, "FFFFFF")
TC_DS_COLOR(c263238, "263238")
TC_DS_COLOR(c607D8B, "607D8B")
TC_DS_COLOR(c484848, "484848")
TC_DS_COLOR(cD4DBDD, "D4DBDD")
TC_DS_COLOR(c16A34A, "16A34A")
TC_DS_COLOR(c4ADE80, "4ADE80")
TC_DS_COLOR(cFFC107, "FFC107")
TC_DS_COLOR(cFFD54F, "FFD54F")
TC_DS_COLOR(cB00020, "B00020")
TC_DS_COLOR(cCF6679, "CF6679")
TC_DS_COLOR(c9C27B0, "9C27B0")
#undef TC_DS_COLOR

QFont makeFont(const QString& family, int px, QFont::Weight weight, bool mono)
{
    QFont f(family);
    f.setFamilies({family, mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans")});
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

#define TC_DS_FONT(name, px, weight, mono)                                                                             \
    const QFont& DSFont::name()                                                                                        \
    {                                                                                                                  \
        static const QFont f = makeFont(mono ? monoFamily() : textFamily(), px, weight, mono);                         \
        return f;                                                                                                      \
    }

}  // namespace

const QColor& DSColors::primary() const { return dark_ ? c90CAF9() : c1565C0(); }
const QColor& DSColors::accent() const { return dark_ ? cFFB74D() : cFF6F00(); }
const QColor& DSColors::background() const { return dark_ ? c121212() : cF2F2F2(); }
const QColor& DSColors::surface() const { return dark_ ? c1E1E1E() : cSurfaceFFFFFF(); }
const QColor& DSColors::surfaceSecondary() const { return dark_ ? c282828() : cSurfaceSecondaryE0E3E3(); }
const QColor& DSColors::textPrimary() const { return dark_ ? cTextPrimaryE0E3E3() : c0D47A1(); }
const QColor& DSColors::textSecondary() const { return dark_ ? cCFD8DC() : c455A64(); }
const QColor& DSColors::textTertiary() const { return dark_ ? cB0BEC5() : c90A4AE(); }
const QColor& DSColors::onSecondary() const { return dark_ ? c263238() : cOnSecondaryFFFFFF(); }
const QColor& DSColors::outlineBorder() const { return dark_ ? c484848() : c607D8B(); }
const QColor& DSColors::border() const { return dark_ ? c484848() : cD4DBDD(); }
const QColor& DSColors::success() const { return dark_ ? c4ADE80() : c16A34A(); }
const QColor& DSColors::warning() const { return dark_ ? cFFD54F() : cFFC107(); }
const QColor& DSColors::error() const { return dark_ ? cCF6679() : cB00020(); }

const QColor& DSColors::white()
{
    static const QColor c(Qt::white);
    return c;
}
const QColor& DSColors::black()
{
    static const QColor c(Qt::black);
    return c;
}
const QColor& DSColors::purple() { return c9C27B0(); }
const QColor& DSColors::lightTextPrimary() { return c0D47A1(); }

QColor withOpacity(const QColor& c, double opacity)
{
    if (!(opacity > 0.0)) opacity = 0.0;  // also NaN
    if (opacity > 1.0) opacity = 1.0;
    QColor out = c;
    out.setAlphaF(float(c.alphaF() * opacity));
    return out;
}

QString DSFont::textFamily() { return QStringLiteral("Inter"); }
QString DSFont::monoFamily() { return QStringLiteral("DejaVu Sans Mono"); }

QFont DSFont::system(int pixelSize, QFont::Weight weight) { return makeFont(textFamily(), pixelSize, weight, false); }

TC_DS_FONT(title, 24, QFont::DemiBold, false)
TC_DS_FONT(headline, 20, QFont::DemiBold, false)
TC_DS_FONT(subheadline, 16, QFont::DemiBold, false)
TC_DS_FONT(bodySemibold, 14, QFont::DemiBold, false)
TC_DS_FONT(body, 14, QFont::Normal, false)
TC_DS_FONT(bodyMedium, 14, QFont::Medium, false)
TC_DS_FONT(caption, 12, QFont::Normal, false)
TC_DS_FONT(captionMedium, 12, QFont::Medium, false)
TC_DS_FONT(small, 11, QFont::Normal, false)
TC_DS_FONT(smallMedium, 11, QFont::Medium, false)
TC_DS_FONT(mono, 14, QFont::Normal, true)
TC_DS_FONT(monoCaption, 12, QFont::Normal, true)
TC_DS_FONT(monoSmall, 11, QFont::Normal, true)

}  // namespace tc
