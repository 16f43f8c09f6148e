#pragma once

// The frame every screen is built on: a framed box (optionally a click target with a hover look), the
// scrolling page that updates in place, a keyed list of row widgets, and small layout helpers. How a screen
// uses them is written down in docs/screens.md.

#include "ui/design/ds_widget.h"
#include "ui/design/primitives.h"

#include <QBoxLayout>
#include <QScrollArea>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace tc {

// The frame of a box for the current colours and hover state; none paints nothing.
using FrameFn = std::function<std::optional<FrameSpec>(const DSColors& colors, bool hovered)>;

// A widget that paints a frame behind its children. With a click action it is a plain button (the whole box
// responds); `hoverMs` > 0 animates the change of look, 0 switches at once, < 0 keeps no hover state.
class ScreenBox : public DSClickable {
    Q_OBJECT
public:
    explicit ScreenBox(FrameFn frame = {}, QWidget* parent = nullptr);

    // A new look (for example another status tint); repaints.
    void setFrame(FrameFn frame);

    void setHoverAnimation(int ms);
    // Makes the box a click target; an empty action (or setClickEnabled(false)) makes it inert.
    void setOnClick(std::function<void()> action);
    void setClickEnabled(bool enabled);
    bool isClickEnabled() const { return acceptsClicks(); }
    // Room around the frame for its shadow.
    void setShadowMargins(const QMargins& margins) { setShadowRoom(margins); }
    // Repaints on hover changes so children that read isHovered() can follow.
    std::function<void(bool)> onHoverChanged;

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;
    void activate() override;
    void hoverChanged(bool hovered) override;

private:
    FrameFn frame_;
    std::function<void()> action_;
};

// A frame description in one call.
FrameSpec frame(const QColor& fill, std::optional<QColor> border = std::nullopt, double radius = 8,
                ShadowSpec shadow = {});
// Black at the given light/dark opacity.
ShadowSpec blackShadow(const DSColors& colors, double lightOpacity, double darkOpacity, double radius, double dy);

// A text label with an optional line limit (0 = wrap freely).
DSText* makeText(const QString& text, const QFont& font, ColorRole color, QWidget* parent, int maxLines = 0);
// A 1 px line in DSColors.border across the width, starting `leftInset` in.
QWidget* makeDivider(QWidget* parent, int leftInset = 0);
// A filled circle of a given side.
ScreenBox* makeDot(int side, ColorRole fill, QWidget* parent, std::optional<ColorRole> outline = std::nullopt);
// Layouts without surprises: given spacing and margins.
QHBoxLayout* makeRow(int spacing, const QMargins& margins = {});
QVBoxLayout* makeColumn(int spacing, const QMargins& margins = {});

// The scrolling page of a screen: content on DSColors.background, 24 of margin, 24 between sections.
//
// A screen makes its sections once (addSection) and fills them in refresh(): texts, values, colours and
// visibility change, keyed rows are added, moved or removed, nothing else is rebuilt. So scroll position,
// hover, focus, open sections and text being typed survive every publication.
//
// requestRefresh() coalesces requests into one refresh from the event loop (safe from inside a click handler
// of a section's widget). A page that is not visible (window closed to the tray, screen not shown) does no
// work: it only remembers that it is stale and refreshes once when it is shown again.
class ScreenPage : public QScrollArea {
    Q_OBJECT
public:
    explicit ScreenPage(QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Adds a section below the ones added before (above the closing stretch).
    void addSection(QWidget* section);

    void requestRefresh();
    // Runs refresh() now, visible or not (the first fill, tests).
    void refreshNow();
    // True while a requested refresh has not run yet (also while it waits for the page to be shown).
    bool refreshPending() const { return stale_; }
    // How many refreshes ran (for tests).
    int refreshCount() const { return refreshCount_; }

protected:
    // Brings every section up to date with the screen's data.
    virtual void refresh() = 0;
    void showEvent(QShowEvent* event) override;

private:
    void queueRefresh();

    QWidget* content_;
    QVBoxLayout* sections_;
    bool stale_ = false;
    bool queued_ = false;
    int refreshCount_ = 0;
};

// Keeps one widget per stable key in a box layout, from `offset` on, in the order of the items last given to
// sync(). Widgets of keys that stay are updated in place (never made again); new keys get a new widget,
// gone keys lose theirs, moved keys move. Every widget gets the layout stretch `stretch`.
template <class Key, class W = QWidget> class KeyedRows {
public:
    explicit KeyedRows(QBoxLayout* layout, int offset = 0, int stretch = 0)
        : layout_(layout), offset_(offset), stretch_(stretch)
    {}

    // make(item) -> W* makes a widget; update(W*, item, index) fills it (also right after make).
    template <class Item, class KeyOf, class Make, class Update>
    void sync(const std::vector<Item>& items, KeyOf keyOf, Make make, Update update)
    {
        std::map<Key, W*> next;
        std::vector<W*> order;
        order.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            Key key = keyOf(items[i]);
            if (next.count(key)) continue;  // a repeated key keeps its first item
            W* w = nullptr;
            if (auto it = widgets_.find(key); it != widgets_.end()) {
                w = it->second;
                widgets_.erase(it);
            } else {
                w = make(items[i]);
            }
            update(w, items[i], order.size());
            next.emplace(std::move(key), w);
            order.push_back(w);
        }
        for (auto& [key, w] : widgets_) {
            layout_->removeWidget(w);
            w->hide();
            w->deleteLater();
        }
        widgets_ = std::move(next);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int at = offset_ + int(i);
            if (layout_->indexOf(order[i]) != at) {
                layout_->removeWidget(order[i]);
                layout_->insertWidget(at, order[i], stretch_);
            }
            order[i]->show();
        }
        order_ = std::move(order);
    }

    W* widget(const Key& key) const
    {
        const auto it = widgets_.find(key);
        return it == widgets_.end() ? nullptr : it->second;
    }
    // The widgets in their order.
    const std::vector<W*>& widgets() const { return order_; }
    std::size_t size() const { return order_.size(); }

private:
    QBoxLayout* layout_;
    int offset_;
    int stretch_;
    std::map<Key, W*> widgets_;
    std::vector<W*> order_;
};

}  // namespace tc
