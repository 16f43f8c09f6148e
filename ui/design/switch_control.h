#pragma once

// Small controls of the monitoring settings pages (compact sizes, symbol segments): an on/off switch (a checkable button drawn as a track and knob)
// and a segmented picker (exclusive buttons in a rounded frame). Both follow the app-wide appearance.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>

#include <vector>

namespace tc {

class DSSettingSwitch : public QAbstractButton {
    Q_OBJECT
public:
    // `small`: the compact size (28 × 16) instead of 36 × 20.
    explicit DSSettingSwitch(bool small = false, QWidget* parent = nullptr);
    // Sets the state without emitting toggled() or clicked() (a model read must never write back).
    void setCheckedSilently(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool small_;
};

// One segment: a text, or a symbol (drawn from the symbol font) when `symbol` is not empty.
struct DSSegment {
    QString text;
    QString symbol;
};

class DSSettingSegments : public QFrame {
    Q_OBJECT
public:
    DSSettingSegments(const std::vector<DSSegment>& segments, int width, QWidget* parent = nullptr);
    // Replaces the segments (keeps the selection index when it still exists).
    void setSegments(const std::vector<DSSegment>& segments);
    int count() const;
    int currentIndex() const;
    // Selects without emitting selected().
    void setCurrentIndexSilently(int index);
    QAbstractButton* button(int index) const;

signals:
    // The user chose segment `index`.
    void selected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* group_;
    int width_;
};

}  // namespace tc
