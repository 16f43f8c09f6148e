#pragma once

// Screenshots that widget tests leave for a person to look at.

#include <QDir>
#include <QString>
#include <QWidget>

namespace tc {

// Saves what the widget draws as <dir>/<name>.png.
inline void saveShot(QWidget* widget, const QString& dir, const QString& name)
{
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace tc
