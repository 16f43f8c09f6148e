#include "app/ui/tray_controller.h"

#include "app/shell/app_mode.h"
#include "app/shell/navigation.h"
#include "app/shell/status_item_feed.h"
#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/screens/menubar/menubar_panel.h"
#include "ui/design/containers.h"
#include "ui/design/painting.h"
#include "ui/design/style/appearance.h"
#include "ui/design/style/color.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace tc {

TrayController::TrayController(AppModeManager& appMode, NavigationCoordinator& navigation, QObject* parent)
    : QObject(parent), appMode_(appMode), navigation_(navigation)
{}

TrayController::~TrayController() { remove(); }

void TrayController::install()
{
    if (icon_) return;
    icon_ = new QSystemTrayIcon(this);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) togglePopover();
    });
    updateTitle(QStringLiteral("cpu"), std::nullopt, MetricLevel::unknown);
    schemeConnection_ = connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this,
                                [this] { updateTitle(symbol_, value_, level_); });
    if (feed_) {
        feedConnection_ = connect(feed_, &StatusItemFeed::changed, this, &TrayController::updateFromFeed);
        feed_->startNetworkIfNeeded();
        updateFromFeed();
    }
    icon_->show();
}

void TrayController::updateFromFeed()
{
    if (!icon_ || !feed_) return;
    const StatusItemState state = feed_->current();
    updateTitle(state.symbol, state.value, state.level);
}

void TrayController::remove()
{
    disconnect(feedConnection_);
    disconnect(schemeConnection_);
    if (popover_) {
        popover_->close();
        popover_->deleteLater();
        popover_ = nullptr;
    }
    selectedTab_ = MonitorTab::overview;  // a later installation starts on overview
    if (icon_) {
        icon_->hide();
        icon_->deleteLater();
        icon_ = nullptr;
    }
}

QImage trayIconImage(const QString& symbol, const QColor& ink)
{
    constexpr int kSide = 64;
    const QRectF box(0, 0, kSide, kSide);
    // The glyph alone, then a halo of the opposite lightness around it: the panel behind the icon may be light
    // or dark whatever the application's appearance, and the halo keeps the glyph apart from either.
    QImage glyph(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        drawSymbol(p, symbol, box.adjusted(4, 4, -4, -4), 44, ink);
    }
    const QColor halo = ink.lightnessF() < 0.5 ? QColor(255, 255, 255, 230) : QColor(20, 20, 20, 230);
    QImage haloMask(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    haloMask.fill(Qt::transparent);
    {
        QPainter p(&haloMask);
        drawSymbol(p, symbol, box.adjusted(4, 4, -4, -4), 44, halo);
    }
    QImage out(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        for (const QPointF offset : {QPointF(-2.5, 0), QPointF(2.5, 0), QPointF(0, -2.5), QPointF(0, 2.5),
                                     QPointF(-1.8, -1.8), QPointF(1.8, -1.8), QPointF(-1.8, 1.8), QPointF(1.8, 1.8)})
            p.drawImage(offset, haloMask);
        p.drawImage(QPointF(0, 0), glyph);
    }
    return out;
}

void TrayController::updateTitle(const QString& symbol, const std::optional<QString>& value, MetricLevel level)
{
    if (!icon_) return;
    symbol_ = symbol;
    value_ = value;
    level_ = level;
    const DSColors c = DSAppearance::shared().colors();
    const TrayTint tint = trayTint(level);
    QColor color = c.isDark() ? c.textPrimary() : QColor(0x26, 0x32, 0x38);
    if (tint == TrayTint::secondary)
        color = c.textSecondary();
    else if (!fixedTintHex(tint).isEmpty())
        color = Color::fromHex(fixedTintHex(tint));
    icon_->setIcon(QIcon(QPixmap::fromImage(trayIconImage(symbol, color))));
    icon_->setToolTip(statusItemToolTip(L10n::string(QStringLiteral("app.name")), value));
}

QWidget* TrayController::buildPopover(int maxHeight)
{
    auto* popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popup->setObjectName(QStringLiteral("menuBarPopover"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // the panel's natural size
    if (panelInputs_) {
        auto* panel = new MenuBarPanelView(*panelInputs_, selectedTab_, popup);
        connect(panel, &MenuBarPanelView::selectedTabChanged, this, [this](MonitorTab tab) { selectedTab_ = tab; });
        connect(panel, &MenuBarPanelView::sizeChanged, popup, [popup] {
            popup->adjustSize();
            keepOnScreen(popup);
        });
        connect(panel, &MenuBarPanelView::leftForTheWindow, popup, &QWidget::close);
        panel->setMaximumPanelHeight(maxHeight);
        layout->addWidget(panel);
    }
    popup->adjustSize();
    return popup;
}

void TrayController::keepOnScreen(QWidget* popup, QScreen* screen)
{
    if (!screen) screen = QApplication::screenAt(popup->geometry().center());
    if (!screen) screen = popup->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QPoint at = popup->pos();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - popup->width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - popup->height())));
    if (at != popup->pos()) popup->move(at);
}

void TrayController::togglePopover()
{
    if (!icon_) return;
    if (popover_ && popover_->isVisible()) {
        popover_->close();
        return;
    }
    const QRect anchor = icon_->geometry();
    QPoint at = anchor.isValid() && !anchor.isEmpty() ? anchor.bottomLeft() : QCursor::pos();
    QScreen* screen = QApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // The panel is never higher than the screen it opens on: its rows scroll, its tab bar stays in sight.
    popover_ = buildPopover(screen ? screen->availableGeometry().height() : 0);
    popover_->move(at);
    keepOnScreen(popover_, screen);
    popover_->show();
    popover_->activateWindow();
}

}  // namespace tc
