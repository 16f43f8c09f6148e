#pragma once

// The tray popover's content: a header with the application's name and three buttons (monitoring settings,
// back to the window, quit), the rows of the displayed tab (or an empty state) and a bar of the tabs that
// have rows. 300 wide, natural height up to the height it is given (the screen it opens on): beyond that the
// rows scroll between the header and the tab bar, which stay whole. Refreshes in place whenever a store it
// reads announces a change.

#include "monitoring/config/monitor_config.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/common/selection_fade.h"
#include "ui/screens/menubar/menubar_model.h"
#include "ui/screens/menubar/monitoring_inputs.h"

#include <QWidget>

class QScrollArea;

#include <memory>

namespace tc {

class BarGauge;
class RingGauge;

// One metric of the panel: symbol, title and the value in the item's style.
class MetricRowView : public QWidget {
    Q_OBJECT
public:
    explicit MetricRowView(QWidget* parent = nullptr);
    void fill(const menubar::RowModel& row, bool divider);

    DSText* valueLabel() const { return value_; }
    BarGauge* bar() const { return bar_; }
    RingGauge* ring() const { return ring_; }

private:
    QWidget* divider_;
    DSSymbol* symbol_;
    DSText* title_;
    QWidget* stateBox_;
    ScreenBox* stateDot_;
    DSText* stateLabel_;
    BarGauge* bar_;
    RingGauge* ring_;
    DSText* value_;
    QColor statusColor_;
};

class MenuBarPanelView : public QWidget {
    Q_OBJECT
public:
    MenuBarPanelView(MonitoringInputs inputs, MonitorTab selectedTab = MonitorTab::overview, QWidget* parent = nullptr);

    MonitorTab selectedTab() const { return selectedTab_; }
    MonitorTab displayedTab() const { return model_.displayed; }
    const menubar::PanelModel& model() const { return model_; }
    const KeyedRows<MetricKind, MetricRowView>& rows() const { return *rows_; }
    SelectionFade* tabFade() const { return tabFade_; }

    void requestRefresh();
    void refreshNow();
    bool refreshPending() const { return queued_; }

    // The most the panel may be high (0: no limit); the rows scroll when they need more.
    void setMaximumPanelHeight(int height);
    QScrollArea* rowsScroll() const { return scroll_; }
    QWidget* tabBar() const { return bar_; }

signals:
    // The user chose a tab (the host keeps it for the next panel).
    void selectedTabChanged(tc::MonitorTab tab);
    // The rows changed: the popover takes the new natural height.
    void sizeChanged();
    // The user went on to the window (its settings or the window itself): the popover closes.
    void leftForTheWindow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void fitHeight();
    ScreenBox* makeTabButton(MonitorTab tab);
    void paintTabs();

    MonitoringInputs in_;
    MonitorTab selectedTab_;
    menubar::PanelModel model_;
    QWidget* empty_;
    QWidget* list_;
    QScrollArea* scroll_;
    QWidget* bar_;
    int maxHeight_ = 0;
    std::unique_ptr<KeyedRows<MetricKind, MetricRowView>> rows_;
    std::unique_ptr<KeyedRows<QString, ScreenBox>> tabs_;
    SelectionFade* tabFade_;  // the displayed tab's colour, faded over 0.15 s after a click
    bool animateTabs_ = false;
    bool queued_ = false;
};

}  // namespace tc
