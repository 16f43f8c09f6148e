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
    // Moves the popover inside `screen` (none: the screen it stands on), e.g. after its height changed.
    static void keepOnScreen(QWidget* popup, QScreen* screen = nullptr);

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
    std::optional<MonitoringInputs> panelInputs_;
    MonitorTab selectedTab_ = MonitorTab::overview;
};

}  // namespace tc
