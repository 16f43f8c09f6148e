#include "app/ui/shell_palette.h"

#include "ui/design/style/appearance.h"

#include <QApplication>
#include <QToolTip>

namespace tc {

QPalette shellPalette(EffectiveScheme scheme)
{
    return dsPalette(scheme == EffectiveScheme::dark ? ColorScheme::dark : ColorScheme::light);
}

void applyScheme(EffectiveScheme scheme)
{
    DSAppearance::shared().setScheme(scheme == EffectiveScheme::dark ? ColorScheme::dark : ColorScheme::light);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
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
