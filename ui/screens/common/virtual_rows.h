#pragma once

// A long keyed list of rows inside a scrolling page that builds only the rows near the visible part of the
// page. Row widgets are kept in a small pool and filled again for other items as the page scrolls, so a list of
// 10,000 items costs as many widgets as fit in about three screens.
//
// Use it like KeyedRows: sync(items, keyOf, make, fill) after every publication. `fill` is also called later,
// when a row scrolls into view, so it must capture what it reads by value. While an item stays in view its
// widget stays bound to it (it is filled again in place on sync, never made again), so hover and clicks on it
// keep working across publications. Rows are as high as their filled widget wants at the list's width (heights
// of rows not yet seen are estimated from the smallest row seen so far).

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QScrollArea;

namespace tc {

class VirtualRowsBase : public QWidget {
public:
    explicit VirtualRowsBase(int spacing, QWidget* parent = nullptr);
    ~VirtualRowsBase() override;

    // How many row widgets exist (bound and pooled).
    int builtRowCount() const { return int(widgets_.size()); }
    // How many rows are bound to items now.
    int boundRowCount() const { return int(bound_.size()); }
    // The content height of all rows (known heights and estimates).
    int contentHeight() const { return total_; }
    // The top of row `index` in this widget (estimates included); -1 out of range.
    int rowTop(std::size_t index) const;
    // Binds and places the rows near the visible part now (normally done on scrolls, resizes and syncs).
    void layoutNow();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Number of items.
    virtual std::size_t itemCount() const = 0;
    // Makes one row widget (a child of this widget).
    virtual QWidget* makeRow() = 0;
    // Fills `w` with item `index` and remembers that `w` shows that item's key.
    virtual void bindRow(QWidget* w, std::size_t index) = 0;
    // `w` shows no item any more.
    virtual void unbindRow(QWidget* w) = 0;

    // Called by sync() after the items changed: `stay` maps each bound widget whose key is still listed to the
    // key's new index (it is filled again in place); `heights` gives each item's height when known (-1 not).
    void itemsChanged(const std::map<QWidget*, std::size_t>& stay, std::vector<int> heights);
    // The measured height of item `index` in the current items (-1 not measured).
    int measuredHeight(std::size_t index) const { return index < heights_.size() ? heights_[index] : -1; }

    // Stops following the page (no layout runs any more); the derived list calls it first when it goes.
    void detach();

    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleLayout();
    void attachScrollArea();
    std::pair<int, int> wantedSpan() const;
    int measure(QWidget* w, int width) const;
    void computeOffsets();
    void release(QWidget* w);

    int spacing_;
    std::vector<int> heights_;  // -1: not measured yet
    std::vector<int> offsets_;  // top of each row
    int total_ = 0;
    int estimate_ = 0;  // the smallest measured height, once one is
    int measuredWidth_ = -1;
    std::vector<QWidget*> widgets_;          // every row widget
    std::vector<QWidget*> pool_;             // row widgets bound to nothing (hidden)
    std::map<std::size_t, QWidget*> bound_;  // item index -> widget
    std::map<QWidget*, bool> stale_;         // bound widgets to fill again
    QPointer<QScrollArea> area_;
    bool inLayout_ = false;
    bool detached_ = false;
    const QObject* watchedViewport_ = nullptr;
    bool scheduled_ = false;
};

template <class Key, class W, class Item> class VirtualRows final : public VirtualRowsBase {
public:
    using KeyOf = std::function<Key(const Item&)>;
    using Make = std::function<W*(QWidget* parent)>;
    using Fill = std::function<void(W*, const Item&, std::size_t index)>;

    explicit VirtualRows(int spacing = 0, QWidget* parent = nullptr) : VirtualRowsBase(spacing, parent) {}
    ~VirtualRows() override { detach(); }

    void sync(std::vector<Item> items, KeyOf keyOf, Make make, Fill fill)
    {
        make_ = std::move(make);
        fill_ = std::move(fill);
        // Heights already measured follow their keys.
        std::map<Key, int> known;
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (const int h = measuredHeight(i); h >= 0) known.emplace(keys_[i], h);
        std::vector<Key> keys;
        std::vector<Item> kept;
        keys.reserve(items.size());
        kept.reserve(items.size());
        std::map<Key, std::size_t> firstIndex;
        std::vector<int> heights;
        heights.reserve(items.size());
        for (Item& item : items) {
            Key k = keyOf(item);
            if (!firstIndex.emplace(k, kept.size()).second) continue;  // a repeated key keeps its first item
            const auto it = known.find(k);
            heights.push_back(it != known.end() ? it->second : -1);
            keys.push_back(std::move(k));
            kept.push_back(std::move(item));
        }
        std::map<QWidget*, std::size_t> stay;
        for (const auto& [w, key] : keyOfWidget_)
            if (auto it = firstIndex.find(key); it != firstIndex.end()) stay.emplace(w, it->second);
        items_ = std::move(kept);
        keys_ = std::move(keys);
        itemsChanged(stay, std::move(heights));
    }

    // The widget of the item with `key` while it is built (near the visible part), else null.
    W* widget(const Key& key) const
    {
        for (const auto& [w, k] : keyOfWidget_)
            if (k == key) return static_cast<W*>(w);
        return nullptr;
    }
    // The position of the item with `key` in the last sync; -1 when absent.
    int indexOf(const Key& key) const
    {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == key) return int(i);
        return -1;
    }

protected:
    std::size_t itemCount() const override { return items_.size(); }
    QWidget* makeRow() override { return make_(this); }
    void bindRow(QWidget* w, std::size_t index) override
    {
        keyOfWidget_[w] = keys_[index];
        fill_(static_cast<W*>(w), items_[index], index);
    }
    void unbindRow(QWidget* w) override { keyOfWidget_.erase(w); }

private:
    std::vector<Item> items_;
    std::vector<Key> keys_;
    std::map<QWidget*, Key> keyOfWidget_;
    Make make_;
    Fill fill_;
};

}  // namespace tc
