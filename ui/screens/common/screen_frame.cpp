#include "ui/screens/common/screen_frame.h"
#include "ui/design/painting.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tc {

namespace {
// The page's content: paints the background token.
class PageContent : public DSWidget {
public:
    using DSWidget::DSWidget;

    // A page's height follows its width (wrapping texts). The layout's own minimum takes every text at its
    // narrowest, far taller than at any width the page is shown at, and the scroll area kept that height as blank
    // space below the last section; without it, the scroll area sizes the page by heightForWidth() at its width.
    QSize minimumSizeHint() const override
    {
        const QSize least = DSWidget::minimumSizeHint();
        return layout() && layout()->hasHeightForWidth() ? QSize(least.width(), 0) : least;
    }

protected:
    std::optional<FrameSpec> frameFor(bool) const override
    {
        return FrameSpec{colors().background(), std::nullopt, 0, 0, {}};
    }
};
}  // namespace

ScreenBox::ScreenBox(FrameFn frame, QWidget* parent) : DSClickable(parent), frame_(std::move(frame))
{
    setAcceptsClicks(false);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void ScreenBox::setFrame(FrameFn frame)
{
    // A look that draws the same as the one in force (at rest and hovered) needs no repaint; a change of
    // appearance repaints anyway, with the new look.
    const DSColors c = colors();
    const bool same = frame_ && frame && frame_(c, false) == frame(c, false) && frame_(c, true) == frame(c, true);
    frame_ = std::move(frame);
    if (!same) update();
}

void ScreenBox::setHoverAnimation(int ms)
{
    if (ms >= 0) enableHover(ms);
}

void ScreenBox::setOnClick(std::function<void()> action)
{
    action_ = std::move(action);
    setClickEnabled(bool(action_));
}

void ScreenBox::setClickEnabled(bool enabled)
{
    const bool on = enabled && action_;
    if (on == acceptsClicks() && testAttribute(Qt::WA_SetCursor)) return;
    setAcceptsClicks(on);
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

std::optional<FrameSpec> ScreenBox::frameFor(bool hovered) const
{
    return frame_ ? frame_(colors(), hovered) : std::nullopt;
}

void ScreenBox::activate()
{
    if (action_) action_();
}

void ScreenBox::hoverChanged(bool hovered)
{
    if (onHoverChanged) onHoverChanged(hovered);
}

FrameSpec frame(const QColor& fill, std::optional<QColor> border, double radius, ShadowSpec shadow)
{
    return FrameSpec{fill, border, 1, radius, shadow};
}

ShadowSpec blackShadow(const DSColors& colors, double lightOpacity, double darkOpacity, double radius, double dy)
{
    return ShadowSpec{withOpacity(DSColors::black(), colors.isDark() ? darkOpacity : lightOpacity), radius, 0, dy};
}

QWidget* makeDivider(QWidget* parent, int leftInset)
{
    auto* holder = new QWidget(parent);
    auto* row = makeRow(0, QMargins(leftInset, 0, 0, 0));
    holder->setLayout(row);
    auto* line = new DSBox(token(&DSColors::border), std::nullopt, 0, holder);
    line->setFixedHeight(1);
    row->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}

DSText* makeText(const QString& text, const QFont& font, ColorRole color, QWidget* parent, int maxLines)
{
    auto* label = new DSText(text, font, std::move(color), parent);
    if (maxLines > 0) label->setMaxLines(maxLines);
    return label;
}

ScreenBox* makeDot(int side, ColorRole fill, QWidget* parent, std::optional<ColorRole> outline)
{
    auto* dot = new ScreenBox(
        [fill, outline](const DSColors& c, bool) {
            return frame(fill(c), outline ? std::optional((*outline)(c)) : std::nullopt, -1);
        },
        parent);
    dot->setFixedSize(side, side);
    return dot;
}

QHBoxLayout* makeRow(int spacing, const QMargins& margins)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(spacing);
    row->setContentsMargins(visualMargins(QGuiApplication::layoutDirection(), margins));
    return row;
}

QVBoxLayout* makeColumn(int spacing, const QMargins& margins)
{
    auto* column = new QVBoxLayout();
    column->setSpacing(spacing);
    column->setContentsMargins(visualMargins(QGuiApplication::layoutDirection(), margins));
    return column;
}

ScreenPage::ScreenPage(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    content_ = new PageContent();
    sections_ = new QVBoxLayout(content_);
    sections_->setContentsMargins(24, 24, 24, 24);
    sections_->setSpacing(24);
    sections_->addStretch(1);
    setWidget(content_);
}

void ScreenPage::addSection(QWidget* section)
{
    // The closing stretch stays last.
    sections_->insertWidget(sections_->count() - 1, section);
}

void ScreenPage::requestRefresh()
{
    stale_ = true;
    if (isVisible()) queueRefresh();
}

void ScreenPage::queueRefresh()
{
    if (queued_) return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        // Hidden meanwhile: the refresh waits for the next showEvent.
        if (stale_ && isVisible()) refreshNow();
    });
}

void ScreenPage::refreshNow()
{
    stale_ = false;
    ++refreshCount_;
    refresh();
}

void ScreenPage::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (stale_) queueRefresh();
}

}  // namespace tc
