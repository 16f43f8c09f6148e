#pragma once

// The row of tabs at the top of a screen (jobs, storage hub, network): one button per tab at the leading edge,
// 16 apart, inset 24 at the sides and 8 at the top, on DSColors.background, with a 1 px DSColors.border line
// laid over the bottom edge (it covers the lower pixel of the selected tab's 2 px underline). A tab's button
// is its symbol (12, medium) and title (bodyMedium) over a 2 px underline; the selected tab is drawn in
// textPrimary with a primary underline, the others in textSecondary with a clear one. A change of selection
// fades the colours and underlines over 0.15 s (ease in and out).
//
// The bar only draws: a click emits tabClicked and the screen decides what is selected (setSelected).

#include "ui/screens/common/selection_fade.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace tc {

class DSBox;
class ScreenBox;

class ScreenTabBar : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        int id = 0;          // the screen's own tab value
        QString objectName;  // of the tab's button
        QString symbol;
        QString title;
    };

    explicit ScreenTabBar(std::vector<Tab> tabs, QWidget* parent = nullptr);

    // Draws `id` as selected: with the 0.15 s fade when `animated` (a click), else at once (the first
    // selection, a change that did not come from the bar).
    void setSelected(int id, bool animated);
    int selected() const { return selected_; }
    // Lists or hides a tab's button.
    void setTabVisible(int id, bool visible);
    ScreenBox* button(int id) const;
    // How strongly a tab is drawn as selected now (0…1).
    double selectionWeight(int id) const;
    SelectionFade* fade() const { return fade_; }

signals:
    // The user clicked a tab's button (the selected one too).
    void tabClicked(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Button {
        int id;
        ScreenBox* box;
    };
    void paintTabs();

    std::vector<Button> buttons_;
    DSBox* line_ = nullptr;
    SelectionFade* fade_;
    int selected_ = -1;
};

}  // namespace tc
