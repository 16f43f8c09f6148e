#include "tests/support/contrast_audit.h"

#include "ui/design/button.h"
#include "ui/design/primitives.h"
#include "ui/design/style/contrast.h"

#include <QHash>
#include <QImage>
#include <QPixmap>

#include <type_traits>

namespace tc::test {

namespace {

// The colour most pixels of `rect` in `image` have, leaving out those of the ink itself (a solid symbol, a shield,
// may cover most of its own rectangle).
QColor dominantColor(const QImage& image, const QRect& rect, const QColor& ink)
{
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            if (ink.alpha() == 255 && contrastRatio(QColor::fromRgb(pixel), ink) < 1.05) continue;
            ++counts[pixel];
        }
    if (counts.isEmpty()) return ink;  // nothing but ink: judged against itself
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

template <class W>
void audit(QWidget* root, const QImage& image, double scale, std::vector<QString>& out, double (*boundOf)(const W*))
{
    for (W* w : root->findChildren<W*>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) continue;
        const QRegion shown = w->visibleRegion();
        if (shown.isEmpty()) continue;
        const QRect inRoot(w->mapTo(root, shown.boundingRect().topLeft()), shown.boundingRect().size());
        const QRect inImage(QPoint(int(inRoot.left() * scale), int(inRoot.top() * scale)),
                            QSize(int(inRoot.width() * scale), int(inRoot.height() * scale)));
        if (inImage.isEmpty()) continue;
        const QColor ink = w->paintedColor();
        if (ink.alpha() == 0) continue;
        const QColor backdrop = dominantColor(image, inImage, ink);
        const double ratio = contrastRatio(ink, backdrop);
        const double bound = boundOf(w);
        if (ratio + 0.05 < bound) {
            QString name = w->objectName();
            if constexpr (std::is_same_v<W, DSText>)
                name += QStringLiteral(" \"") + w->text().left(40) + QLatin1Char('"');
            if constexpr (std::is_same_v<W, DSSymbol>) name += QStringLiteral(" symbol ") + w->symbolName();
            if constexpr (std::is_same_v<W, DSButton>)
                name += QStringLiteral(" button \"") + w->title() + QLatin1Char('"');
            out.push_back(QStringLiteral("%1: %2 on %3 is %4:1 (needs %5)")
                              .arg(name, ink.name(QColor::HexArgb), backdrop.name())
                              .arg(ratio, 0, 'f', 2)
                              .arg(bound));
        }
    }
}

double textBound(const DSText* t) { return t->text().trimmed().isEmpty() ? 0 : textContrastBound(t->textFont()); }
double symbolBound(const DSSymbol* s) { return s->symbolName().isEmpty() ? 0 : kLargeTextContrast; }
// A disabled button is dimmed on purpose (an inactive control need not stand out).
double buttonBound(const DSButton* b)
{
    if (b->isDisabledState()) return 0;
    const ButtonMetrics m = buttonMetrics(b->buttonSize());
    return m.showsTitle && !b->title().isEmpty() ? textContrastBound(m.titleFont) : kLargeTextContrast;
}

}  // namespace

std::vector<QString> unreadableTexts(QWidget* root)
{
    const QPixmap shot = root->grab();
    const QImage image = shot.toImage();
    const double scale = root->width() > 0 ? double(image.width()) / root->width() : 1.0;
    std::vector<QString> out;
    audit<DSText>(root, image, scale, out, &textBound);
    audit<DSSymbol>(root, image, scale, out, &symbolBound);
    audit<DSButton>(root, image, scale, out, &buttonBound);
    return out;
}

}  // namespace tc::test
