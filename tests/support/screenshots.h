#pragma once

// Screenshots that widget tests leave for a person to look at.

#include "ui/design/style/appearance.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

#include <functional>

namespace tc {

// The folder that TC_SCREENSHOT_DIR names, made when missing; empty when the variable is not set (the test then
// skips).
inline QString screenshotFolder()
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// Draws once in the light and once in the dark appearance, handing over the file-name suffix ("-light", "-dark"),
// and leaves the light appearance set. As the application does, the appearance comes with its widget palette, so
// plain widgets (message boxes, their buttons) are drawn as users see them.
inline void inBothAppearances(const std::function<void(const QString& suffix)>& draw)
{
    const QPalette before = QApplication::palette();
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        QApplication::setPalette(dsPalette(scheme));
        draw(scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
    QApplication::setPalette(before);
}

// Saves what the widget draws as <dir>/<name>.png.
inline void saveShot(QWidget* widget, const QString& dir, const QString& name)
{
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace tc
