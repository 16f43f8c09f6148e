#include "tests/support/mirror_check.h"

#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

namespace tc::test {
namespace {

std::vector<double> inkCells(const QImage& shot, bool flip)
{
    const QImage img = (flip ? shot.mirrored(true, false) : shot).convertToFormat(QImage::Format_RGB32);
    const QRgb corner = img.pixel(0, 0);
    const int cell = 6;
    const int cw = (img.width() + cell - 1) / cell, ch = (img.height() + cell - 1) / cell;
    std::vector<double> cells(std::size_t(cw * ch), 0.0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            const double d = std::abs(qRed(c) - qRed(corner)) + std::abs(qGreen(c) - qGreen(corner)) +
                             std::abs(qBlue(c) - qBlue(corner));
            cells[std::size_t((y / cell) * cw + x / cell)] += d;
        }
    return cells;
}

double distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum;
}

}  // namespace

QImage renderInDirection(const std::function<QWidget*()>& make, QSize size, Qt::LayoutDirection direction)
{
    std::unique_ptr<QWidget> w(make());
    w->setLayoutDirection(direction);
    w->setFixedSize(size);
    w->ensurePolished();
    return w->grab().toImage();
}

MirrorDistances mirrorDistances(const QImage& ltr, const QImage& rtl)
{
    const auto ltrInk = inkCells(ltr, false);
    const auto flippedInk = inkCells(ltr, true);
    const auto rtlInk = inkCells(rtl, false);
    return {distance(ltrInk, flippedInk), distance(rtlInk, flippedInk), distance(rtlInk, ltrInk)};
}

}  // namespace tc::test
