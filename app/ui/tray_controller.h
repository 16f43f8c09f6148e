#pragma once

// The tray icon of menu-bar mode and its popover.

#include "app/shell/status_item_model.h"
#include "ui/screens/menubar/monitoring_inputs.h"
#include "monitoring/config/monitor_types.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <optional>

class QScreen;
class QSystemTrayIcon;
class QWidget;

namespace tc {

class AppModeManager;
class NavigationCoordinator;
class StatusItemFeed;

// The tray icon's image: the symbol in `ink` with a halo of the opposite lightness, so that it stands out on a
// light and on a dark panel alike.
QImage trayIconImage(const QString& symbol, const QColor& ink);

// Where the tray panel goes: beside the tray icon it opened from (`anchor`, in screen coordinates; a 1 × 1 anchor
// is the pointer's place, when the tray tells none), on the screen's side of the bar the icon is in: above a bottom
// bar, below a top bar, to the right of a left bar and to the left of a right bar. The bar's edge is the one whose
// room the bar reserves (`screen` less `available`) holding the anchor, else the screen edge nearest to it. The
// panel lines up with the icon along the bar, `gap` off it (off the bar, for the pointer), inside the available
// area, never over the anchor, and at most the size of that room (trayPanelRoom).
QRect trayPanelPlace(const QSize& panel, const QRect& anchor, const QRect& screen, const QRect& available, int gap = 4);
// The room beside the anchor within the available area the panel may fill (its largest size).
QRect trayPanelRoom(const QRect& anchor, const QRect& screen, const QRect& available, int gap = 4);

class TrayController : public QObject {
    Q_OBJECT
public:
    TrayController(AppModeManager& appMode, NavigationCoordinator& navigation, QObject* parent = nullptr);
    ~TrayController() override;

    // Creates the icon and its popover; does nothing when installed.
    void install();
    // Closes the popover and removes the icon; harmless when nothing is installed.
    void remove();
    bool isInstalled() const { return icon_ != nullptr; }
    // Opens or closes the popover (at the icon's place, else at the pointer).
    void togglePopover();
    QWidget* popover() const { return popover_; }
    QSystemTrayIcon* trayIcon() const { return icon_; }

    // Recomputes the icon and tooltip for a metric value and level; the icon is drawn again in the new
    // colours when the scheme changes.
    void updateTitle(const QString& symbol, const std::optional<QString>& value, MetricLevel level);

    // The stores' label feed (must outlive the controller). While installed, every announcement of the
    // feed updates the icon and tooltip; without a feed the icon shows the CPU symbol alone.
    void setFeed(StatusItemFeed* feed) { feed_ = feed; }
    // What the popover's panel reads and calls; without it the popover stays empty.
    void setPanelInputs(MonitoringInputs inputs) { panelInputs_ = std::move(inputs); }
    // The panel tab the user chose last; survives closing the popover, reset when the icon is removed.
    MonitorTab selectedTab() const { return selectedTab_; }

    // Recomputes the icon and tooltip from the feed (nothing without one or when not installed).
    void updateFromFeed();

private:
    // The popover with the panel, at most `maxHeight` high (0: no limit).
    QWidget* buildPopover(int maxHeight);
    // Places the popover beside the anchor it opened from (e.g. again after its height changed).
    void placePopover();

    AppModeManager& appMode_;
    NavigationCoordinator& navigation_;
    QSystemTrayIcon* icon_ = nullptr;
    StatusItemFeed* feed_ = nullptr;
    QMetaObject::Connection feedConnection_;
    QMetaObject::Connection schemeConnection_;
    QString symbol_;
    std::optional<QString> value_;
    MetricLevel level_{};
    QPointer<QWidget> popover_;
    QRect popoverAnchor_;              // the icon (or the pointer) the popover opened from
    QPointer<QScreen> popoverScreen_;  // the screen it opened on
    std::optional<MonitoringInputs> panelInputs_;
    MonitorTab selectedTab_ = MonitorTab::overview;
};

}  // namespace tc
