#pragma once

// Screenshots that widget tests leave for a person to look at.

#include "ui/design/style/appearance.h"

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
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

// Draws once in the light and once in the dark appearance, handing over the file-name suffix ("-light", "-dark"),
// and leaves the light appearance set.
inline void inBothAppearances(const std::function<void(const QString& suffix)>& draw)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        draw(scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

// Saves what the widget draws as <dir>/<name>.png.
inline void saveShot(QWidget* widget, const QString& dir, const QString& name)
{
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace tc
