#include "app/ui/shell_palette.h"

#include "ui/design/style/appearance.h"

#include <QApplication>
#include <QToolTip>

namespace tc {

QPalette shellPalette(EffectiveScheme scheme)
{
    const DSColors c(scheme == EffectiveScheme::dark ? ColorScheme::dark : ColorScheme::light);
    QPalette p;
    p.setColor(QPalette::Window, c.background());
    p.setColor(QPalette::WindowText, c.isDark() ? c.textPrimary() : QColor(0x1F, 0x29, 0x33));
    p.setColor(QPalette::Base, c.surface());
    p.setColor(QPalette::AlternateBase, c.surfaceSecondary());
    p.setColor(QPalette::Text, c.isDark() ? c.textPrimary() : QColor(0x1F, 0x29, 0x33));
    p.setColor(QPalette::PlaceholderText, c.textTertiary());
    p.setColor(QPalette::Button, c.surface());
    p.setColor(QPalette::ButtonText, c.isDark() ? c.textPrimary() : QColor(0x1F, 0x29, 0x33));
    p.setColor(QPalette::Highlight, c.primary());
    p.setColor(QPalette::HighlightedText, c.isDark() ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white));
    p.setColor(QPalette::ToolTipBase, c.surface());
    p.setColor(QPalette::ToolTipText, c.isDark() ? c.textPrimary() : QColor(0x1F, 0x29, 0x33));
    p.setColor(QPalette::Mid, c.border());
    p.setColor(QPalette::Midlight, c.border());
    p.setColor(QPalette::Dark, c.outlineBorder());
    p.setColor(QPalette::Light, c.surface());
    p.setColor(QPalette::Link, c.primary());
    p.setColor(QPalette::Disabled, QPalette::Text, c.textTertiary());
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.textTertiary());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.textTertiary());
    return p;
}

void applyScheme(EffectiveScheme scheme)
{
    DSAppearance::shared().setScheme(scheme == EffectiveScheme::dark ? ColorScheme::dark : ColorScheme::light);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const QPalette palette = shellPalette(scheme);
    QApplication::setPalette(palette);
    // The desktop's theme gives menus, the menu bar and tooltips palettes of their own, and tooltips keep the
    // palette they first met: all of them follow the scheme in force. Menus sit on the surface colour.
    QPalette menus = palette;
    menus.setColor(QPalette::Window, palette.color(QPalette::Base));
    QApplication::setPalette(menus, "QMenu");
    QApplication::setPalette(palette, "QMenuBar");
    QApplication::setPalette(palette, "QTipLabel");
    QToolTip::setPalette(palette);
}

}  // namespace tc
