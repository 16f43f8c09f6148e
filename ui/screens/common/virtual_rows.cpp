#include "ui/screens/common/virtual_rows.h"

#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tc {

namespace {
// The height assumed for rows before any row was measured.
constexpr int kFirstEstimate = 48;
// Rows are built this far (at least) above and below the visible part, so short scrolls show built rows.
constexpr int kMinimumOverscan = 600;
// Without a visible scrolling page: the first rows down to this height are built.
constexpr int kUnplacedSpan = 3000;
}  // namespace

VirtualRowsBase::VirtualRowsBase(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

VirtualRowsBase::~VirtualRowsBase() { detach(); }

void VirtualRowsBase::detach()
{
    // Only a flag: while the page goes its scroll area may be half destroyed, and the connection and the event
    // filter end with this object anyway.
    detached_ = true;
}

QSize VirtualRowsBase::sizeHint() const { return QSize(0, total_); }

QSize VirtualRowsBase::minimumSizeHint() const { return QSize(0, total_); }

int VirtualRowsBase::rowTop(std::size_t index) const { return index < offsets_.size() ? offsets_[index] : -1; }

void VirtualRowsBase::itemsChanged(const std::map<QWidget*, std::size_t>& stay, std::vector<int> heights)
{
    heights_ = std::move(heights);
    std::map<std::size_t, QWidget*> next;
    for (const auto& [index, w] : bound_) {
        const auto it = stay.find(w);
        if (it == stay.end() || next.count(it->second)) {
            release(w);
        } else {
            next.emplace(it->second, w);
            stale_[w] = true;  // the item may have changed: filled again on the layout below
        }
    }
    bound_ = std::move(next);
    layoutNow();
}

void VirtualRowsBase::release(QWidget* w)
{
    unbindRow(w);
    stale_.erase(w);
    w->hide();
    pool_.push_back(w);
}

void VirtualRowsBase::computeOffsets()
{
    const std::size_t n = heights_.size();
    const int estimate = estimate_ > 0 ? estimate_ : kFirstEstimate;
    offsets_.resize(n);
    int y = 0;
    for (std::size_t i = 0; i < n; ++i) {
        offsets_[i] = y;
        y += (heights_[i] >= 0 ? heights_[i] : estimate) + (i + 1 < n ? spacing_ : 0);
    }
    total_ = y;
}

int VirtualRowsBase::measure(QWidget* w, int width) const
{
    if (QLayout* layout = w->layout()) layout->invalidate();
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    return std::max(std::min(h, w->maximumHeight()), std::max(w->minimumHeight(), 0));
}

void VirtualRowsBase::attachScrollArea()
{
    QScrollArea* area = nullptr;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if ((area = qobject_cast<QScrollArea*>(p))) break;
    if (area == area_) return;
    if (area_) {
        area_->verticalScrollBar()->disconnect(this);
        area_->viewport()->removeEventFilter(this);
    }
    area_ = area;
    if (!area) return;
    // Scrolling binds the rows that come into view at once, before the page paints.
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutNow(); });
    area->viewport()->installEventFilter(this);
    watchedViewport_ = area->viewport();
}

bool VirtualRowsBase::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by address only: the page may be half destroyed when its viewport still sends events.
    if (event->type() == QEvent::Resize && !detached_ && watched == watchedViewport_) scheduleLayout();
    return QWidget::eventFilter(watched, event);
}

std::pair<int, int> VirtualRowsBase::wantedSpan() const
{
    if (area_ && isVisible()) {
        const QWidget* viewport = area_->viewport();
        const int top = mapFrom(viewport, QPoint(0, 0)).y();
        const int h = viewport->height();
        const int over = std::max(h, kMinimumOverscan);
        return {top - over, top + h + over};
    }
    return {0, kUnplacedSpan};
}

void VirtualRowsBase::layoutNow()
{
    if (detached_) return;
    if (inLayout_) {
        scheduleLayout();
        return;
    }
    inLayout_ = true;
    attachScrollArea();
    const int width = this->width() > 0 ? this->width() : (parentWidget() ? parentWidget()->width() : 0);
    if (width != measuredWidth_) {
        // Heights follow the width (wrapped texts): measure again.
        std::fill(heights_.begin(), heights_.end(), -1);
        estimate_ = 0;
        measuredWidth_ = width;
    }
    const std::size_t n = heights_.size();
    const int oldTotal = total_;
    for (int pass = 0; pass < 4; ++pass) {
        computeOffsets();
        const auto [top, bottom] = wantedSpan();
        std::size_t first = 0;
        std::size_t last = 0;
        if (n > 0) {
            const auto upper = std::upper_bound(offsets_.begin(), offsets_.end(), top);
            first = upper == offsets_.begin() ? 0 : std::size_t(upper - offsets_.begin()) - 1;
            last = std::size_t(std::lower_bound(offsets_.begin(), offsets_.end(), bottom) - offsets_.begin());
            last = std::max(last, first);
        }
        for (auto it = bound_.begin(); it != bound_.end();) {
            if (it->first < first || it->first >= last) {
                release(it->second);
                it = bound_.erase(it);
            } else {
                ++it;
            }
        }
        bool changed = false;
        for (std::size_t i = first; i < last; ++i) {
            QWidget* w = nullptr;
            bool fill = false;
            if (const auto it = bound_.find(i); it != bound_.end()) {
                w = it->second;
                fill = stale_.erase(w) > 0;
            } else {
                if (!pool_.empty()) {
                    w = pool_.back();
                    pool_.pop_back();
                } else {
                    w = makeRow();
                    w->setParent(this);
                    widgets_.push_back(w);
                }
                bound_.emplace(i, w);
                fill = true;
            }
            if (fill) bindRow(w, i);
            if (fill || heights_[i] < 0) {
                const int h = measure(w, width);
                if (h != heights_[i]) {
                    heights_[i] = h;
                    changed = true;
                }
                estimate_ = estimate_ > 0 ? std::min(estimate_, h) : h;
            }
        }
        if (!changed) break;
    }
    computeOffsets();
    for (const auto& [i, w] : bound_) {
        w->setGeometry(0, offsets_[i], width, heights_[i]);
        if (w->isHidden()) w->show();
    }
    if (total_ != oldTotal) updateGeometry();
    inLayout_ = false;
}

void VirtualRowsBase::scheduleLayout()
{
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            layoutNow();
        },
        Qt::QueuedConnection);
}

void VirtualRowsBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) scheduleLayout();
}

void VirtualRowsBase::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    scheduleLayout();
}

void VirtualRowsBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleLayout();
}

}  // namespace tc
