#pragma once

// Small controls shared by the screens: a switch, a segmented control and a flow layout. Each can be
// updated in place (set the value or the texts without making it again) and follows the appearance.

#include "ui/design/ds_widget.h"

#include <QLayout>
#include <QStringList>

#include <functional>
#include <vector>

namespace tc {

// An on/off switch. A click, Space or Return flips it and calls `onToggle` with the new value;
// setOn() changes it without calling back (a publication).
class DSSwitch : public DSWidget {
    Q_OBJECT
public:
    explicit DSSwitch(bool on = false, std::function<void(bool)> onToggle = {}, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    void setOnToggle(std::function<void(bool)> onToggle) { onToggle_ = std::move(onToggle); }
    // Flips as a click would (nothing while disabled).
    void toggle();

    QSize sizeHint() const override { return {36, 20}; }
    QRect focusRingRect() const override { return QRect(QPoint(0, 0), sizeHint()); }
    double focusRingRadius() const override { return -1; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool on_;
    std::function<void(bool)> onToggle_;
};

// A row of mutually exclusive segments. A click on a segment (or Left/Right) selects it and calls
// `onSelect` with its index; setCurrentIndex() changes it without calling back.
class DSSegmentedControl : public DSWidget {
    Q_OBJECT
public:
    explicit DSSegmentedControl(QStringList labels, int current = 0, std::function<void(int)> onSelect = {},
                                QWidget* parent = nullptr);

    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    int count() const { return int(labels_.size()); }
    QStringList labels() const { return labels_; }
    // New texts for the segments (a language change); the selection stays when it still exists.
    void setLabels(QStringList labels);
    void setOnSelect(std::function<void(int)> onSelect) { onSelect_ = std::move(onSelect); }
    // Selects as a click would: calls back only when the index changes.
    void select(int index);
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    double focusRingRadius() const override { return 8; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<int> segmentWidths() const;

    QStringList labels_;
    int current_;
    std::function<void(int)> onSelect_;
};

// Lays its items out left to right and wraps to a new row when the width runs out (chips, tags, flags).
class DSFlowLayout : public QLayout {
public:
    explicit DSFlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~DSFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    // Moves the item at `from` to `to` (keeps the widget, for lists updated by key).
    void moveItem(int from, int to);
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int hSpacing_;
    int vSpacing_;
};

}  // namespace tc
