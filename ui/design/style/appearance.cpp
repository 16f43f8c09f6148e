#include "ui/design/style/appearance.h"

#include "ui/design/style/contrast.h"

namespace tc {

DSAppearance& DSAppearance::shared()
{
    static DSAppearance* instance = new DSAppearance();  // lives until the process ends
    return *instance;
}

void DSAppearance::setScheme(ColorScheme scheme)
{
    if (scheme == scheme_) return;
    scheme_ = scheme;
    emit schemeChanged(scheme_);
}

QPalette dsPalette(ColorScheme scheme)
{
    const DSColors c(scheme);
    const QColor text = c.isDark() ? c.textPrimary() : QColor(0x1F, 0x29, 0x33);
    QPalette p;
    p.setColor(QPalette::Window, c.background());
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, c.surface());
    p.setColor(QPalette::AlternateBase, c.surfaceSecondary());
    p.setColor(QPalette::Text, text);
    // The tertiary tone as text draws it: deep enough to read on the fields.
    p.setColor(QPalette::PlaceholderText, readableInk(c.textTertiary(), {c.surface()}, kTextContrast));
    p.setColor(QPalette::Button, c.surface());
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, c.primary());
    p.setColor(QPalette::HighlightedText, c.isDark() ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white));
    p.setColor(QPalette::ToolTipBase, c.surface());
    p.setColor(QPalette::ToolTipText, text);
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

DSNavigation& DSNavigation::shared()
{
    static DSNavigation* instance = new DSNavigation();
    return *instance;
}

}  // namespace tc
