#include "ui/design/painting.h"

#include "core/logger.h"
#include "ui/design/style/symbols.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tc {
namespace {

// Separable box blur over premultiplied ARGB, three passes (close to a Gaussian).
void boxBlur(QImage& img, int radius)
{
    if (radius < 1) return;
    const int w = img.width(), h = img.height();
    std::vector<int> acc(4);
    std::vector<QRgb> line(std::max(w, h));
    for (int pass = 0; pass < 3; ++pass) {
        for (int dir = 0; dir < 2; ++dir) {
            const int len = dir == 0 ? w : h;
            const int count = dir == 0 ? h : w;
            for (int k = 0; k < count; ++k) {
                auto px = [&](int i) -> QRgb& {
                    return dir == 0 ? reinterpret_cast<QRgb*>(img.scanLine(k))[i]
                                    : reinterpret_cast<QRgb*>(img.scanLine(i))[k];
                };
                for (int i = 0; i < len; ++i) line[i] = px(i);
                const int win = 2 * radius + 1;
                int a = 0, r = 0, g = 0, b = 0;
                auto add = [&](int i, int sign) {
                    if (i < 0 || i >= len) return;
                    const QRgb c = line[i];
                    a += sign * qAlpha(c);
                    r += sign * qRed(c);
                    g += sign * qGreen(c);
                    b += sign * qBlue(c);
                };
                for (int i = -radius; i <= radius; ++i) add(i, 1);
                for (int i = 0; i < len; ++i) {
                    px(i) = qRgba(r / win, g / win, b / win, a / win);
                    add(i - radius, -1);
                    add(i + radius + 1, 1);
                }
            }
        }
    }
}

const QRawFont* symbolFont()
{
    static const QRawFont* font = [] {
        auto* f = new QRawFont(symbolFontPath(), 96);
        return f;
    }();
    return font->isValid() ? font : nullptr;
}

// The glyph's outline scaled to an em of 1, with the em square at (0,0)-(1,1).
const QPainterPath* glyphPath(const SymbolGlyph& g)
{
    static QHash<char32_t, QPainterPath> cache;
    auto it = cache.find(g.codepoint);
    if (it != cache.end()) return &it.value();
    const QRawFont* font = symbolFont();
    if (!font) return nullptr;
    const QList<quint32> glyphs = font->glyphIndexesForString(QString::fromUcs4(&g.codepoint, 1));
    if (glyphs.isEmpty() || glyphs.first() == 0) return nullptr;
    QPainterPath path = font->pathForGlyph(glyphs.first());
    const double em = font->pixelSize();
    const double top = -font->ascent() + (font->ascent() + font->descent() - em) / 2.0;
    QTransform t;
    t.scale(1.0 / em, 1.0 / em);
    t.translate(0, -top);
    path = t.map(path);
    return &cache.insert(g.codepoint, path).value();
}

void logUnknownSymbolOnce(const QString& name)
{
    static QSet<QString> logged;
    if (logged.contains(name)) return;
    logged.insert(name);
    TesmirLogger::shared().warning(LogCategory::app, QStringLiteral("Unknown symbol: ") + name);
}

void drawPlaceholder(QPainter& p, const QRectF& box, double side, const QColor& color)
{
    const QRectF r(box.center().x() - side * 0.4, box.center().y() - side * 0.4, side * 0.8, side * 0.8);
    QPen pen(color, std::max(1.0, side / 12.0));
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, side * 0.15, side * 0.15);
}

}  // namespace

QPainterPath roundedRectPath(const QRectF& rect, double radius)
{
    const double maxR = std::min(rect.width(), rect.height()) / 2.0;
    const double r = (radius < 0 || radius > maxR) ? maxR : radius;
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

void strokeRounded(QPainter& p, const QRectF& rect, double radius, const QColor& color, double width)
{
    if (color.alpha() == 0 || width <= 0) return;
    p.save();
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedRectPath(rect, radius));
    p.restore();
}

QMargins shadowMargins(const ShadowSpec& s)
{
    if (!s.isVisible()) return {};
    const int r = int(std::ceil(s.radius));
    const int dx = int(std::ceil(std::abs(s.dx)));
    const int dy = int(std::ceil(std::abs(s.dy)));
    return QMargins(r + dx, std::max(0, r - int(s.dy)), r + dx, r + dy);
}

void paintShadow(QPainter& p, const QRectF& shapeRect, double cornerRadius, const ShadowSpec& s)
{
    if (!s.isVisible() || s.color.alpha() == 0 || shapeRect.isEmpty()) return;
    static QCache<QString, QImage> cache(64);
    const int pad = int(std::ceil(s.radius)) + 2;
    const QSize shapeSize(int(std::ceil(shapeRect.width())), int(std::ceil(shapeRect.height())));
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(shapeSize.width())
                            .arg(shapeSize.height())
                            .arg(cornerRadius)
                            .arg(s.radius)
                            .arg(s.color.rgba(), 8, 16);
    QImage* img = cache.object(key);
    if (!img) {
        img = new QImage(shapeSize + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
        img->fill(Qt::transparent);
        {
            QPainter ip(img);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.fillPath(roundedRectPath(QRectF(pad, pad, shapeSize.width(), shapeSize.height()), cornerRadius),
                        s.color);
        }
        boxBlur(*img, std::max(1, int(std::lround(s.radius / 2.0))));
        cache.insert(key, img);
    }
    p.drawImage(QPointF(shapeRect.x() - pad + s.dx, shapeRect.y() - pad + s.dy), *img);
}

QColor mixColors(const QColor& a, const QColor& b, double t)
{
    if (!(t > 0)) return a;
    if (t >= 1) return b;
    QColor from = a, to = b;
    if (from.alpha() == 0) {
        from = to;
        from.setAlpha(0);
    }
    if (to.alpha() == 0) {
        to = from;
        to.setAlpha(0);
    }
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

int symbolSide(double pointSize) { return int(std::ceil(pointSize * 1.2)); }

bool symbolGlyphExists(char32_t codepoint)
{
    const QRawFont* font = symbolFont();
    if (!font) return false;
    return font->supportsCharacter(codepoint);
}

namespace {

// The direction symbols are drawn in: that of the widget the painter paints on (a painter starts in the
// program's direction, whatever its widget's), else the painter's own.
Qt::LayoutDirection paintingDirection(const QPainter& p)
{
    if (p.device() && p.device()->devType() == QInternal::Widget)
        return static_cast<const QWidget*>(p.device())->layoutDirection();
    return p.layoutDirection();
}

}  // namespace

void drawSymbol(QPainter& p, const QString& name, const QRectF& box, double pointSize, const QColor& color,
                double rotationDegrees)
{
    const double side = symbolSide(pointSize);
    const Qt::LayoutDirection direction = paintingDirection(p);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (direction == Qt::RightToLeft && symbolPointsAlongLine(name)) {
        // Mirror outside the rotation: an expanded chevron (right turned down) stays down.
        p.translate(box.center());
        p.scale(-1, 1);
        p.translate(-box.center());
    }
    if (rotationDegrees != 0) {
        p.translate(box.center());
        p.rotate(rotationDegrees);
        p.translate(-box.center());
    }
    const SymbolGlyph* glyph = symbolFor(name);
    const QPainterPath* path = glyph ? glyphPath(*glyph) : nullptr;
    if (!glyph) logUnknownSymbolOnce(name);
    if (!path) {
        drawPlaceholder(p, box, side, color);
        p.restore();
        return;
    }
    QTransform t;
    t.translate(box.center().x() - side / 2.0, box.center().y() - side / 2.0);
    t.scale(side, side);
    p.fillPath(t.map(*path), color);
    p.restore();
}

bool symbolPointsAlongLine(const QString& name)
{
    // What is drawn decides: the icon font's glyphs that point left or right, whatever the symbol's name says (a
    // flat trend is an arrow, code's "</>" and a crossed-out globe are not).
    static const QSet<QString> pointingGlyphs{
        QStringLiteral("chevron_right"),     QStringLiteral("chevron_left"),
        QStringLiteral("arrow_forward"),     QStringLiteral("arrow_back"),
        QStringLiteral("arrow_right_alt"),   QStringLiteral("arrow_circle_right"),
        QStringLiteral("arrow_circle_left"), QStringLiteral("navigate_next"),
        QStringLiteral("navigate_before"),   QStringLiteral("north_east"),
        QStringLiteral("south_east"),        QStringLiteral("call_made"),
        QStringLiteral("open_in_new"),       QStringLiteral("subdirectory_arrow_right"),
        QStringLiteral("trending_flat"),     QStringLiteral("trending_up"),
        QStringLiteral("trending_down"),     QStringLiteral("send"),
    };
    if (const SymbolGlyph* glyph = symbolFor(name)) return pointingGlyphs.contains(glyph->glyphName);
    // A name not in the table draws a placeholder; by its name, one pointing one way along the line.
    const QStringList parts = name.split(QLatin1Char('.'));
    const bool left = parts.contains(QLatin1String("left")) || parts.contains(QLatin1String("backward"));
    const bool right = parts.contains(QLatin1String("right")) || parts.contains(QLatin1String("forward"));
    return left != right;
}

QRectF visualRectF(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& r)
{
    if (direction != Qt::RightToLeft) return r;
    return QRectF(bounds.left() + bounds.right() - r.right(), r.top(), r.width(), r.height());
}

QMargins visualMargins(Qt::LayoutDirection direction, const QMargins& m)
{
    if (direction != Qt::RightToLeft) return m;
    return QMargins(m.right(), m.top(), m.left(), m.bottom());
}

int ringFillSpan(Qt::LayoutDirection direction, double fraction)
{
    if (!std::isfinite(fraction)) return 0;
    // Qt counts angles counter-clockwise: a negative span runs clockwise.
    const int span = int(std::lround(std::clamp(fraction, 0.0, 1.0) * 360 * 16));
    return direction == Qt::RightToLeft ? span : -span;
}

double visualX(Qt::LayoutDirection direction, const QRectF& bounds, double x, double w)
{
    return visualRectF(direction, bounds, QRectF(bounds.left() + x, 0, w, 0)).left();
}

}  // namespace tc
