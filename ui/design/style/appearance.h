#pragma once

#include "ui/design/style/tokens.h"

#include <QObject>
#include <QPalette>
#include <QString>

namespace tc {

// The app-wide appearance. Every design-system widget reads the scheme from here when it paints and
// repaints when `schemeChanged` fires. The shell sets it from the desktop's colour-scheme preference;
// tests and the gallery set it directly. Main thread only.
class DSAppearance : public QObject {
    Q_OBJECT
public:
    explicit DSAppearance(QObject* parent = nullptr) : QObject(parent) {}
    static DSAppearance& shared();

    ColorScheme scheme() const { return scheme_; }
    DSColors colors() const { return DSColors(scheme_); }
    // Sets the scheme; emits schemeChanged only when it differs.
    void setScheme(ColorScheme scheme);

signals:
    void schemeChanged(tc::ColorScheme scheme);

private:
    ColorScheme scheme_ = ColorScheme::light;
};

// The widget palette of a scheme, made from the design tokens: what plain widgets (message boxes, menus,
// tooltips, the standard buttons under the Fusion style) are drawn with.
QPalette dsPalette(ColorScheme scheme);

// Navigation requests of the design system. The profile chip asks for the sidebar item "profiles", the
// firewall row's link for "network" (raw values of the sidebar items), the firewall row's button for the settings
// pane "firewall" (a raw settings category); the shell connects both signals to its navigation coordinator.
// Main thread only.
class DSNavigation : public QObject {
    Q_OBJECT
public:
    explicit DSNavigation(QObject* parent = nullptr) : QObject(parent) {}
    static DSNavigation& shared();

    void requestSelection(const QString& sidebarItem) { emit selectionRequested(sidebarItem); }
    void requestSettings(const QString& category) { emit settingsRequested(category); }

signals:
    void selectionRequested(const QString& sidebarItem);
    void settingsRequested(const QString& category);
};

}  // namespace tc
