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

#include <algorithm>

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
        connect(panel, &MenuBarPanelView::sizeChanged, popup, [this, popup] {
            popup->adjustSize();
            if (popup == popover_) placePopover();
        });
        connect(panel, &MenuBarPanelView::leftForTheWindow, popup, &QWidget::close);
        panel->setMaximumPanelHeight(maxHeight);
        layout->addWidget(panel);
    }
    popup->adjustSize();
    return popup;
}

namespace {

enum class BarEdge { top, bottom, left, right };

// The screen edge of the bar that holds the anchor: the edge whose reserved strip (the screen less its available
// area) holds the anchor's centre, else the edge nearest to the anchor, a top or bottom one on a tie (a corner).
BarEdge barEdge(const QRect& anchor, const QRect& screen, const QRect& available)
{
    const QPoint c = anchor.center();
    if (c.y() > available.bottom()) return BarEdge::bottom;
    if (c.y() < available.top()) return BarEdge::top;
    if (c.x() < available.left()) return BarEdge::left;
    if (c.x() > available.right()) return BarEdge::right;
    const int top = anchor.top() - screen.top(), bottom = screen.bottom() - anchor.bottom();
    const int left = anchor.left() - screen.left(), right = screen.right() - anchor.right();
    const int nearest = std::min({top, bottom, left, right});
    if (nearest == bottom) return BarEdge::bottom;
    if (nearest == top) return BarEdge::top;
    return nearest == left ? BarEdge::left : BarEdge::right;
}

// What the panel keeps clear of: the icon; for a point (the pointer, when the tray tells no icon place) the bar
// it is on, taken as twice the point's distance from the bar's edge thick.
QRect clearOf(const QRect& anchor, BarEdge edge, const QRect& screen)
{
    if (anchor.width() > 1 || anchor.height() > 1) return anchor;
    const QPoint p = anchor.topLeft();
    switch (edge) {
    case BarEdge::bottom: return QRect(QPoint(p.x(), screen.bottom() - 2 * (screen.bottom() - p.y())), p);
    case BarEdge::top: return QRect(QPoint(p.x(), screen.top()), QPoint(p.x(), p.y() + (p.y() - screen.top())));
    case BarEdge::left: return QRect(QPoint(screen.left(), p.y()), QPoint(p.x() + (p.x() - screen.left()), p.y()));
    case BarEdge::right: return QRect(QPoint(screen.right() - 2 * (screen.right() - p.x()), p.y()), p);
    }
    return anchor;
}

}  // namespace

QRect trayPanelRoom(const QRect& icon, const QRect& screen, const QRect& available, int gap)
{
    const BarEdge edge = barEdge(icon, screen, available);
    const QRect anchor = clearOf(icon, edge, screen);
    QRect room = available;
    switch (edge) {
    case BarEdge::bottom: room.setBottom(std::min(available.bottom(), anchor.top() - 1 - gap)); break;
    case BarEdge::top: room.setTop(std::max(available.top(), anchor.bottom() + 1 + gap)); break;
    case BarEdge::left: room.setLeft(std::max(available.left(), anchor.right() + 1 + gap)); break;
    case BarEdge::right: room.setRight(std::min(available.right(), anchor.left() - 1 - gap)); break;
    }
    return room.isValid() ? room : available;  // an anchor outside every bar: the whole area
}

QRect trayPanelPlace(const QSize& panel, const QRect& anchor, const QRect& screen, const QRect& available, int gap)
{
    const QRect room = trayPanelRoom(anchor, screen, available, gap);
    const BarEdge edge = barEdge(anchor, screen, available);
    const QSize size = panel.boundedTo(room.size());
    const auto clampInto = [](int at, int length, int from, int to) {
        return std::clamp(at, from, std::max(from, to + 1 - length));
    };
    QPoint at;
    switch (edge) {
    case BarEdge::bottom:
    case BarEdge::top:
        // Along the bar: the panel's leading edge at the icon's, moved back in where it would stand out.
        at.setX(clampInto(anchor.left(), size.width(), room.left(), room.right()));
        at.setY(edge == BarEdge::bottom ? room.bottom() + 1 - size.height() : room.top());
        break;
    case BarEdge::left:
    case BarEdge::right:
        at.setY(clampInto(anchor.top(), size.height(), room.top(), room.bottom()));
        at.setX(edge == BarEdge::right ? room.right() + 1 - size.width() : room.left());
        break;
    }
    return QRect(at, size);
}

void TrayController::placePopover()
{
    if (!popover_) return;
    QScreen* screen = popoverScreen_ ? popoverScreen_.data() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect place =
        trayPanelPlace(popover_->size(), popoverAnchor_, screen->geometry(), screen->availableGeometry());
    if (place.topLeft() != popover_->pos()) popover_->move(place.topLeft());
}

void TrayController::togglePopover()
{
    if (!icon_) return;
    if (popover_ && popover_->isVisible()) {
        popover_->close();
        return;
    }
    // The icon's place when the tray tells it, else the pointer's, which has just clicked the icon.
    const QRect icon = icon_->geometry();
    popoverAnchor_ = icon.isValid() && !icon.isEmpty() ? icon : QRect(QCursor::pos(), QSize(1, 1));
    QScreen* screen = QApplication::screenAt(popoverAnchor_.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    popoverScreen_ = screen;
    // The panel is never higher than the room beside the tray: its rows scroll, its tab bar stays in sight.
    const QRect room =
        screen ? trayPanelRoom(popoverAnchor_, screen->geometry(), screen->availableGeometry()) : QRect();
    popover_ = buildPopover(room.height());
    placePopover();
    popover_->show();
    popover_->activateWindow();
}

}  // namespace tc
