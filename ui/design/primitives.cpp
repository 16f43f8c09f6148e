#include "ui/design/primitives.h"

#include "core/l10n.h"
#include "ui/design/style/contrast.h"

#include "ui/design/painting.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cmath>

namespace tc {
namespace {

struct LaidLine {
    QString text;
    double width;
};

// Breaks `text` into lines at `width` (no wrapping when width <= 0), keeping at most maxLines (0 = all);
// the last kept line ends in an ellipsis when text remains.
std::vector<LaidLine> layoutLines(const QString& text, const QFont& font, double width, int maxLines)
{
    std::vector<LaidLine> out;
    const QFontMetricsF fm(font);
    if (width <= 0 || maxLines == 1) {
        QString t = text;
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (width > 0 && fm.horizontalAdvance(t) > width) t = fm.elidedText(t, Qt::ElideRight, width);
        out.push_back({t, fm.horizontalAdvance(t)});
        return out;
    }
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const bool last = maxLines > 0 && int(out.size()) + 1 == maxLines;
        if (last && line.textStart() + line.textLength() < text.size()) {
            QString rest = text.mid(line.textStart());
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString cut = fm.elidedText(rest, Qt::ElideRight, width);
            out.push_back({cut, fm.horizontalAdvance(cut)});
            break;
        }
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        out.push_back({part, line.naturalTextWidth()});
        if (last) break;
    }
    layout.endLayout();
    if (out.empty()) out.push_back({QString(), 0});
    return out;
}

int lineHeight(const QFont& font) { return int(std::ceil(QFontMetricsF(font).height())); }

// The width of `text` on one line as the lines are laid out: QFontMetricsF falls short of it for joined scripts
// (Arabic), and a word given only that much room breaks in two.
double laidOutWidth(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    const double width = line.isValid() ? line.naturalTextWidth() : 0.0;
    layout.endLayout();
    return std::max(width, QFontMetricsF(font).horizontalAdvance(text));
}

}  // namespace

DSText::DSText(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
    : DSWidget(parent), text_(text), font_(font), color_(std::move(color))
{
    refresh();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void DSText::refresh()
{
    shown_ = upper_ ? QLocale().toUpper(text_) : text_;
    setAccessibleName(text_);
    updateCutTip();
    updateGeometry();
    update();
}

void DSText::resizeEvent(QResizeEvent* event)
{
    DSWidget::resizeEvent(event);
    updateCutTip();
}

void DSText::updateCutTip()
{
    bool cut = false;
    if (maxLines_ > 0 && width() > 0 && !shown_.isEmpty()) {
        const auto lines = layoutLines(shown_, font_, width(), maxLines_);
        cut = maxLines_ == 1 ? lines.front().text != QString(shown_).replace(QLatin1Char('\n'), QLatin1Char(' '))
                             : layoutLines(shown_, font_, width(), 0).size() > lines.size();
    }
    const bool ownTip = !toolTip().isEmpty() && toolTip() != cutTip_;
    if (ownTip) return;
    cutTip_ = cut ? text_ : QString();
    if (toolTip() != cutTip_) setToolTip(cutTip_);
}

void DSText::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    refresh();
}

void DSText::setColorRole(ColorRole color)
{
    // Roles are functions of the tokens: one that gives the colour now shown needs no repaint (a change of
    // appearance repaints anyway, with the new role).
    const bool same = color_ && color && color_(colors()) == color(colors());
    color_ = std::move(color);
    if (!same) update();
}

void DSText::setMaxLines(int lines)
{
    maxLines_ = std::max(0, lines);
    refresh();
}

void DSText::setSingleLine()
{
    setMaxLines(1);
    QSizePolicy sp(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSizePolicy(sp);
}

void DSText::setTextAlignment(Qt::Alignment alignment)
{
    if (alignment == alignment_) return;
    alignment_ = alignment;
    update();
}

void DSText::setUpperCase(bool upper, double tracking)
{
    upper_ = upper;
    font_.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    refresh();
}

int DSText::lineCountForWidth(int width) const { return int(layoutLines(shown_, font_, width, maxLines_).size()); }

namespace {

// Scripts written without spaces between words (Chinese, Japanese, Korean, Thai...) break between characters.
bool breaksWithoutSpaces(const QString& word)
{
    for (const QChar ch : word) {
        const ushort u = ch.unicode();
        if ((u >= 0x0E00 && u <= 0x0EFF) || (u >= 0x1000 && u <= 0x109F) || (u >= 0x1780 && u <= 0x17FF) ||
            u >= 0x2E80 || ch.isSurrogate())
            return true;
    }
    return false;
}

}  // namespace

namespace {

double longestRun(const QString& text, const std::function<double(const QString&)>& measure)
{
    double longest = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (!breaksWithoutSpaces(word)) {
            longest = std::max(longest, measure(word));
            continue;
        }
        // The line-break rules: a run ends where a line may break (between ideographs, before a Thai word...).
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, word);
        int start = 0;
        while (finder.toNextBoundary() != -1) {
            const int end = finder.position();
            longest = std::max(longest, measure(word.mid(start, end - start)));
            start = end;
        }
    }
    return longest;
}

}  // namespace

double longestUnbreakableRun(const QString& text, const QFontMetricsF& fm)
{
    return longestRun(text, [&fm](const QString& run) { return fm.horizontalAdvance(run); });
}

double longestUnbreakableRun(const QString& text, const QFont& font)
{
    return longestRun(text, [&font](const QString& run) { return laidOutWidth(run, font); });
}

QSize DSText::sizeHint() const
{
    double natural = 0;
    for (const QString& part : shown_.split(QLatin1Char('\n'))) natural = std::max(natural, laidOutWidth(part, font_));
    const int w = int(std::ceil(natural)) + 1;
    return QSize(w, heightForWidth(w));
}

QSize DSText::minimumSizeHint() const
{
    // A wrapping text can narrow down to its longest word; a one-line text elides, so it can narrow further.
    const QSize hint = sizeHint();
    if (maxLines_ == 1) {
        if (sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) return hint;
        return QSize(std::min(hint.width(), 24), lineHeight(font_));
    }
    const double longest = longestUnbreakableRun(shown_, font_);
    const int w = std::min(hint.width(), int(std::ceil(longest)) + 1);
    return QSize(w, heightForWidth(w));
}

int DSText::heightForWidth(int width) const
{
    const int lines = int(layoutLines(shown_, font_, std::max(width, 1), maxLines_).size());
    return lines * lineHeight(font_);
}

QColor DSText::paintedColor() const { return readableInk(color(), backdropsBehind(this), textContrastBound(font_)); }

void DSText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(paintedColor());
    const auto lines = layoutLines(shown_, font_, width(), maxLines_);
    const QFontMetricsF fm(font_);
    const int lh = lineHeight(font_);
    // Leading/left alignment means the right edge in a right-to-left layout (unless AlignAbsolute).
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment_);
    double y = 0;
    for (const auto& line : lines) {
        double x = 0;
        if (align & Qt::AlignHCenter)
            x = (width() - line.width) / 2.0;
        else if (align & Qt::AlignRight)
            x = width() - line.width;
        p.drawText(QPointF(x, y + fm.ascent()), line.text);
        y += lh;
    }
}

DSSymbol::DSSymbol(const QString& name, double pointSize, ColorRole color, QWidget* parent)
    : DSWidget(parent), name_(name), pointSize_(pointSize), color_(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DSSymbol::setSymbolName(const QString& name)
{
    if (name == name_) return;
    name_ = name;
    update();
}

void DSSymbol::setColorRole(ColorRole color)
{
    const bool same = color_ && color && color_(colors()) == color(colors());
    color_ = std::move(color);
    if (!same) update();
}

void DSSymbol::setFrameWidth(int width)
{
    if (width == frameWidth_) return;
    frameWidth_ = width;
    updateGeometry();
}

void DSSymbol::setFrameSide(int side)
{
    if (side == frameSide_) return;
    frameSide_ = side;
    updateGeometry();
}

void DSSymbol::setRotation(double degrees)
{
    if (degrees == rotation_) return;
    rotation_ = degrees;
    update();
}

QSize DSSymbol::sizeHint() const
{
    const int side = symbolSide(pointSize_);
    if (frameSide_ > 0) return QSize(frameSide_, frameSide_);
    return QSize(frameWidth_ > 0 ? frameWidth_ : side, side);
}

QColor DSSymbol::paintedColor() const { return readableInk(color(), backdropsBehind(this), kLargeTextContrast); }

void DSSymbol::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // drawSymbol mirrors pointing symbols by it
    drawSymbol(p, name_, QRectF(rect()), pointSize_, paintedColor(), rotation_);
}

DSSpinner::DSSpinner(int side, double scale, ColorRole color, QWidget* parent)
    : DSWidget(parent), side_(side), scale_(scale), color_(std::move(color)), timer_(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % 8;
        update();
    });
    setAccessibleName(L10n::string(QStringLiteral("ds.progress")));
}

void DSSpinner::paintSpinner(QPainter& p, const QRectF& rect, double scale, const QColor& color, int phase)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double full = 20.0 * scale;  // the platform's small indicator, scaled
    const QPointF c = rect.center();
    for (int i = 0; i < 8; ++i) {
        const double angle = (i * 45.0 - 90.0) * M_PI / 180.0;
        const double inner = full * 0.25, outer = full * 0.5;
        QColor col = color;
        col.setAlphaF(float(0.25 + 0.75 * (((i - phase + 8) % 8) / 7.0)));
        QPen pen(col, std::max(1.0, full / 10.0), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(c.x() + inner * std::cos(angle), c.y() + inner * std::sin(angle)),
                   QPointF(c.x() + outer * std::cos(angle), c.y() + outer * std::sin(angle)));
    }
    p.restore();
}

void DSSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSpinner(p, QRectF(rect()), scale_, color_(colors()), phase_);
}

void DSSpinner::showEvent(QShowEvent* event)
{
    DSWidget::showEvent(event);
    timer_->start();
}

void DSSpinner::hideEvent(QHideEvent* event)
{
    DSWidget::hideEvent(event);
    timer_->stop();
}

}  // namespace tc
