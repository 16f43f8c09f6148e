#include "ui/design/controls.h"

#include "core/l10n.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QPainterPath>

#include <algorithm>

namespace tc {

namespace {

QColor dimmed(QColor c, bool enabled)
{
    if (!enabled) c.setAlphaF(c.alphaF() * 0.45);
    return c;
}

}  // namespace

DSSwitch::DSSwitch(bool on, std::function<void(bool)> onToggle, QWidget* parent)
    : DSWidget(parent), on_(on), onToggle_(std::move(onToggle))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(L10n::string(QStringLiteral("controls.switch")));
}

void DSSwitch::setOn(bool on)
{
    if (on == on_) return;
    on_ = on;
    update();
}

void DSSwitch::toggle()
{
    if (!isEnabled()) return;
    on_ = !on_;
    update();
    if (onToggle_) onToggle_(on_);
}

void DSSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(QPointF(0, 0), QSizeF(sizeHint())).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    const SwitchStyle style = switchStyle(scheme(), on_, isEnabled());
    p.setPen(Qt::NoPen);
    p.setBrush(style.track);
    p.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    const double x = on_ ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(style.knob);
    // On sits at the trailing end: the right in a left-to-right layout, the left when mirrored.
    p.drawEllipse(visualRectF(layoutDirection(), track, QRectF(x, track.top() + 2, knob, knob)));
}

void DSSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
}

void DSSwitch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        toggle();
    else
        DSWidget::keyPressEvent(event);
}

DSSegmentedControl::DSSegmentedControl(QStringList labels, int current, std::function<void(int)> onSelect,
                                       QWidget* parent)
    : DSWidget(parent), labels_(std::move(labels)),
      current_(std::clamp(current, 0, std::max(0, int(labels_.size()) - 1))), onSelect_(std::move(onSelect))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(DSFont::captionMedium());
}

void DSSegmentedControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == current_) return;
    current_ = index;
    update();
}

void DSSegmentedControl::setLabels(QStringList labels)
{
    labels_ = std::move(labels);
    current_ = std::clamp(current_, 0, std::max(0, count() - 1));
    updateGeometry();
    update();
}

void DSSegmentedControl::select(int index)
{
    if (!isEnabled() || index < 0 || index >= count() || index == current_) return;
    current_ = index;
    update();
    if (onSelect_) onSelect_(index);
}

std::vector<int> DSSegmentedControl::segmentWidths() const
{
    const QFontMetrics metrics(font());
    std::vector<int> widths;
    for (const QString& label : labels_) widths.push_back(metrics.horizontalAdvance(label) + 24);
    return widths;
}

QSize DSSegmentedControl::sizeHint() const
{
    const auto widths = segmentWidths();
    int total = 4;
    for (int w : widths) total += w;
    return {total, QFontMetrics(font()).height() + 12};
}

QRect DSSegmentedControl::segmentRect(int index) const
{
    if (index < 0 || index >= count()) return {};
    const auto widths = segmentWidths();
    int x = 2;
    for (int i = 0; i < index; ++i) x += widths[std::size_t(i)];
    // The first segment sits at the leading edge: the right one in a right-to-left layout.
    return QStyle::visualRect(layoutDirection(), rect(), QRect(x, 2, widths[std::size_t(index)], height() - 4));
}

void DSSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DSColors c = colors();
    p.setPen(Qt::NoPen);
    p.setBrush(dimmed(c.surfaceSecondary(), isEnabled()));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setFont(font());
    for (int i = 0; i < count(); ++i) {
        const QRect r = segmentRect(i);
        if (i == current_) {
            p.setPen(Qt::NoPen);
            p.setBrush(dimmed(c.surface(), isEnabled()));
            p.drawRoundedRect(QRectF(r), 6, 6);
        }
        p.setPen(dimmed(i == current_ ? c.textPrimary() : c.textSecondary(), isEnabled()));
        p.drawText(r, Qt::AlignCenter, labels_[i]);
    }
}

void DSSegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) {
            select(i);
            return;
        }
    }
}

void DSSegmentedControl::keyPressEvent(QKeyEvent* event)
{
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    if (event->key() == Qt::Key_Left)
        select(current_ - forward);
    else if (event->key() == Qt::Key_Right)
        select(current_ + forward);
    else
        DSWidget::keyPressEvent(event);
}

DSFlowLayout::DSFlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

DSFlowLayout::~DSFlowLayout()
{
    for (QLayoutItem* item : items_) delete item;
}

void DSFlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* DSFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* DSFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

void DSFlowLayout::moveItem(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to) return;
    QLayoutItem* item = items_[std::size_t(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, item);
    invalidate();
}

int DSFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize DSFlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize DSFlowLayout::sizeHint() const
{
    // One row as wide as all items: what the layout asks for when nothing limits it.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width() + (shown++ ? hSpacing_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void DSFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int DSFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + vSpacing_;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + hSpacing_;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight - rect.y() + m.bottom();
}

}  // namespace tc
